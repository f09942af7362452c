/*
 * Builds the purchase invoice as PDF bytes and passes them to FileHandleApi to be saved.
 * generatePdf() draws at once through buildDocument(), picks a file name and returns a task that
 * only saves; an exception on either side is logged and comes back as an empty optional.
 * buildDocument() makes a header section, a table and a totals section out of layout nodes,
 * measures them with the writer that will paint them, cuts the table into page-sized parts and
 * lets LayoutDocument stack the blocks. Most sizes are shares of the page height and width, passed
 * along as a and b.
 */
#include "printing/pdf/bill_pdf_generator.h"

#include "core/logging/logger.h"
#include "core/session/store_settings.h"
#include "core/utils/file_handle_api.h"
#include "printing/layout/layout_context.h"
#include "printing/layout/layout_document.h"
#include "printing/models/purchase_bill_model.h"
#include "printing/pdf/bill_file_name.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

constexpr double W = BillPdfGenerator::kPageWidth;
constexpr double H = BillPdfGenerator::kPageHeight;
// An inch is 72 points or 25.4 mm, so 10 mm come to about 28.35 points.
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kValueGap = 2 * kPointsPerMm;
// Slack in points, so that a text exactly as wide as its box, or a row that exactly fills its
// page, is not refused over a rounding error.
constexpr double kTolerance = 0.01;

const QColor kLightGrey(0xE1, 0xE1, 0xE1);
const QColor kTableGrey(0x7F, 0x7F, 0x7F);
const QColor kCreditGrey(0x9E, 0x9E, 0x9E);

// A dash keeps the line in place and shows that the value is missing; "0" is not empty and prints
// as it is.
QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// Noto Sans runs wider than the faces the box sizes were chosen for, so a
// short text a little too wide for its box is set a little smaller to keep it
// on one line; a text much too wide wraps at its own size instead. Nothing
// is ever cut off.
class FittedText : public LayoutNode {
public:
    FittedText(const QString &text, const FontSpec &font, const layout::TextOptions &options, double minScale)
        : m_text(text)
        , m_font(font)
        , m_options(options)
        , m_minScale(minScale)
        , m_base(layout::text(text, font, options))
    {
    }

    // Reports the full-size width, so a parent that sizes by it offers enough room for no
    // shrinking to be needed.
    double naturalWidth(const LayoutContext &context) const override { return m_base->naturalWidth(context); }
    double heightFor(const LayoutContext &context, double width) const override
    {
        // Height and painting both choose their node by width alone, so a text painted at the
        // width it was measured for takes the height that was reserved.
        return nodeFor(context, width)->heightFor(context, width);
    }
    void paint(const LayoutContext &context, const QRectF &rect) const override
    {
        nodeFor(context, rect.width())->paint(context, rect);
    }

private:
    // The reference stays good while other sizes are added, because inserting into a std::map does
    // not move its elements.
    const LayoutNodePtr &nodeFor(const LayoutContext &context, double width) const
    {
        const double natural = m_base->naturalWidth(context);
        // Full size is kept when the text fits, when even the smallest scale would be too wide, or
        // when there is no width to divide by. With a box of 100 and a scale of 0.8, a text of 110
        // is shrunk, since 88 fits, but one of 130 wraps, since 104 does not.
        if (natural <= width + kTolerance || natural * m_minScale > width || width <= 0)
            return m_base;
        // A hair below the exact ratio, so rounding of advances cannot wrap it.
        const double size = std::floor(m_font.size * width / natural * 0.99 * 100) / 100;
        // Sizes are rounded down to hundredths, so nearly equal widths share one node. A 9-point
        // text 100 wide in a box of 90 gives 9 * 90 / 100 * 0.99 = 8.019, stored as 8.01.
        auto found = m_scaled.find(size);
        if (found == m_scaled.end()) {
            FontSpec smaller = m_font;
            smaller.size = size;
            found = m_scaled.emplace(size, layout::text(m_text, smaller, m_options)).first;
        }
        return found->second;
    }

    QString m_text;
    FontSpec m_font;
    layout::TextOptions m_options;
    double m_minScale;
    LayoutNodePtr m_base;
    // Filled from const methods as new widths turn up, so one node must not be measured or painted
    // by two threads at once.
    mutable std::map<double, LayoutNodePtr> m_scaled;
};

// The scale sets how much too wide a text may be and still be shrunk: 0.8 allows up to 1.25 times
// the box, 0.5 up to twice.
LayoutNodePtr fitted(const QString &text, const FontSpec &font, const layout::TextOptions &options = {},
                     double minScale = 0.8)
{
    return std::make_shared<FittedText>(text, font, options, minScale);
}

layout::BoxStyle widthOnly(double width)
{
    layout::BoxStyle style;
    style.width = width;
    return style;
}

LayoutNodePtr sized(double width, LayoutNodePtr child)
{
    return layout::box(std::move(child), widthOnly(width));
}

// A section framed by a 1-pt black line.
LayoutNodePtr framed(LayoutNodePtr child, const layout::Edges &padding)
{
    layout::BoxStyle style;
    style.border = layout::Edges::all(1);
    style.padding = padding;
    return layout::box(std::move(child), style);
}

const layout::Edges kSectionPadding = layout::Edges::symmetric(0.01 * W, 0.01 * H);

// The item table: shares of its width per column, grey rules between the
// columns and round it, a black rule under the header, none between rows.
// A part of it (the header and rows [first, end)) is what one page shows.
class PurchaseBillTable {
public:
    static constexpr double kFrame = 1;     // black section frame
    static constexpr double kRule = 1;      // grey outer frame and column lines
    // Counted inside m_headerHeight, so painting takes it off again before it places the header
    // cells.
    static constexpr double kHeaderRule = 1;
    static constexpr double kPadX = 2;
    static constexpr double kPadY = 4;
    // An index into gridHeaders(). It decides which column is wide, left-aligned and allowed to
    // wrap, so it must follow any change in the column order.
    static constexpr int kItemsColumn = 1;

    explicit PurchaseBillTable(const QList<QStringList> &rows)
    {
        const QStringList &headers = BillPdfGenerator::gridHeaders();
        for (const QString &header : headers)
            m_header.push_back(fitted(header, FontSpec::boldFace(9), {.align = Qt::AlignHCenter}, 0.7));
        for (const QStringList &texts : rows) {
            std::vector<LayoutNodePtr> cells;
            // The headers set the number of cells; value() gives an empty text where a row has
            // fewer entries, so each row still has one cell per column.
            for (int c = 0; c < headers.size(); ++c) {
                const layout::TextOptions options{.align = c == kItemsColumn ? Qt::AlignLeft : Qt::AlignHCenter,
                                                  .color = kTableGrey};
                // Item names wrap; the short values of the other columns keep to one line.
                cells.push_back(c == kItemsColumn ? layout::text(texts.value(c), FontSpec::regular(8.5), options)
                                                  : fitted(texts.value(c), FontSpec::regular(8.5), options, 0.75));
            }
            m_rows.push_back(std::move(cells));
        }
    }

    int rowCount() const { return int(m_rows.size()); }

    double partHeight(const LayoutContext &context, double width, int first, int end) const
    {
        // Must come first: it fills the header and row heights that are added up below.
        measure(context, width);
        // Each part pays for both frames and a header of its own. With a header of 26 and two rows
        // of 17, the part is 2 + 2 + 26 + 34 = 64 high.
        double height = 2 * kFrame + 2 * kRule + m_headerHeight;
        for (int r = first; r < end; ++r)
            height += m_rowHeights[r];
        return height;
    }

    void paintPart(const LayoutContext &context, const QRectF &rect, int first, int end) const
    {
        measure(context, rect.width());
        const auto fill = [&](const QRectF &r, const QColor &color) { context.fillRect(r, color); };
        // The height is taken from the rows and not from rect, so a taller rect does not stretch
        // the frame below the last row.
        const QRectF outer(rect.topLeft(), QSizeF(rect.width(), partHeight(context, rect.width(), first, end)));
        const QRectF grey = outer.adjusted(kFrame, kFrame, -kFrame, -kFrame);
        const QRectF inner = grey.adjusted(kRule, kRule, -kRule, -kRule);

        frame(fill, outer, kFrame, Qt::black);
        frame(fill, grey, kRule, kTableGrey);
        double y = inner.top();
        // The header cells are centred in the space above the black rule, which takes the last
        // point of the header height.
        paintCells(context, m_header, inner.left(), y, m_headerHeight - kHeaderRule);
        y += m_headerHeight - kHeaderRule;
        fill(QRectF(inner.left(), y, inner.width(), kHeaderRule), Qt::black);
        y += kHeaderRule;
        for (int r = first; r < end; ++r) {
            paintCells(context, m_rows[r], inner.left(), y, m_rowHeights[r]);
            y += m_rowHeights[r];
        }
        // Lines between the columns, from the top frame to the bottom one.
        double x = inner.left();
        // The last column gets no line, as the grey frame closes it: 13 columns make 12 lines.
        // Each line is centred on the border between two columns, which is why textWidth() gives
        // up half a rule on each side.
        for (size_t c = 0; c + 1 < m_widths.size(); ++c) {
            x += m_widths[c];
            fill(QRectF(x - kRule / 2, inner.top(), kRule, inner.height()), kTableGrey);
        }
    }

private:
    template <typename Fill>
    static void frame(const Fill &fill, const QRectF &r, double t, const QColor &color)
    {
        // Filled bars lie wholly inside the rectangle, whereas a stroked outline would straddle
        // its edge and reach beyond the height partHeight() counts.
        fill(QRectF(r.left(), r.top(), r.width(), t), color);
        fill(QRectF(r.left(), r.bottom() - t, r.width(), t), color);
        fill(QRectF(r.left(), r.top(), t, r.height()), color);
        fill(QRectF(r.right() - t, r.top(), t, r.height()), color);
    }

    // Room for a cell's text: its column less the padding and half a column
    // line on each side.
    double textWidth(size_t column) const { return std::max(0.0, m_widths[column] - 2 * kPadX - kRule); }

    // The tallest cell decides the height. It reads m_widths through textWidth(), so the column
    // widths must already be set.
    double cellsHeight(const LayoutContext &context, const std::vector<LayoutNodePtr> &cells) const
    {
        double height = 0;
        for (size_t c = 0; c < cells.size(); ++c)
            height = std::max(height, cells[c]->heightFor(context, textWidth(c)));
        return height + 2 * kPadY;
    }

    void paintCells(const LayoutContext &context, const std::vector<LayoutNodePtr> &cells, double left, double top,
                    double height) const
    {
        double x = left;
        for (size_t c = 0; c < cells.size(); ++c) {
            const double width = textWidth(c);
            // Measured again at painting so that the leftover height can be halved: a text of 10
            // in a row of 30 starts 10 below the row's top.
            const double textHeight = cells[c]->heightFor(context, width);
            // Every column is centred vertically.
            cells[c]->paint(context, QRectF(x + kPadX + kRule / 2, top + (height - textHeight) / 2, width, textHeight));
            x += m_widths[c];
        }
    }

    void measure(const LayoutContext &context, double width) const
    {
        // Results are kept for one width, so the repeated calls from splitting, measuring and
        // painting cost nothing more. The context is not compared; a table should stay with one
        // writer.
        if (std::abs(width - m_measuredWidth) < 1e-6)
            return;
        m_measuredWidth = width;
        const double inner = std::max(0.0, width - 2 * kFrame - 2 * kRule);
        const int columns = int(m_header.size());
        // Items takes 5 shares and each other column 2. With 13 columns that is 5 + 24 = 29, so an
        // inner width of 580 gives Items 100 and the others 40 each, 580 in all.
        const double shares = 5 + 2 * (columns - 1);
        m_widths.assign(columns, 0.0);
        for (int c = 0; c < columns; ++c)
            m_widths[c] = inner * (c == kItemsColumn ? 5 : 2) / shares;
        // Heights come after the widths, because wrapping and shrinking depend on the width each
        // column got.
        m_headerHeight = cellsHeight(context, m_header) + kHeaderRule;
        m_rowHeights.clear();
        for (const auto &cells : m_rows)
            m_rowHeights.push_back(cellsHeight(context, cells));
    }

    std::vector<LayoutNodePtr> m_header;
    std::vector<std::vector<LayoutNodePtr>> m_rows;
    // Negative so that no real width matches it and the first call measures.
    mutable double m_measuredWidth = -1;
    mutable std::vector<double> m_widths;
    mutable double m_headerHeight = 0;
    // One height per entry of m_rows, in the same order, with the padding included.
    mutable std::vector<double> m_rowHeights;
};

// Lets the document stack a range of rows as a block of its own. The parts of one bill share the
// table, so its texts are built once and the table lives as long as any part does.
class TablePart : public LayoutNode {
public:
    TablePart(std::shared_ptr<const PurchaseBillTable> table, int first, int end)
        : m_table(std::move(table))
        , m_first(first)
        , m_end(end)
    {
    }
    // Asks for the whole page width; the table has no narrower width of its own, since its columns
    // are shares of what it gets.
    double naturalWidth(const LayoutContext &) const override { return W; }
    double heightFor(const LayoutContext &context, double width) const override
    {
        return m_table->partHeight(context, width, m_first, m_end);
    }
    void paint(const LayoutContext &context, const QRectF &rect) const override
    {
        m_table->paintPart(context, rect, m_first, m_end);
    }

private:
    std::shared_ptr<const PurchaseBillTable> m_table;
    int m_first;
    int m_end;
};

LayoutNodePtr divider()
{
    layout::BoxStyle style;
    style.width = 0.3 * W;
    style.padding = layout::Edges::symmetric(0, 1.5);
    return layout::box(layout::horizontalRule(1, kLightGrey), style);
}

// An empty left cell of 55 mm against the credit's 50 mm keeps the page number near the middle.
// The 0.5 scale lets a long count such as "10/12" shrink to half size before it would wrap.
LayoutNodePtr footer(int pageNumber, int pageCount)
{
    const LayoutNodePtr page = fitted(QString::number(pageNumber) + QLatin1Char('/') + QString::number(pageCount),
                                      FontSpec::regular(11), {}, 0.5);
    const LayoutNodePtr credit = fitted(BillPdfGenerator::footerCredit(), FontSpec::regular(8), {.color = kCreditGrey});
    return layout::row({layout::fixed(55 * kPointsPerMm, layout::spacer(0, 0)), layout::fixed(10 * kPointsPerMm, page),
                        layout::fixed(50 * kPointsPerMm, credit)},
                       {.main = layout::MainAlign::SpaceBetween, .cross = layout::VAlign::Center});
}

// Splits the table so that each part fills what its page leaves, the way the
// document stacks blocks: the first part below the header section, the
// others from the top of a page, each page keeping the footer's room.
QList<std::pair<int, int>> tableParts(const LayoutContext &context, const PurchaseBillTable &table, double width,
                                      double room, double above)
{
    QList<std::pair<int, int>> parts;
    const int rows = table.rowCount();
    // A bill without rows still gets one part, which shows the header alone.
    if (rows == 0)
        return {{0, 0}};
    // Suppose a room of 400, 150 taken above, 30 for frames and header, and 20 rows of 40. The
    // first page has 220 left for rows and takes 5; a later one has 370 and takes 9. The parts are
    // [0, 5), [5, 14) and [14, 20).
    double y = above;
    int first = 0;
    while (first < rows) {
        int end = first;
        // The test measures the part with one more row before taking it, so [first, end) is known
        // to fit when the loop stops.
        while (end < rows && y + table.partHeight(context, width, first, end + 1) <= room + kTolerance)
            ++end;
        if (end == first) {
            // Retrying with y at 0 happens at most once per part: if the row does not fit then
            // either, the branch is skipped and the row is taken alone, so the loop moves on.
            if (y > 0) {
                y = 0; // nothing more fits here: the next part starts a page
                continue;
            }
            end = first + 1; // a row taller than a page still gets one
        }
        parts.append({first, end});
        first = end;
        y = 0;
    }
    return parts;
}

std::function<QDateTime()> &billClock()
{
    // Returned by reference, so setClockForTesting() can replace the function that generatePdf()
    // later calls.
    static std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    return now;
}

QImage loadAsset(const QString &path)
{
    const QImage image(path);
    // QImage does not throw for a file it cannot read but leaves the image null, so the failure is
    // turned into an exception here.
    if (image.isNull())
        throw std::runtime_error("cannot read the image " + path.toStdString());
    return image;
}

} // namespace

QImage BillPdfGenerator::loadQrImage()
{
    return loadAsset(QStringLiteral(":/assets/images/bill_qr.png"));
}

QImage BillPdfGenerator::loadUpiImage()
{
    return loadAsset(QStringLiteral(":/assets/images/bill_upi.png"));
}

QString BillPdfGenerator::makerWebUrl()
{
    // An environment value overrides the built-in address; one that is set but empty counts as not
    // set.
    if (const QByteArray env = qgetenv("BRIVANA_MAKER_WEB_URL"); !env.isEmpty())
        return QString::fromUtf8(env);
    return QStringLiteral("www.brivana.in");
}

QString BillPdfGenerator::footerCredit()
{
    return QStringLiteral("Powered By Brivana(") + makerWebUrl() + QLatin1Char(')');
}

LayoutNodePtr BillPdfGenerator::textWidget(const QString &text, double a, double b, double factor, bool bold,
                                           bool rightAlign)
{
    // The box width b also enters the font size, so a narrower box gets smaller type. With a = 400
    // and a factor of 0.015, a width of 600 gives 15 points and a width of 300 gives 10.5.
    const FontSpec font{(a + b) * factor, bold, false};
    return sized(b, fitted(orDash(text), font, {.align = rightAlign ? Qt::AlignRight : Qt::AlignLeft}));
}

LayoutNodePtr BillPdfGenerator::buildRowDetailsWidget(const QString &label, const QString &value, double labelWidth,
                                                      double a, double valueWidth, bool alignToEnd)
{
    // Right-aligned, so the label ends at the gap beside its value. Label and value take their
    // sizes from their own widths: 60 + 400 gives 9.2 points, 40 + 400 gives 8.8.
    const LayoutNodePtr labelText =
        fitted(label, FontSpec::boldFace((labelWidth + a) * 0.02), {.align = Qt::AlignRight}, 0.7);
    const LayoutNodePtr valueText = fitted(orDash(value), FontSpec::regular((a + valueWidth) * 0.02),
                                           {.align = alignToEnd ? Qt::AlignRight : Qt::AlignLeft});
    // With alignToEnd the whole group moves to the right edge, which lines the totals up under one
    // another.
    return layout::row({layout::fixed(labelWidth, labelText), layout::fixed(kValueGap, layout::spacer(0, 0)),
                        layout::fixed(valueWidth, valueText)},
                       {.main = alignToEnd ? layout::MainAlign::End : layout::MainAlign::Start});
}

LayoutNodePtr BillPdfGenerator::buildTopRowWidget(const QString &label, const QString &value, double labelWidth,
                                                  double a, double valueWidth)
{
    const double labelSize = (labelWidth + a) * 0.018;
    // The colon stands in a cell of its own behind a label of fixed width, so colons in rows
    // stacked one above the other line up whatever the label's length.
    return layout::row({layout::fixed(labelWidth, fitted(label, FontSpec::boldFace(labelSize), {}, 0.7)),
                        layout::natural(layout::text(QStringLiteral(":"), FontSpec::regular(labelSize))),
                        layout::fixed(kValueGap, layout::spacer(0, 0)),
                        layout::fixed(valueWidth, fitted(orDash(value), FontSpec::regular((a + valueWidth) * 0.018)))});
}

LayoutNodePtr BillPdfGenerator::buildPdfTopSectionPurchaseBill(const BillPurchasePartyData &party, double a, double b)
{
    using namespace layout;
    // Label and value widths are shares of b: with a value share of 0.18 a pair takes 0.32 of the
    // width, besides its colon and gap.
    const auto pair = [a, b](const QString &label, const QString &value, double valueShare) {
        return buildTopRowWidget(label, value, 0.14 * b, a, valueShare * b);
    };
    const auto pairs = [](LayoutNodePtr first, LayoutNodePtr second) {
        return row({natural(std::move(first)), natural(std::move(second))});
    };

    BoxStyle storeStyle;
    storeStyle.width = b;
    // A minimum and not a fixed height, so the section can grow when a long address wraps;
    // buildDocument() measures the real height before it splits the table.
    storeStyle.minHeight = 0.15 * a;
    // The store's details come from the static StoreSettings, not from party, so they have to be
    // loaded before a bill is built.
    const LayoutNodePtr store = box(
        column({item(textWidget(StoreSettings::storeName, a, b, 0.01, true)),
                item(textWidget(StoreSettings::address, a, b, 0.01)),
                item(pairs(pair(QStringLiteral("Mobile"), StoreSettings::storeContact, 0.18),
                           pair(QStringLiteral("Email"), StoreSettings::storeEmail, 0.18))),
                item(pairs(pair(QStringLiteral("GSTIN"), StoreSettings::GST, 0.18),
                           pair(QStringLiteral("FSSAI NO"), StoreSettings::FSSAI, 0.18))),
                item(pairs(pair(QStringLiteral("DL NO(Form-20B)"), StoreSettings::DL, 0.18),
                           pair(QStringLiteral("DL NO(Form-21B)"), StoreSettings::DL, 0.18)))}),
        storeStyle);

    BoxStyle titleStyle;
    titleStyle.width = b;
    titleStyle.minHeight = 0.07 * a;
    titleStyle.background = kLightGrey;
    titleStyle.padding = Edges::symmetric(0.01 * b, 0);
    titleStyle.childVAlign = VAlign::Center;
    const LayoutNodePtr title =
        box(row({natural(buildRowDetailsWidget(QStringLiteral("Invoice No.:"), party.invoiceNo, 0.1 * b, a, 0.12 * b)),
                 natural(textWidget(QStringLiteral("PURCHASE INVOICE"), a, 0.17 * b, 0.017, true)),
                 natural(buildRowDetailsWidget(QStringLiteral("Invoice Date:"), party.invoiceDate, 0.12 * b, a,
                                               0.1 * b))},
                {.main = MainAlign::SpaceBetween, .cross = VAlign::Center}),
            titleStyle);

    BoxStyle billFromStyle;
    billFromStyle.width = b;
    billFromStyle.minHeight = 0.2 * a;
    billFromStyle.padding = Edges::only(0, 0.01 * a, 0, 0);
    const LayoutNodePtr supplier =
        column({item(textWidget(QStringLiteral("Bill From"), a, 0.07 * b, 0.02)),
                item(textWidget(party.supplierName, a, 0.5 * b, 0.015, true)),
                item(textWidget(party.supplierAddress, a, 0.5 * b, 0.015)),
                item(pairs(pair(QStringLiteral("Mobile"), party.supplierContactNo, 0.2),
                           pair(QStringLiteral("Email"), party.supplierEmail, 0.2))),
                item(pair(QStringLiteral("GSTIN"), party.supplierGst, 0.2))});
    const LayoutNodePtr billFrom =
        box(row({fixed(0.6 * b, supplier), fixed(0.01 * b, spacer(0, 0))}), billFromStyle);

    return framed(column({item(store), item(horizontalRule(1)), item(title), item(billFrom)}), kSectionPadding);
}

// Puts all the rows into a single part. buildDocument() does not go through here, since it needs
// the table itself to cut it at page ends.
LayoutNodePtr BillPdfGenerator::buildGridSection1PurchaseBill(const QList<BillPurchaseGridData> &rows)
{
    const auto table = std::make_shared<PurchaseBillTable>(preparePurchaseInvoiceGridDataPdf(rows));
    return std::make_shared<TablePart>(table, 0, table->rowCount());
}

LayoutNodePtr BillPdfGenerator::buildBottomSectionPurchaseBill(const BillPurchasePaymentData &payment, double a,
                                                               double b)
{
    using namespace layout;
    const auto detail = [a, b](const QString &label, const QString &value) {
        return item(buildRowDetailsWidget(label, value, 0.15 * b, a, 0.1 * b, true), HAlign::Stretch);
    };
    QList<ColumnChild> totals{detail(QStringLiteral("Value of Goods:"), payment.totalGoodsValue),
                              detail(QStringLiteral("Discount:"), payment.totalDiscount),
                              detail(QStringLiteral("Taxable Amount:"), payment.totalTax)};
    // The comparison is made on the text, so the line is left out for exactly "0.00"; another
    // spelling such as "0" is printed.
    if (payment.additionalCost != QLatin1String("0.00"))
        totals.append(detail(QStringLiteral("Additional Cost:"), payment.additionalCost));
    totals.append(item(divider(), HAlign::End));
    totals.append(detail(QStringLiteral("TOTAL AMOUNT:"), payment.totalAmount));
    totals.append(item(divider(), HAlign::End));
    totals.append(item(gap(0.02 * a)));
    totals.append(item(textWidget(payment.amountInWords, a, 0.4 * b, 0.015, false, true), HAlign::End));
    totals.append(item(textWidget(QStringLiteral("Total Amount (in words)"), a, 0.4 * b, 0.015, true, true),
                       HAlign::End));

    // The narrow spacer holds the left edge and the totals column goes to the right one.
    return framed(row({fixed(0.03 * b, spacer(0, 0)), fixed(0.4 * b, column(totals))},
                      {.main = MainAlign::SpaceBetween, .cross = VAlign::Bottom}),
                  kSectionPadding);
}

QList<QStringList> BillPdfGenerator::preparePurchaseInvoiceGridDataPdf(const QList<BillPurchaseGridData> &rows)
{
    // Keeps both sides of the quantity cell filled: 10 bought and no free quantity gives "10|0".
    const auto orZero = [](const QString &text) { return text.isEmpty() ? QStringLiteral("0") : text; };
    QList<QStringList> texts;
    texts.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const BillPurchaseGridData &row = rows[i];
        // The order and number of these texts must match gridHeaders(), because the table pairs
        // them by position; a new column has to be added in both places.
        texts.append({QString::number(i + 1), row.skuName, row.hsn, row.pack, row.batchNo, row.expiry, row.mrp,
                      orZero(row.purchasedQuantity) + QLatin1Char('|') + orZero(row.freeQuantity), row.purchasedPrice,
                      row.purchaseDiscountPercent + QLatin1Char('%'), row.purchaseDiscountPercent2 + QLatin1Char('%'),
                      row.gst + QLatin1Char('%'), row.amountWithGst});
    }
    return texts;
}

const QStringList &BillPdfGenerator::gridHeaders()
{
    // The length of this list sets the number of columns and so the share of the width each one
    // gets.
    static const QStringList headers{"S.No.", "Items",  "HSN",    "Pack",   "Batch", "Expiry", "MRP",
                                     "Qty|Free", "Rate", "Disc1%", "Disc2%", "Tax%",  "Amount"};
    return headers;
}

QByteArray BillPdfGenerator::buildDocument(const PurchaseBillModel &bill)
{
    // Declared before the writer, so it is destroyed after it and the writer's device outlives it.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // The page itself has no margins; kMargin is applied by the frame below, and setting it here
    // too would count it twice.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(QStringLiteral("PURCHASE INVOICE"));
    writer.setCreator(QStringLiteral("Brivana"));

    const PageFrame frame{QSizeF(W, H), layout::Edges::all(kMargin)};
    const double width = frame.contentWidth();
    // Measures on the writer that also renders, so line breaks and row heights are worked out with
    // the same font metrics as the painting.
    const LayoutContext measuring(&writer);

    const LayoutNodePtr top = buildPdfTopSectionPurchaseBill(bill.party, H, W);
    const auto table = std::make_shared<PurchaseBillTable>(preparePurchaseInvoiceGridDataPdf(bill.rows));
    const LayoutNodePtr bottom = buildBottomSectionPurchaseBill(bill.payment, H, W);
    // The footer's height does not depend on its numbers' values.
    const double footerHeight = footer(1, 1)->heightFor(measuring, width);

    LayoutDocument document(frame);
    document.setFooter(footer);
    document.addBlock(top);
    // Each page gives up the footer's height, so table parts are fitted to what is left: a content
    // height of 380 with a footer of 15 leaves 365.
    const double room = frame.contentHeight() - footerHeight;
    const double topHeight = top->heightFor(measuring, width);
    // A header section taller than the room leaves nothing below it to fill, so the table is then
    // split as if it began at the top of a page.
    for (const auto &[first, end] : tableParts(measuring, *table, width, room, topHeight > room ? 0 : topHeight))
        document.addBlock(std::make_shared<TablePart>(table, first, end));
    document.addBlock(bottom);
    // The last page keeps the footer's room too, as every page has a footer.
    document.addBlock(layout::spacer(0, footerHeight));
    document.render(writer);

    buffer.close();
    // An empty result is made an exception, so that generatePdf() logs it and does not save an
    // empty file.
    if (buffer.data().isEmpty())
        throw std::runtime_error("the PDF writer wrote nothing");
    return buffer.data();
}

namespace {
void logPdfError(const std::exception &error)
{
    // The text is read as UTF-8 because the messages thrown here are built with toStdString(),
    // which writes UTF-8; names in other scripts stay readable.
    Logger::writeLog(QStringLiteral("PRINT      | ") + QStringLiteral(" error in generating pdf:")
                     + QString::fromUtf8(error.what()));
}

// Both arguments are taken by value, because the coroutine may go on after generatePdf() has
// returned and its locals are gone.
QCoro::Task<std::optional<QString>> savePdf(QString name, QByteArray pdf)
{
    try {
        const QString path = co_await FileHandleApi::saveDocument(name, pdf);
        co_return path;
    } catch (const std::exception &error) {
        logPdfError(error);
    }
    co_return std::nullopt;
}

// generatePdf() is no coroutine and cannot co_return, so on failure it needs a finished task to
// hand back.
QCoro::Task<std::optional<QString>> noFile()
{
    co_return std::nullopt;
}
} // namespace

QCoro::Task<std::optional<QString>> BillPdfGenerator::generatePdf(const PurchaseBillModel &bill)
{
    // Not a coroutine itself: the bill is read before this returns; only the
    // saving runs on.
    try {
        loadQrImage();
        loadUpiImage();
        QByteArray pdf = buildDocument(bill);
        Logger::writeLog(QStringLiteral("PRINT      |  saving pdf..."));
        const QString name = bill_file_name::purchaseBillFileName(bill.party.supplierName, billClock()());
        bill_file_name::documentsFilePath(name); // throws for a name that would leave the folder
        // From here on a failure belongs to the task and is caught inside savePdf(), not by the
        // catch below.
        return savePdf(name, std::move(pdf));
    } catch (const std::exception &error) {
        logPdfError(error);
    }
    return noFile();
}

void BillPdfGenerator::setClockForTesting(std::function<QDateTime()> now)
{
    // An empty function brings the system clock back. The clock is shared by the whole process, so
    // a replacement stays in force until this is called again.
    billClock() = now ? std::move(now) : [] { return QDateTime::currentDateTime(); };
}

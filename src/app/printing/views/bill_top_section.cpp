/*
 * Builds the upper part of an on-screen bill from label-and-value boxes. The constructor stacks
 * storeBlock, a divider and partyBlock; both blocks get their rows from rowDetailsWidget, mostly
 * through cellRow, which turns a row and column of the PrintStyling dimensions into pixels. A
 * blank value gives no widget and addIf skips it, so the rows after it close up. The layout kind
 * decides which rows appear and how they are labelled. The logo alone arrives later, loaded by a
 * coroutine into a box that already has its final size.
 */
#include "printing/views/bill_top_section.h"

#include "core/session/session_context.h"
#include "core/session/store_details.h"
#include "core/session/store_settings.h"
#include "core/utils/fire_and_forget.h"
#include "printing/models/abstract_print_data_model.h"
#include "printing/styling/image_logo_handler.h"
#include "printing/styling/print_styling.h"
#include "printing/views/bill_layout_kind.h"
#include "widgets/text/text_widget.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QString storeID() { return SessionContext::currentStoreID; }

// Strips blanks from the front and leaves those at the end, so "  AB " becomes "AB ". A text of
// blanks alone comes back empty, and rowDetailsWidget then makes no row for it.
QString withoutLeadingBlanks(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return text.mid(i);
}

// Holds the store's bill logo once it has loaded; empty until then.
class LogoBox : public QWidget {
public:
    // The size is fixed before the image is there, so the layout does not shift when it arrives.
    // The floor of 1 keeps a very small window from giving an empty box.
    LogoBox(double width, double height, double margin, QWidget *parent) : QWidget(parent), m_margin(margin)
    {
        setFixedSize(qMax(1, qRound(width)), qMax(1, qRound(height)));
    }
    void setLogo(LogoImage logo)
    {
        m_logo = std::move(logo);
        update();
    }
    bool hasLogo() const { return m_logo.has_value(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_logo)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Keeps the image inside the box, whatever size it is drawn at.
        painter.setClipRect(rect());
        m_logo->paint(painter, QRectF(rect()).adjusted(m_margin, m_margin, -m_margin, -m_margin));
    }

private:
    double m_margin;
    std::optional<LogoImage> m_logo;
};

// The QPointer is taken by value, so the coroutine holds its own copy while it waits. It turns
// null when the box is deleted in the meantime, for example because the preview rebuilt its
// sections.
QCoro::Task<void> loadLogo(QPointer<LogoBox> box)
{
    std::optional<LogoImage> logo = co_await ImageLogoHandler::getImageLogo();
    if (box && logo)
        box->setLogo(std::move(*logo));
}

// With an owner the layout is installed on that widget. Without one it has no parent, and the
// caller has to add it to another layout.
QHBoxLayout *hbox(QWidget *owner = nullptr)
{
    auto *layout = owner ? new QHBoxLayout(owner) : new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QVBoxLayout *vbox(QWidget *owner = nullptr)
{
    auto *layout = owner ? new QVBoxLayout(owner) : new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Null is what rowDetailsWidget returns for a blank value. Widgets added to a layout without a
// parent get theirs once that layout is added to the block's own.
void addIf(QBoxLayout *layout, QWidget *widget)
{
    if (widget)
        layout->addWidget(widget, 0, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace

// m_billType, m_w and m_h are set in the initializer list because storeBlock and partyBlock read
// them while the constructor is still running.
BillTopSection::BillTopSection(const QString &billType, const AbstractPrintDataModel &printModel, QSize windowSize,
                               QWidget *parent)
    : QWidget(parent), m_billType(billType), m_w(windowSize.width()), m_h(windowSize.height())
{
    setObjectName(QStringLiteral("BillTopSection"));
    setFixedHeight(qMax(1, qRound(0.25 * m_h)));
    QVBoxLayout *layout = vbox(this);
    layout->addWidget(storeBlock());
    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #000000;"));
    layout->addWidget(divider);
    layout->addWidget(partyBlock(printModel));
    layout->addStretch(1);
}

namespace {

// The boxes are sized for typical texts; a longer one (a CIN, a date with its
// time, a wide label) widens its box rather than wrapping past its height.
double widthForOneBox(const QString &text, const TextStyle &style, double width, double height)
{
    const QFontMetricsF metrics(style.font());
    // Whole lines that fit the height: 50 pixels at a line spacing of 18 give 2. At least one line
    // is assumed, even in a box lower than that.
    const int fitting = qMax(1, int(height / metrics.lineSpacing()));
    // The given width stays as long as the wrapped text needs no more lines than fit.
    if (TextWidget::wrapLines(text, style.font(), width, TextWidget::kMaxLines).size() <= fitting)
        return width;
    // Room for the whole text on one line, with 2 pixels to spare so that rounding does not wrap
    // it after all.
    return qMax(width, metrics.horizontalAdvance(text) + 2.0);
}

} // namespace

// The returned row has no parent, so the caller must put it into a layout or delete it. The value
// is trimmed just for the blank test; the text shown keeps its spaces.
QWidget *BillTopSection::rowDetailsWidget(const QString &label, const QString &value, double labelWidth,
                                          double labelHeight, double valueWidth, double valueHeight,
                                          bool makeBold) const
{
    if (value.trimmed().isEmpty())
        return nullptr;
    auto *row = new QWidget;
    // The store's "GSTIN: " and the party's "GSTIN:" both become "GSTIN:", so a search by object
    // name should start from the block that is meant.
    row->setObjectName(label.trimmed());
    QHBoxLayout *layout = hbox(row);
    const TextStyle labelStyle = PrintStyling::billTopSectionHeaderStyling(storeID()).textStyle();
    const TextStyle valueStyle = PrintStyling::billTopSectionContentStyling(storeID(), makeBold).textStyle();
    layout->addWidget(new TextWidget(labelHeight, widthForOneBox(label, labelStyle, labelWidth, labelHeight), label,
                                     labelStyle),
                      0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addSpacing(qRound(0.01 * m_w));
    layout->addWidget(new TextWidget(valueHeight, widthForOneBox(value, valueStyle, valueWidth, valueHeight), value,
                                     valueStyle),
                      0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

// The dimensions are fractions: widths are multiplied by m_w and heights by m_h. A title width of
// 0.05 in a window 1200 wide would give 60 pixels.
QWidget *BillTopSection::cellRow(const QString &label, const QString &value, int row, int column, bool makeBold) const
{
    return rowDetailsWidget(label, value, PrintStyling::titleWidth(row, column) * m_w,
                            PrintStyling::titleHeight(row, column) * m_h, PrintStyling::bodyWidth(row, column) * m_w,
                            PrintStyling::bodyHeight(row, column) * m_h, makeBold);
}

// Lays out, from left to right, the logo, name and address, licence numbers and contact. The
// auxiliary layout leaves out GSTIN, FSSAI and DL number but keeps the CIN.
QWidget *BillTopSection::storeBlock() const
{
    const bool aux = billLayoutKindOf(m_billType) == BillLayoutKind::Auxiliary;
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("storeBlock"));
    QHBoxLayout *layout = hbox(block);
    // Taken from width and height together: 1200 by 800 gives 0.003 * 2000 = 6 pixels on each
    // side.
    const int margin = qRound(0.003 * (m_w + m_h));
    layout->setContentsMargins(margin, margin, margin, margin);

    // Without a logo neither the box nor the gap after it is added, and the name column moves to
    // the left edge.
    if (ImageLogoHandler::isImageLogoAvailable()) {
        auto *logo = new LogoBox(PrintStyling::bodyWidth(1, 0) * m_w, PrintStyling::bodyHeight(1, 0) * m_h,
                                 0.001 * m_h, block);
        logo->setObjectName(QStringLiteral("storeLogo"));
        layout->addWidget(logo, 0, Qt::AlignTop);
        layout->addSpacing(qRound(0.002 * m_w));
        // The block does not wait for the load; the box stays blank until loadLogo fills it, and
        // for good if there is no image.
        fireAndForget(loadLogo(logo), QStringLiteral("PRINT      | loading the bill logo"));
    }

    QVBoxLayout *nameColumn = vbox();
    const double nameWidth = PrintStyling::bodyWidth(1, 1) * m_w;
    nameColumn->addWidget(new TextWidget(0.05 * m_h, nameWidth, StoreSettings::storeName,
                                         PrintStyling::storeNameStyling(storeID()).textStyle()));
    nameColumn->addWidget(new TextWidget(0.06 * m_h, nameWidth, withoutLeadingBlanks(StoreSettings::address),
                                         PrintStyling::storeAddressStyling(storeID()).textStyle()));
    nameColumn->addStretch(1);
    layout->addLayout(nameColumn);
    layout->addSpacing(qRound(0.01 * m_w));

    QVBoxLayout *licences = vbox();
    if (!aux)
        addIf(licences, cellRow(QStringLiteral("GSTIN: "), StoreSettings::GST, 1, 2));
    // CIN and FSSAI share one line. When both are blank, the line holds nothing but its stretch
    // and takes no height.
    QHBoxLayout *cinLine = hbox();
    addIf(cinLine, cellRow(QStringLiteral("CIN:"), withoutLeadingBlanks(SessionContext::entityCIN), 1, 2));
    if (!aux)
        addIf(cinLine, cellRow(QStringLiteral("FSSAI: "), withoutLeadingBlanks(StoreSettings::FSSAI), 1, 3));
    cinLine->addStretch(1);
    licences->addLayout(cinLine);
    // Calls rowDetailsWidget directly because the value gets 0.35 of the window width instead of
    // the width of its dimension cell.
    if (!aux)
        addIf(licences, rowDetailsWidget(QStringLiteral("DL No.:"), StoreSettings::DL, PrintStyling::titleWidth(1, 2) * m_w,
                                         PrintStyling::titleHeight(1, 2) * m_h, 0.35 * m_w,
                                         PrintStyling::bodyHeight(1, 2) * m_h));
    licences->addStretch(1);
    layout->addLayout(licences);
    layout->addSpacing(qRound(0.01 * m_w));

    QVBoxLayout *contact = vbox();
    // The value box is 0.07 of the window height, not the height of its dimension cell, and its
    // text is bold.
    addIf(contact, rowDetailsWidget(QStringLiteral("Contact:"), StoreDetails::getStoreContact(),
                                    PrintStyling::titleWidth(1, 3) * m_w, PrintStyling::titleHeight(1, 3) * m_h,
                                    PrintStyling::bodyWidth(1, 3) * m_w, 0.07 * m_h, true));
    contact->addStretch(1);
    layout->addLayout(contact);
    layout->addStretch(1);
    return block;
}

// Party details go on the left, bill details on the right. Sales shows all the rows; auxiliary
// drops the doctor line and the bill number; purchase return names a supplier and drops phone
// number, doctor line and GSTIN.
QWidget *BillTopSection::partyBlock(const AbstractPrintDataModel &printModel) const
{
    const BillLayoutKind kind = billLayoutKindOf(m_billType);
    const bool aux = kind == BillLayoutKind::Auxiliary;
    const bool purchaseReturn = kind == BillLayoutKind::PurchaseReturn;
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("partyBlock"));
    QHBoxLayout *layout = hbox(block);
    const int sideMargin = qRound(0.004 * m_w);
    const int topMargin = qRound(0.001 * m_h);
    layout->setContentsMargins(sideMargin, topMargin, sideMargin, topMargin);

    QVBoxLayout *party = vbox();
    QHBoxLayout *nameLine = hbox();
    addIf(nameLine, cellRow(purchaseReturn ? QStringLiteral("Supplier Name:") : QStringLiteral("Patient Name:"),
                            printModel.getCounterPartyName(), 2, 1, true));
    if (!purchaseReturn)
        addIf(nameLine, cellRow(QStringLiteral("Patient No.:"), printModel.getCounterPartyPhoneNumber(), 2, 2, true));
    nameLine->addStretch(1);
    party->addLayout(nameLine);
    // With the other two kinds ruled out, this leaves the sales layout.
    if (!aux && !purchaseReturn) {
        QHBoxLayout *doctorLine = hbox();
        addIf(doctorLine, cellRow(QStringLiteral("Dr. Reg No:"), printModel.getDoctorRegistrationNumber(), 2, 1));
        addIf(doctorLine, cellRow(QStringLiteral("Doctor Name:"), printModel.getDoctorName(), 2, 2));
        doctorLine->addStretch(1);
        party->addLayout(doctorLine);
    }
    // The address value gets 0.3 of the window width, wider or narrower than its cell would say,
    // so cellRow does not serve here.
    addIf(party, rowDetailsWidget(purchaseReturn ? QStringLiteral("Supplier Address:") : QStringLiteral("Patient Address: "),
                                  printModel.getCounterPartyAddress(), PrintStyling::titleWidth(2, 1) * m_w,
                                  PrintStyling::titleHeight(2, 1) * m_h, 0.3 * m_w,
                                  PrintStyling::bodyHeight(2, 1) * m_h));
    if (!purchaseReturn)
        addIf(party, cellRow(QStringLiteral("GSTIN:"), printModel.getCounterPartyGSTIN(), 2, 1));
    party->addStretch(1);
    layout->addLayout(party);
    // The gap before the bill details is 200 pixels for a purchase return and 120 otherwise, in a
    // window 1000 wide.
    layout->addSpacing(qRound((purchaseReturn ? 0.2 : 0.12) * m_w));

    QVBoxLayout *bill = vbox();
    addIf(bill, cellRow(QStringLiteral("Date/Time:"), printModel.getBillDateTime(), 3, 3));
    // The same cell serves the return number and the bill number; just the label differs.
    if (!aux)
        addIf(bill, cellRow(purchaseReturn ? QStringLiteral("Return No.:") : QStringLiteral("Bill No.:"),
                            printModel.getInvoiceId(), 3, 3, true));
    addIf(bill, cellRow(QStringLiteral("Pos Name:"), printModel.getPosName(), 3, 3));
    bill->addStretch(1);
    layout->addLayout(bill);
    layout->addStretch(1);
    return block;
}

/*
 * Defines the columns of the on-screen bill grids, works out their pixel widths and paints their
 * header cells. A column list starts from the window width, which fixes a few columns and leaves
 * the others open; billGridColumnWidths then turns the list into whole pixels for the space the
 * grid really has. Header cells take their look from the current store, and the widget and the
 * free paint function share one painting routine.
 */
#include "printing/views/bill_grid_columns.h"

#include "core/session/session_context.h"
#include "printing/styling/print_styling.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cmath>

namespace {

// A column without a match in sized keeps an empty width and later shares the remaining space. The
// names serve as lookup keys too: BillGridDataSource finds cells by exact column name, so a
// renamed column needs rows that use the new name.
QList<BillGridColumn> named(std::initializer_list<const char *> names, double windowWidth,
                            std::initializer_list<std::pair<const char *, double>> sized)
{
    QList<BillGridColumn> columns;
    for (const char *name : names) {
        BillGridColumn column{QString::fromLatin1(name), std::nullopt};
        for (const auto &[sizedName, fraction] : sized)
            if (column.name == QLatin1String(sizedName))
                column.width = fraction * windowWidth;
        columns.append(column);
    }
    return columns;
}

class GridColumnHeader : public QWidget {
public:
    GridColumnHeader(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
    {
        setAccessibleName(text);
        // The font is set here so that sizeHint measures the text in the look it is painted with.
        setFont(gridColumnHeaderStyle().font(font()));
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // The 8 extra pixels across match the 4 that paintGridColumnHeader keeps free on each
        // side.
        return {fm.horizontalAdvance(m_text) + 8, fm.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintGridColumnHeader(painter, rect(), m_text);
    }

private:
    QString m_text;
};

} // namespace

QList<BillGridColumn> getColumnHeadersListSales(double windowWidth)
{
    return named({"SN.", "Item Name", "Sch.", "HSN", "Quantity", "Batch No.", "Expiry", "MRP", "Discount", "CGST",
                  "SGST", "Amt"},
                 windowWidth, {{"Item Name", 0.3}});
}

QList<BillGridColumn> getColumnHeadersListSalesAux(double windowWidth)
{
    return named({"SN.", "Item Name", "Quantity", "MRP", "Discount", "Estimate"}, windowWidth, {{"Item Name", 0.3}});
}

// In a window 1000 pixels wide Item Name gets 300 and Invoice No 60; the other twelve columns stay
// open.
QList<BillGridColumn> getColumnHeadersListPurchaseReturn(double windowWidth)
{
    return named({"SN.", "Item Name", "Invoice No", "HSN", "Quantity", "Free", "Batch No.", "Expiry", "MRP", "P.rate",
                  "Discount", "CGST", "SGST", "Amt"},
                 windowWidth, {{"Item Name", 0.3}, {"Invoice No", 0.06}});
}

QList<int> billGridColumnWidths(const QList<BillGridColumn> &columns, int totalWidth)
{
    QList<int> widths;
    if (columns.isEmpty())
        return widths;
    double given = 0;
    int shared = 0;
    for (const BillGridColumn &column : columns) {
        if (column.width)
            given += qMax(0.0, *column.width);
        else
            ++shared;
    }
    // Guards two cases: no open column, which would divide by zero, and given widths above
    // totalWidth, which would make the share negative. With 300 given and a total of 250, open
    // columns get 0.
    const double share = shared ? qMax(0.0, (totalWidth - given) / shared) : 0;
    // Column edges rounded from the running sum, so the widths add up.
    double edge = 0;
    int previous = 0;
    for (const BillGridColumn &column : columns) {
        edge += column.width ? qMax(0.0, *column.width) : share;
        // Three open columns in 100 pixels have edges at 33.3, 66.7 and 100, rounded to 33, 67 and
        // 100, so the widths are 33, 34 and 33. Rounding each width by itself would give 99.
        const int rounded = int(std::lround(edge));
        widths.append(qMax(0, rounded - previous));
        previous = rounded;
    }
    return widths;
}

bool textInGridBool(const QString &columnName)
{
    static const QStringList bold{QStringLiteral("Item Name"), QStringLiteral("Quantity"), QStringLiteral("MRP"),
                                  QStringLiteral("Discount"), QStringLiteral("Amount")};
    return bold.contains(columnName);
}

PrintTextStyle gridColumnHeaderStyle()
{
    return PrintStyling::billGridSectionRowHeaderStyling(SessionContext::currentStoreID);
}

void paintGridColumnHeader(QPainter &painter, const QRect &rect, const QString &text)
{
    const PrintTextStyle style = gridColumnHeaderStyle();
    const QFont font = style.font(painter.font());
    // Saved and restored so that the caller's font and pen survive, as one painter may draw
    // several header cells in turn.
    painter.save();
    painter.setFont(font);
    painter.setPen(style.color);
    const QRect inner = rect.adjusted(4, 0, -4, 0);
    // Measured with the same font that draws the text, so the cut fits. A rectangle narrower than
    // 8 pixels has a negative inner width, hence the lower bound.
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, qMax(0, inner.width()));
    painter.drawText(inner, Qt::AlignCenter, shown);
    painter.restore();
}

QWidget *gridColumnWidget(const QString &text, QWidget *parent)
{
    // The parent owns the new widget; without one, ownership stays with the caller until the
    // widget is placed in a parent.
    return new GridColumnHeader(text, parent);
}

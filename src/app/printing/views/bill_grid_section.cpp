/*
 * Builds the title bar and the item grid of an on-screen bill. BillGridSection picks a data source
 * and a matching column list from the bill-type text and hands both to a BillGridView, which
 * paints through its own header and cell delegate. The view works out column widths from its
 * viewport on a resize and then derives the row heights from those widths. Measuring and painting
 * are separate code that must agree on font, margin and text flags, or wrapped texts get cut off.
 */
#include "printing/views/bill_grid_section.h"

#include "core/session/session_context.h"
#include "printing/models/abstract_print_data_model.h"
#include "printing/styling/print_styling.h"
#include "printing/views/bill_grid_data_source.h"
#include "printing/views/bill_layout_kind.h"
#include "printing/views/purchase_data_source.h"
#include "printing/views/sales_aux_data_source.h"
#include "printing/views/sales_data_source.h"
#include "widgets/text/text_widget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Inner space on each side of a cell's text, in pixels. The delegate insets by it and
// rowHeightNeeded allows for it, so both follow a change made here.
constexpr int kCellMargin = 8;

// The font used for measuring. The delegate asks the same row styling for its painting font, so a
// change to the styling call in one place has to be made in the other.
QFont cellFont(const QFont &surrounding, const QString &columnName)
{
    return PrintStyling::billGridSectionRowStyling(SessionContext::currentStoreID, textInGridBool(columnName))
        .font(surrounding);
}

// Shared by measuring and painting so that both break lines alike. A model without an alignment
// for the cell yields 0 here, which leaves just the wrap flag.
int textFlags(const QModelIndex &index)
{
    return index.data(Qt::TextAlignmentRole).toInt() | Qt::TextWordWrap;
}

// Header cells as gridColumnWidget draws them, with grid lines around.
class BillGridHeader : public QHeaderView {
public:
    explicit BillGridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setFont(gridColumnHeaderStyle().font(font()));
        setSectionsClickable(false);
        // Fixed sections cannot be dragged by the user but still obey setColumnWidth. With the
        // last section not stretched either, the widths set by fitToWidth stand as they are.
        setSectionResizeMode(QHeaderView::Fixed);
        setStretchLastSection(false);
        setHighlightSections(false);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        painter->save();
        painter->fillRect(rect, Qt::white);
        painter->setPen(QPen(Qt::black, 1));
        // Just the right and bottom edges are drawn, because a full frame around each header cell
        // would double the line between neighbours.
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        // The grid pen is dropped before the text is painted, so paintGridColumnHeader starts from
        // the painter state the view handed in.
        painter->restore();
        paintGridColumnHeader(*painter, rect, model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString()
                                                      : QString());
    }
};

// A cell's text in the store's row look, bold in the bold columns, wrapped,
// with an inner margin of 8.
class BillGridCellDelegate : public QStyledItemDelegate {
public:
    explicit BillGridCellDelegate(const QStringList &columnNames, QObject *parent)
        : QStyledItemDelegate(parent), m_columnNames(columnNames)
    {
    }

    // Paints the whole cell without calling the base class, so the delegate adds no selection,
    // hover or focus look of its own.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // value() gives an empty name for a column beyond the list, where at() would assert.
        const QString column = m_columnNames.value(index.column());
        const PrintTextStyle style =
            PrintStyling::billGridSectionRowStyling(SessionContext::currentStoreID, textInGridBool(column));
        painter->save();
        painter->fillRect(option.rect, Qt::white);
        painter->setFont(style.font(option.font));
        painter->setPen(style.color);
        painter->drawText(option.rect.adjusted(kCellMargin, kCellMargin, -kCellMargin, -kCellMargin),
                          textFlags(index), index.data().toString());
        painter->restore();
    }

private:
    QStringList m_columnNames;
};

} // namespace

// The source must outlive the view, which keeps a plain pointer to it and does not take ownership.
BillGridView::BillGridView(BillGridDataSource *source, QList<BillGridColumn> columns, QWidget *parent)
    : QTableView(parent), m_source(source), m_columns(std::move(columns))
{
    setHorizontalHeader(new BillGridHeader(this));
    setModel(source);
    // The delegate copies the column names at this point and picks its bold columns from that
    // copy.
    setItemDelegate(new BillGridCellDelegate(source->columnNames(), this));
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(true);
    setShowGrid(true);
    // Without a horizontal bar the columns have to fit the viewport, which is why fitToWidth
    // shares out its width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: #000000; background: #ffffff; }"));
}

// Measures the cells of the row and keeps the tallest. If the tallest text is 30 pixels high, the
// row needs 30 + 2 * 8 + 1 = 47.
int BillGridView::rowHeightNeeded(int row) const
{
    int needed = 0;
    const QStringList names = m_source->columnNames();
    for (int column = 0; column < names.size(); ++column) {
        const QModelIndex index = m_source->index(row, column);
        // A column of 16 pixels or less has no room left between its margins; the floor of 1 keeps
        // the measuring rectangle valid.
        const int width = qMax(1, columnWidth(column) - 2 * kCellMargin);
        const QFontMetrics fm(cellFont(font(), names.at(column)));
        // The height of 100000 is in effect no limit, so the bounds grow to whatever the wrapped
        // text takes.
        const QRect bounds = fm.boundingRect(QRect(0, 0, width, 100000), textFlags(index), index.data().toString());
        // An empty text has no height of its own, so fm.height() keeps such a cell at least one
        // line tall.
        needed = qMax(needed, qMax(bounds.height(), fm.height()) + 2 * kCellMargin);
    }
    // One pixel for the grid line under the row.
    return needed + 1;
}

void BillGridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitToWidth();
}

// Widths come first because wrapping, and with it the row height, depends on them. If the new
// heights bring in the vertical scroll bar, the viewport narrows and resizeEvent leads here again.
void BillGridView::fitToWidth()
{
    const QList<int> widths = billGridColumnWidths(m_columns, viewport()->width());
    // Bounded by both counts, so a width list and a source of different lengths do not reach past
    // either one.
    for (int i = 0; i < widths.size() && i < m_source->columnCount(); ++i)
        setColumnWidth(i, widths.at(i));
    for (int row = 0; row < m_source->rowCount(); ++row)
        setRowHeight(row, rowHeightNeeded(row));
}

// Sizes are fractions of the window. At a height of 1000 the section is 517, the title bar 50 and
// the grid 460, which leaves 7 for the stretch at the end.
BillGridSection::BillGridSection(const QString &billType, const AbstractPrintDataModel &printModel, QSize windowSize,
                                 QWidget *parent)
    : QWidget(parent), m_title(printModel.getBillName())
{
    setObjectName(QStringLiteral("BillGridSection"));
    const double w = windowSize.width();
    const double h = windowSize.height();
    setFixedHeight(qMax(1, qRound(0.517 * h)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *titleBar = new QFrame(this);
    // The style sheet below selects by this name, which keeps its borders off the widgets inside
    // the bar.
    titleBar->setObjectName(QStringLiteral("billTitleBar"));
    titleBar->setFixedHeight(qMax(3, qRound(0.05 * h)));
    titleBar->setStyleSheet(
        QStringLiteral("#billTitleBar { border-top: 1px solid #000000; border-bottom: 1px solid #000000; }"));
    auto *titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    // The bill-type text decides the width of the title box, while the title shown in it is the
    // model's bill name.
    const bool wideTitle = billType == QLatin1String("PURCHASE RETURN INVOICE")
                           || billType == QLatin1String("RETURN PRODUCT INFORMATION")
                           || billType == QLatin1String("PRODUCT INFORMATION");
    titleLayout->addWidget(new TextWidget(0.05 * h - 2, (wideTitle ? 0.25 : 0.15) * w, m_title,
                                          PrintStyling::billTypeTextStyling(SessionContext::currentStoreID).textStyle(),
                                          Qt::AlignCenter),
                           0, Qt::AlignCenter);
    layout->addWidget(titleBar);

    const QList<const BillGridItemModel *> items = printModel.getBillGridItems();
    QList<BillGridColumn> columns;
    // Source and columns of a branch belong together, as the grid matches them by position. A new
    // layout kind needs its own branch, since BillGridView uses the source at once and cannot take
    // a null one.
    switch (billLayoutKindOf(billType)) {
    case BillLayoutKind::Sales:
        m_source = new SalesDataSource(items, this);
        columns = getColumnHeadersListSales(w);
        break;
    case BillLayoutKind::Auxiliary:
        m_source = new SalesAuxDataSource(items, this);
        columns = getColumnHeadersListSalesAux(w);
        break;
    case BillLayoutKind::PurchaseReturn:
        m_source = new PurchaseDataSource(items, this);
        columns = getColumnHeadersListPurchaseReturn(w);
        break;
    }
    m_grid = new BillGridView(m_source, columns, this);
    m_grid->setFixedHeight(qMax(1, qRound(0.46 * h)));
    layout->addWidget(m_grid);
    layout->addStretch(1);
}

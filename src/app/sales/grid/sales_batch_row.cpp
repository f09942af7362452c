/*
 * Builds the cells of one batch row and copies the batch's data into them. The constructor creates
 * the cells and binds their focus handles; refresh then writes texts and read-only states from the
 * shared data, and applyColours sets the colours. Data flows one way here, from the batch to the
 * cells: edits are not written back in this code. The data is held weakly, so both refresh and
 * bindHandles do nothing once the batch is gone.
 */
#include "sales/grid/sales_batch_row.h"

#include "sales/controllers/sales_read_only_helper.h"
#include "sales/grid/sales_batch_cell.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_grid_column_layout.h"
#include "sales/grid/sales_grid_row_colours.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"

#include <QLabel>
#include <QLineEdit>

namespace {

void setLabel(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

SalesBatchRow::SalesBatchRow(std::shared_ptr<SalesGridData> parentRow,
                             std::shared_ptr<SalesMultipleBatchGridData> batchRow, QWidget *parent)
    : QWidget(parent), m_parent(parentRow), m_batch(batchRow), m_key(batchRow.get())
{
    auto *layout = new SalesGridColumnLayout(this);
    layout->setSpacing(2);
    serial = new QLabel;
    serial->setAlignment(Qt::AlignCenter);
    // Weak, so that the cell's callback does not keep the item row alive; once that row is gone,
    // no batches are offered.
    std::weak_ptr<SalesGridData> weakParent = parentRow;
    batch = new SalesBatchCell([weakParent] {
        const auto r = weakParent.lock();
        return r ? r->sellableBatches.items() : QList<SalesInventoryItemData>();
    });
    expiry = new SalesGridCellEditor();
    expiry->setSelectsAllOnFocus(true);
    quantity = new SalesQuantityCell;
    looseText = new QLabel;
    looseText->setAlignment(Qt::AlignCenter);
    looseText->hide();
    // Shares the quantity cell with the loose field; refresh shows one of the two and hides the
    // other.
    quantity->layout()->addWidget(looseText);
    mrp = new SalesGridCellEditor();
    mrp->setSelectsAllOnFocus(true);
    discount = new SalesGridCellEditor(GridCellFilter::Kind::Decimal);
    sellRate = new SalesGridCellEditor(GridCellFilter::Kind::Decimal);
    gst = new QLabel;
    gst->setAlignment(Qt::AlignCenter);
    amount = new QLabel;
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    batch->setObjectName(QStringLiteral("batchRowBatchCell"));
    expiry->setObjectName(QStringLiteral("batchRowExpiryCell"));
    mrp->setObjectName(QStringLiteral("batchRowMrpCell"));
    discount->setObjectName(QStringLiteral("batchRowDiscountCell"));
    sellRate->setObjectName(QStringLiteral("batchRowSellRateCell"));
    amount->setObjectName(QStringLiteral("batchRowAmountCell"));

    // The order gives each cell its index in the column layout. The plain widgets fill columns a
    // batch row leaves blank, so removing one would shift the cells after it. Adding them to the
    // layout also makes this row their parent.
    const QList<QWidget *> cells{serial, new QWidget, new QWidget, batch,  expiry, quantity,
                                 mrp,    discount,    sellRate,    gst,    amount, new QWidget};
    for (QWidget *cell : cells)
        layout->addWidget(cell);
    bindHandles();
}

// Points the batch's focus handles at this row's editors, so the batch data can reach its cells on
// screen. The quantity counts as two editors, bulk and loose, each with its own handle.
void SalesBatchRow::bindHandles()
{
    const std::shared_ptr<SalesMultipleBatchGridData> data = m_batch.lock();
    if (!data)
        return;
    data->batchSearchTextFocus.bind(batch->field());
    expiry->bindTo(&data->expiryFocus);
    quantity->bulk()->bindTo(&data->quantityBulkFocus);
    quantity->loose()->bindTo(&data->quantityLooseFocus);
    mrp->bindTo(&data->mrpFocus);
    discount->bindTo(&data->discountFocus);
    sellRate->bindTo(&data->sellRateFocus);
}

// Lists the editors from left to right, including the loose field even while it is hidden.
QList<QWidget *> SalesBatchRow::editors() const
{
    return {batch->field(), expiry, quantity->bulk(), quantity->loose(), mrp, discount, sellRate};
}

void SalesBatchRow::applyColours(quint32 background, quint32 text)
{
    if (background == m_background && text == m_text)
        return;
    if (text != m_text)
        SalesGridRowColours::applyText(this, text);
    // The update just queues a paint, so paintEvent runs after the new background is stored below.
    if (background != m_background)
        update();
    m_background = background;
    m_text = text;
}

void SalesBatchRow::paintEvent(QPaintEvent *)
{
    SalesGridRowColours::paintBackground(this, m_background);
}

// Brings the cells in line with the data. If the item row or the batch is gone, the cells keep
// what they last showed.
void SalesBatchRow::refresh(const SalesTabModel &tab, int rowNumber, int batchIndex)
{
    const std::shared_ptr<SalesGridData> row = m_parent.lock();
    const std::shared_ptr<SalesMultipleBatchGridData> data = m_batch.lock();
    if (!row || !data)
        return;
    m_rowNumber = rowNumber;
    // The second batch of item row 3 is numbered "3.2".
    setLabel(serial, QStringLiteral("%1.%2").arg(rowNumber).arg(batchIndex + 1));
    batch->setModelText(data->batchNo);
    expiry->setModelText(data->expiry);
    quantity->bulk()->setModelText(data->quantityBulk);
    quantity->loose()->setModelText(data->quantityLoose);
    // Filled along with the loose field, so whichever of the two is shown below has the current
    // quantity.
    setLabel(looseText, data->quantityLoose);
    mrp->setModelText(data->mrp);
    discount->setModelText(data->discount);
    sellRate->setModelText(data->sellRate);
    setLabel(gst, data->gst);
    setLabel(amount, data->amount.toText(2));

    const bool view = tab.isViewMode;
    // Editable by mouse outside view mode; the keyboard never stops on them
    // (their item row is multi-batch).
    batch->setReadOnlyCell(view);
    expiry->setReadOnlyCell(view);
    // Decided by the item row, not the batch, and used for the bulk quantity, the discount and the
    // sale rate alike.
    const bool quantityReadOnly = SalesReadOnlyHelper::isReadOnlyForParentRowQuantity(tab, *row);
    quantity->bulk()->setReadOnlyCell(quantityReadOnly);
    // The field appears just for items sold loose, outside view mode; otherwise the same quantity
    // stands as plain text.
    const bool looseField = row->selectedItem.sellLoose && !view;
    quantity->loose()->setVisible(looseField);
    looseText->setVisible(!looseField);
    quantity->loose()->setReadOnlyCell(SalesReadOnlyHelper::isMultiBatchLooseQuantityReadOnly(tab, *row));
    mrp->setReadOnlyCell(view);
    discount->setReadOnlyCell(quantityReadOnly);
    sellRate->setReadOnlyCell(quantityReadOnly);
}

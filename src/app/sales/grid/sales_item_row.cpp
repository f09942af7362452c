/*
 * Builds the widgets of one bill row and keeps them in step with the row's data. The constructor
 * makes the cells, adds them to the layout in column order and ties the data's focus handles to
 * them. After that refresh() copies the texts from the data and works out from the tab and the row
 * what is read-only and which icons show. Nothing here writes the user's edits back; that is left
 * to whoever connects to the cells. The data is held weakly, so refresh() does nothing once it is
 * gone.
 */
#include "sales/grid/sales_item_row.h"

#include "sales/controllers/sales_read_only_helper.h"
#include "sales/grid/sales_batch_cell.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_grid_column_layout.h"
#include "sales/grid/sales_grid_icon_button.h"
#include "sales/grid/sales_grid_row_colours.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/model/bill_line_figures.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "widgets/responsive.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>

namespace {

void setLabel(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

// m_key keeps the bare address next to the weak reference, so the row can still be identified
// after its data is gone. Don't dereference it.
SalesItemRow::SalesItemRow(std::shared_ptr<SalesGridData> row, SalesItemCell::SuggestionsFn itemSuggestions,
                           QWidget *parent)
    : QWidget(parent), m_row(row), m_key(row.get())
{
    auto *layout = new SalesGridColumnLayout(this);
    layout->setSpacing(2);

    serial = new QLabel;
    serial->setAlignment(Qt::AlignCenter);
    item = new SalesItemCell(std::move(itemSuggestions));
    pack = new SalesGridCellEditor();
    // The batch cell keeps this callback for its whole life, so it must not own the row's data.
    std::weak_ptr<SalesGridData> weakRow = row;
    batch = new SalesBatchCell([weakRow] {
        const auto r = weakRow.lock();
        // A manual return or a listed multi-batch row offers no batches here.
        if (!r || r->isManualReturn || r->hasMultipleBatches)
            return QList<SalesInventoryItemData>();
        return r->sellableBatches.items();
    });
    expiry = new SalesGridCellEditor();
    // With the old text selected on focus, typing replaces it.
    expiry->setSelectsAllOnFocus(true);
    quantity = new SalesQuantityCell;
    mrp = new SalesGridCellEditor();
    mrp->setSelectsAllOnFocus(true);
    discount = new SalesGridCellEditor(GridCellFilter::Kind::Decimal);
    sellRate = new SalesGridCellEditor(GridCellFilter::Kind::Decimal);
    sellRateStar = new QLabel(QStringLiteral("*"));
    sellRateStar->setAlignment(Qt::AlignCenter);
    gst = new SalesGridCellEditor(GridCellFilter::Kind::Decimal);
    gst->setAlignment(Qt::AlignCenter);
    amount = new QLabel;
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    item->setObjectName(QStringLiteral("itemCell"));
    pack->setObjectName(QStringLiteral("packCell"));
    batch->setObjectName(QStringLiteral("batchCell"));
    expiry->setObjectName(QStringLiteral("expiryCell"));
    mrp->setObjectName(QStringLiteral("mrpCell"));
    discount->setObjectName(QStringLiteral("discountCell"));
    sellRate->setObjectName(QStringLiteral("sellRateCell"));
    gst->setObjectName(QStringLiteral("gstCell"));
    amount->setObjectName(QStringLiteral("amountCell"));

    // The rate column holds the field and the star on top of each other. refresh() finds this
    // stack through the field's parent, so sellRate must stay a direct child of this widget.
    auto *rate = new QWidget;
    auto *rateStack = new QStackedLayout(rate);
    rateStack->addWidget(sellRate);
    rateStack->addWidget(sellRateStar);

    auto *icons = new QWidget;
    auto *iconRow = new QHBoxLayout(icons);
    iconRow->setContentsMargins(0, 0, 0, 0);
    iconRow->setSpacing(0);
    iconRow->addStretch();
    returnIcon = new SalesGridIconButton(QStringLiteral("\u21A9"));
    returnIcon->setObjectName(QStringLiteral("returnIcon"));
    deleteIcon = new SalesGridIconButton(QStringLiteral("\u2715"));
    deleteIcon->setObjectName(QStringLiteral("deleteIcon"));
    alternateIcon = new SalesGridIconButton(QStringLiteral("\u21C4"));
    alternateIcon->setObjectName(QStringLiteral("alternateIcon"));
    expandIcon = new SalesGridIconButton(QStringLiteral("\u25BC"));
    expandIcon->setObjectName(QStringLiteral("expandIcon"));
    // A click on the arrow leaves the focus in the field being edited, and Tab passes it by. It
    // accordingly has no focus handle and is not among editors().
    expandIcon->setFocusPolicy(Qt::NoFocus);
    QFont iconFont = returnIcon->font();
    iconFont.setPixelSize(std::max(12, qRound(Responsive::f(4.5))));
    for (QWidget *icon : {returnIcon, deleteIcon, alternateIcon, expandIcon}) {
        icon->setFont(iconFont);
        iconRow->addWidget(icon);
    }

    // The layout is told nothing but this order, so moving an entry moves its column. The rate
    // stack and the icon strip go in as wrappers, each as one column.
    const QList<QWidget *> cells{serial, item, pack, batch, expiry, quantity, mrp, discount, rate, gst, amount, icons};
    for (QWidget *cell : cells)
        layout->addWidget(cell);
    // Comes last because it needs all the widgets to exist.
    bindHandles();
}

// The handles live in the data and not in the widgets, so other code can move the focus with only
// the row's data at hand, as the grid does after a deletion.
void SalesItemRow::bindHandles()
{
    const std::shared_ptr<SalesGridData> data = m_row.lock();
    if (!data)
        return;
    item->bindTo(&data->itemSearchTextFocus);
    data->batchSearchTextFocus.bind(batch->field());
    expiry->bindTo(&data->expiryDateFocus);
    quantity->bulk()->bindTo(&data->quantityBulkFocus);
    quantity->loose()->bindTo(&data->quantityLooseFocus);
    mrp->bindTo(&data->mrpFocus);
    discount->bindTo(&data->discountFocus);
    sellRate->bindTo(&data->sellRateFocus);
    gst->bindTo(&data->gstFocus);
    data->returnIconFocus.bind(returnIcon);
    data->deleteIconFocus.bind(deleteIcon);
    data->alternateIconFocus.bind(alternateIcon);
}

// Lists the fields and icons that can take the focus, from left to right. For the item and batch
// cells it gives the inner field, and the two quantity fields count separately.
QList<QWidget *> SalesItemRow::editors() const
{
    return {item->field(), pack, batch->field(), expiry, quantity->bulk(), quantity->loose(), mrp, discount,
            sellRate, gst, returnIcon, deleteIcon, alternateIcon};
}

void SalesItemRow::applyColours(quint32 background, quint32 text)
{
    if (background == m_background && text == m_text)
        return;
    if (text != m_text)
        SalesGridRowColours::applyText(this, text);
    if (background != m_background)
        update();
    // Stored only after both comparisons, which need the old values. The repaint asked for by
    // update() comes later, so paintEvent() already finds the new background.
    m_background = background;
    m_text = text;
}

void SalesItemRow::paintEvent(QPaintEvent *)
{
    SalesGridRowColours::paintBackground(this, m_background);
}

// The pack can be edited only if the tab is not in view mode, the item is not read-only and it has
// a subscription group. A group made up of spaces counts as none.
bool SalesItemRow::canEditPack(const SalesTabModel &tab, const SalesGridData &row)
{
    return !tab.isViewMode && !SalesReadOnlyHelper::isViewOrPastSalesItemReadOnly(tab, row)
           && !row.selectedItem.subscriptionGroup.trimmed().isEmpty();
}

// Reads the data and changes only the widgets. The number is passed in because it depends on the
// row's place in the list, which changes when rows above are deleted.
void SalesItemRow::refresh(const SalesTabModel &tab, int rowNumber)
{
    const std::shared_ptr<SalesGridData> data = m_row.lock();
    if (!data)
        return;
    m_rowNumber = rowNumber;
    const SalesGridData &r = *data;
    setLabel(serial, QString::number(rowNumber));
    item->setModelText(r.itemName);
    pack->setModelText(r.packController);
    batch->setModelText(r.batchNo);
    expiry->setModelText(r.expiry);
    quantity->bulk()->setModelText(r.quantityBulk);
    quantity->loose()->setModelText(r.quantityLoose);
    mrp->setModelText(r.mrp);
    discount->setModelText(r.discount);
    sellRate->setModelText(r.sellRate);
    gst->setModelText(r.gst);
    setLabel(amount, BillLineFigures::shownAmount(r).toText(2));

    const bool multi = r.hasMultipleBatches;
    // Worked out anew each time, since the row's flags, such as the return mark, can change
    // between two redraws.
    item->setReadOnlyCell(SalesReadOnlyHelper::isViewOrPastSalesItemReadOnly(tab, r));
    pack->setReadOnlyCell(!canEditPack(tab, r));
    batch->setReadOnlyCell(SalesReadOnlyHelper::isViewOrPastSalesItemOrMultiBatchReadOnly(tab, r));
    expiry->setReadOnlyCell(SalesReadOnlyHelper::isViewOrNotManualReturnReadOnly(tab, r));
    quantity->bulk()->setReadOnlyCell(SalesReadOnlyHelper::isReadOnlyForParentRowQuantity(tab, r));
    quantity->loose()->setReadOnlyCell(SalesReadOnlyHelper::isLooseQuantityReadOnly(tab, r));
    mrp->setReadOnlyCell(SalesReadOnlyHelper::isViewOrNotManualReturnReadOnly(tab, r));
    discount->setReadOnlyCell(SalesReadOnlyHelper::isReadOnlyForParentRow(tab, r));
    // With several batches the star covers the rate, and the field behind it is locked as well.
    sellRate->setReadOnlyCell(SalesReadOnlyHelper::isReadOnlyForParentRow(tab, r) || multi);
    gst->setReadOnlyCell(SalesReadOnlyHelper::isReadOnlyForParentRowQuantity(tab, r));
    auto *rateStack = static_cast<QStackedLayout *>(sellRate->parentWidget()->layout());
    rateStack->setCurrentWidget(multi ? static_cast<QWidget *>(sellRateStar) : sellRate);

    // The first three icons also require that view mode is off. So a past sale in view mode can
    // show only the expand arrow, and any other tab in view mode shows no icons.
    const bool iconsShown = !tab.isViewMode || tab.isPastSales;
    const bool hasItem = !r.selectedItem.skuID.isEmpty();
    // Offered only on a row without an item, while the alternate icon needs one, so the two are
    // not shown together.
    returnIcon->setVisible(iconsShown && !tab.isViewMode && !hasItem);
    returnIcon->setToolTip(r.isReturnRow ? QStringLiteral("Unmark row as return") : QStringLiteral("Mark row as return"));
    deleteIcon->setVisible(iconsShown && !tab.isViewMode);
    alternateIcon->setVisible(iconsShown && !tab.isViewMode && !r.isReturnRow && hasItem);
    // With fewer than two batches there is nothing to unfold. The arrow points up while the
    // batches are listed and down otherwise.
    expandIcon->setVisible(iconsShown && r.multipleBatches.size() >= 2);
    expandIcon->setText(multi ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"));
}

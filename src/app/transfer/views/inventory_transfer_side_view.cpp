/*
 * Switches the side panel between the day's transfer history and the stock of the product in the
 * selected row. Each provider notification runs buildView, which takes a snapshot through
 * selectedStock. Without one the history comes to the front and the stock page is dropped; an
 * unchanged one keeps the stock page; a changed one gets a new page. The history page is made once
 * and stays in the stack.
 */
#include "transfer/views/inventory_transfer_side_view.h"

#include "core/models/side_view_poduct_model.h"
#include "sales/view/inventory_view.h"
#include "transfer/controllers/transfer_inventory_provider.h"
#include "transfer/views/history_view.h"
#include "widgets/responsive.h"

#include <QCheckBox>

#include <QStackedLayout>

InventoryTransferSideView::InventoryTransferSideView(TransferInventoryProvider &provider, QWidget *parent)
    : QWidget(parent), m_provider(&provider)
{
    setObjectName(QStringLiteral("InventoryTransferSideView"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_history = new HistoryView(provider, this);
    m_stack->addWidget(m_history);
    connect(&provider, &ChangeNotifier::changed, this, &InventoryTransferSideView::buildView);
    // The signal only tells of later changes, so a selection that already exists is shown by this
    // call.
    buildView();
}

InventoryTransferSideView::~InventoryTransferSideView() = default;

InventoryView *InventoryTransferSideView::inventoryView() const { return m_inventory; }

bool InventoryTransferSideView::isShowingHistory() const { return m_stack->currentWidget() == m_history; }

// Gives nothing for a missing selection, an index outside the rows or a row without an SKU. The
// values are copied, so the snapshot can still be compared after the provider's data has changed.
std::optional<InventoryTransferSideView::Stock> InventoryTransferSideView::selectedStock() const
{
    if (!m_provider || !m_provider->selectedItemIndex)
        return std::nullopt;
    const qsizetype index = *m_provider->selectedItemIndex;
    if (index < 0 || index >= m_provider->orderItems.size())
        return std::nullopt;
    const Transfer::Product &product = m_provider->orderItems.at(index).product;
    if (product.skuID.isEmpty())
        return std::nullopt;
    Stock stock{product.skuID, product.skuImage, product.productName, product.company,
                product.rackNo, product.boxNo, {}};
    // Empty until the SKU's batches arrive; the next notification fills it.
    for (const Transfer::BatchInventory &batch : m_provider->batchesBySku.value(product.skuID))
        stock.batches.append(SideViewInventoryModel{batch.batchNo, batch.expiryMMYY(), batch.mrp,
                                                    batch.effectivePrice, batch.quantityBulk, batch.quantityLoose,
                                                    batch.isAux});
    return stock;
}

void InventoryTransferSideView::buildView()
{
    std::optional<Stock> now = selectedStock();
    if (!now) {
        m_shown.reset();
        m_stack->setCurrentWidget(m_history);
        // The stock page's own callback clears the selection and may have led here, so the page is
        // deleted later and not while its code may still be running.
        if (m_inventory)
            m_inventory->deleteLater();
        // Cleared at once, because the page lives on until the event loop deletes it and
        // inventoryView() must be null while the history shows.
        m_inventory = nullptr;
        return;
    }
    // The batches are part of the comparison: an SKU first shown with none gets a new page when
    // its batches arrive.
    if (m_inventory && m_shown == now) {
        m_stack->setCurrentWidget(m_inventory);
        return;
    }
    m_shown = now;
    const QSizeF window = Responsive::windowSize(this);
    // The tick box belongs to billing; here it shows unticked and changes nothing.
    SideViewPoductModel header{now->skuImage, now->productName, now->company, now->rackNo, now->boxNo, false, {}};
    QPointer<TransferInventoryProvider> provider = m_provider;
    auto *made = new InventoryView(
        window.height(), window.width(), std::move(header), now->batches,
        [provider] {
            if (provider)
                provider->selectItem(std::nullopt);
        },
        std::nullopt, this);
    made->setObjectName(QStringLiteral("transferInventoryView"));
    // Shown as in billing but never ticked: nothing here sells loose.
    QCheckBox *sellLoose = made->sellLooseBox();
    sellLoose->setFocusPolicy(Qt::NoFocus);
    // Unticking emits the signal again with false, which the test lets pass, so the exchange ends
    // there.
    connect(sellLoose, &QCheckBox::toggled, sellLoose, [sellLoose](bool ticked) {
        if (ticked)
            sellLoose->setChecked(false);
    });
    // The new page is in front before the old one is removed, so the stack never falls back to the
    // history in between.
    m_stack->addWidget(made);
    m_stack->setCurrentWidget(made);
    // Removing a page from the layout does not delete it, so that is done separately.
    if (m_inventory) {
        m_stack->removeWidget(m_inventory);
        m_inventory->deleteLater();
    }
    m_inventory = made;
}

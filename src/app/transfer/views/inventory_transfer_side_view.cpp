#include "transfer/views/inventory_transfer_side_view.h"

#include "transfer/controllers/transfer_inventory_provider.h"

InventoryTransferSideView::InventoryTransferSideView(TransferInventoryProvider &provider, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("InventoryTransferSideView"));
    Q_UNUSED(provider);
}

InventoryTransferSideView::~InventoryTransferSideView() = default;

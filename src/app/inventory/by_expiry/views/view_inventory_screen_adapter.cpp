#include "inventory/by_expiry/views/view_inventory_screen_adapter.h"

#include <QVBoxLayout>

namespace InventoryByExpiry {

ViewInventoryScreenAdapter::ViewInventoryScreenAdapter(const InventoryHome::InventoryExpiry &entry,
                                                       const QList<InventoryHome::InventoryModel> &rows,
                                                       int inventoryType, QWidget *parent)
    : QWidget(parent), m_inventoryType(inventoryType)
{
    Q_UNUSED(entry)
    Q_UNUSED(rows)
    setObjectName(QStringLiteral("ViewInventoryScreenAdapter"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

} // namespace InventoryByExpiry

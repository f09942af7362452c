#include "inventory/home/views/inventory_table_opener.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "inventory/by_expiry/views/view_inventory_screen_adapter.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace InventoryHome {

QWidget *openInventoryTable(const InventoryExpiry &entry, InventoryType type, std::function<void()> onClosed)
{
    Navigator *navigator = GlobalKeyService::navigator();
    if (!navigator) {
        Logger::writeLog(QStringLiteral("INVENTORY  | No page stack to open the inventory table on"));
        return nullptr;
    }
    auto *page = new InventoryByExpiry::ViewInventoryScreenAdapter(entry, entry.inventoryList, int(type));
    // The navigator deletes a page it removed: its end is the table's closing.
    // The pages going with the whole stack (the window closing) reload nothing.
    if (onClosed)
        QObject::connect(page, &QObject::destroyed,
                         [stack = QPointer<Navigator>(navigator), onClosed = std::move(onClosed)] {
                             if (stack)
                                 onClosed();
                         });
    navigator->push(page);
    return page;
}

} // namespace InventoryHome

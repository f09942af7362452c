/*
 * Ties the stock transfer screen to ScreenShortcutsHelper, which does the matching and the
 * listing; this code supplies the module name, log prefix and callback.
 */
#include "shortcuts/helpers/inventory_transfer_shortcuts_helper.h"

#include "shortcuts/helpers/screen_shortcuts_helper.h"

namespace {
// Shared by both methods, so the key tested and the keys listed belong to one module.
const QString kModule = QStringLiteral("inventory_transfer");
} // namespace

KeyEventResult InventoryTransferShortcutsHelper::handleInventoryTransferShortcuts(
    const QKeyEvent *event, const std::function<void()> &onMoveToFirstRow)
{
    return ScreenShortcutsHelper::handleMoveToFirstRow(event, kModule, QStringLiteral("INVENTORY_TRANSFER_SHORTCUTS: "),
                                                      onMoveToFirstRow);
}

QList<QVariantMap> InventoryTransferShortcutsHelper::getInventoryTransferShortcuts()
{
    return ScreenShortcutsHelper::bindingList(kModule);
}

/*
 * Ties the add-inventory screen to ScreenShortcutsHelper, which does the matching and the listing;
 * this code supplies the module name, log prefix and callback.
 */
#include "shortcuts/helpers/add_inventory_shortcuts_helper.h"

#include "shortcuts/helpers/screen_shortcuts_helper.h"

namespace {
// Shared by both methods, so the key tested and the keys listed belong to one module.
const QString kModule = QStringLiteral("add_inventory");
} // namespace

KeyEventResult AddInventoryShortcutsHelper::handleAddInventoryShortcuts(
    const QKeyEvent *event, const std::function<void()> &onMoveToFirstRow)
{
    return ScreenShortcutsHelper::handleMoveToFirstRow(event, kModule, QStringLiteral("ADD_INVENTORY_SHORTCUTS: "),
                                                      onMoveToFirstRow);
}

QList<QVariantMap> AddInventoryShortcutsHelper::getAddInventoryShortcuts()
{
    return ScreenShortcutsHelper::bindingList(kModule);
}

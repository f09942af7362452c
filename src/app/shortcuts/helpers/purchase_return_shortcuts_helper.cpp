/*
 * Passes the purchase return form's key events to ScreenShortcutsHelper with this form's module
 * name, log prefix and callback, and returns its result unchanged.
 */
#include "shortcuts/helpers/purchase_return_shortcuts_helper.h"

#include "shortcuts/helpers/screen_shortcuts_helper.h"

namespace {
const QString kModule = QStringLiteral("purchase_return");
} // namespace

KeyEventResult PurchaseReturnShortcutsHelper::handlePurchaseReturnShortcuts(
    const QKeyEvent *event, const std::function<void()> &onMoveToFirstRow)
{
    return ScreenShortcutsHelper::handleMoveToFirstRow(event, kModule, QStringLiteral("PURCHASE_RETURN_SHORTCUTS: "),
                                                      onMoveToFirstRow);
}

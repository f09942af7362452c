/*
 * Maps the purchase invoice screen's template actions to the callbacks the screen supplies.
 * ScreenShortcutsHelper does the matching, so a new key needs a callback in the struct and a row
 * in the list here.
 */
#include "shortcuts/helpers/purchase_shortcuts_helper.h"

#include "shortcuts/helpers/screen_shortcuts_helper.h"

namespace {
const QString kModule = QStringLiteral("purchase");
const QString kPrefix = QStringLiteral("PURCHASE_SHORTCUTS: ");
} // namespace

KeyEventResult PurchaseShortcutsHelper::handlePurchaseShortcuts(const QKeyEvent *event,
                                                                const PurchaseShortcutCallbacks &callbacks)
{
    // The lambda captures the event and the callbacks by reference, so it must not be kept beyond
    // this call.
    return ScreenShortcutsHelper::guarded(event, kPrefix, [&] {
        using Named = ScreenShortcutsHelper::NamedAction;
        // The first text of a row is the action name in the template and must match it; the second
        // is its readable label. The list is rebuilt on each run from the callbacks passed in.
        const QList<Named> named{
            {QStringLiteral("save_draft"), QStringLiteral("Save draft"), callbacks.onSaveDraft},
            {QStringLiteral("submit_purchase"), QStringLiteral("Submit purchase"), callbacks.onSubmitPurchase},
            {QStringLiteral("refresh_data"), QStringLiteral("Refresh data"), callbacks.onRefreshData},
            {QStringLiteral("toggle_supplier"), QStringLiteral("Toggle supplier"), callbacks.onToggleSupplier},
            {QStringLiteral("delete_row"), QStringLiteral("Delete row"), callbacks.onDeleteRow},
            {QStringLiteral("print_bill"), QStringLiteral("Print bill"), callbacks.onPrintBill},
            {QStringLiteral("move_to_first_row"), QStringLiteral("Move to first row"), callbacks.onMoveToFirstRow},
        };
        return ScreenShortcutsHelper::runNamedActions(event, kModule, kPrefix, named);
    });
}

QList<QVariantMap> PurchaseShortcutsHelper::getPurchaseShortcuts()
{
    return ScreenShortcutsHelper::bindingList(kModule);
}

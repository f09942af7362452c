/*
 * Turns the billing screens' key events into calls of the callbacks the screen supplies. Named
 * actions are tried first, then the template's tab bindings, the fixed Control digits and last
 * Submit, and the first one that handles the key ends the search. The list of shortcuts follows
 * the same Submit rule as the handler, so both ask templateBindsSubmit whether Shift+Enter
 * applies.
 */
#include "shortcuts/helpers/sales_shortcuts_helper.h"

#include "shortcuts/helpers/screen_shortcuts_helper.h"

#include "shortcuts/services/shortcut_manager.h"
#include "shortcuts/views/keyboard_shortcuts_dialog.h"

#include <QKeyEvent>

namespace {
const QString kModule = QStringLiteral("sales");
const QString kPrefix = QStringLiteral("SALES_SHORTCUTS: ");

bool templateBindsSubmit()
{
    // Asked anew at each call, so the fallback follows the template that ShortcutManager holds at
    // that moment.
    return ShortcutManager::getShortcutForAction(kModule, SalesShortcutsHelper::kSubmitAction).has_value();
}

// Shift with either Enter key, on key-down only: the grids leave it to the screen.
bool isSubmitFallback(const QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, which is masked out so that Shift with either
    // Enter passes. Another modifier remains in the value: Ctrl+Shift+Enter is no match.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return event->type() == QEvent::KeyPress && !event->isAutoRepeat() && enter && mods == Qt::ShiftModifier;
}
} // namespace

const QString SalesShortcutsHelper::kSubmitAction = QStringLiteral("submit_bill");
// Display text only; the keys themselves are tested in isSubmitFallback, so the two must change
// together.
const QString SalesShortcutsHelper::kSubmitFallbackKeys = QStringLiteral("Shift+Enter");
const QString SalesShortcutsHelper::kSubmitDescription = QStringLiteral("Submit bill");

KeyEventResult SalesShortcutsHelper::handleSalesShortcuts(const QKeyEvent *event,
                                                          const SalesShortcutCallbacks &callbacks)
{
    return ScreenShortcutsHelper::guarded(event, kPrefix, [&] {
        using Named = ScreenShortcutsHelper::NamedAction;
        // Submit is left out of this list because an unset callback here would still use up its
        // key, while an unset onSubmitBill has to leave the key free.
        const QList<Named> named{
            {QStringLiteral("new_tab"), QStringLiteral("New tab"), callbacks.onNewTab},
            {QStringLiteral("close_tab"), QStringLiteral("Close tab"), callbacks.onCloseTab},
            {QStringLiteral("save_draft"), QStringLiteral("Save draft"), callbacks.onSaveDraft},
            {QStringLiteral("print_bill"), QStringLiteral("Print bill"), callbacks.onPrintBill},
            {QStringLiteral("toggle_customer"), QStringLiteral("Toggle customer"), callbacks.onToggleCustomer},
            {QStringLiteral("refresh_screen"), QStringLiteral("Refresh screen"), callbacks.onRefreshScreen},
            {QStringLiteral("delete_row"), QStringLiteral("Delete row"), callbacks.onDeleteRow},
            {QStringLiteral("customer_payment"), QStringLiteral("Customer payment"), callbacks.onCustomerPayment},
            {QStringLiteral("return_row"), QStringLiteral("Return row"), callbacks.onReturnRow},
            {QStringLiteral("next_tab"), QStringLiteral("Next tab"), callbacks.onNextTab},
            {QStringLiteral("previous_tab"), QStringLiteral("Previous tab"), callbacks.onPreviousTab},
            {QStringLiteral("move_to_first_row"), QStringLiteral("Move to first row"), callbacks.onMoveToFirstRow},
        };
        // The order gives the template precedence: if it binds Ctrl+1 to save_draft, that runs and
        // tab 1 is not opened by the fixed key.
        if (ScreenShortcutsHelper::runNamedActions(event, kModule, kPrefix, named)
            || ScreenShortcutsHelper::runTabBindings(event, kModule, kPrefix, 0, 9, callbacks.onOpenTab)
            || ScreenShortcutsHelper::runFixedTabKeys(event, kPrefix, 0, 9, callbacks.onOpenTab))
            return true;
        if (!callbacks.onSubmitBill)
            return false;
        // A template binding replaces the fallback rather than adding to it: with submit_bill on
        // "ctrl+enter", Shift+Enter no longer submits here.
        if (templateBindsSubmit())
            return ScreenShortcutsHelper::runNamedActions(
                event, kModule, kPrefix, {{kSubmitAction, QStringLiteral("Submit bill"), callbacks.onSubmitBill}});
        if (!isSubmitFallback(event))
            return false;
        // Called directly, so it relies on the check above that onSubmitBill is set; an empty
        // std::function would throw.
        callbacks.onSubmitBill();
        return true;
    });
}

QList<QVariantMap> SalesShortcutsHelper::getSalesShortcuts(bool withSubmit)
{
    QList<QVariantMap> list = ScreenShortcutsHelper::bindingList(kModule);
    // The fallback is listed only once ShortcutManager is initialized, although the handler does
    // not ask for that. With three bindings and none for Submit, the list has four entries and
    // Shift+Enter comes last.
    if (withSubmit && ShortcutManager::isInitialized() && !templateBindsSubmit())
        list.append(QVariantMap{{QStringLiteral("keys"), kSubmitFallbackKeys},
                                {QStringLiteral("description"), kSubmitDescription}});
    return list;
}

QString SalesShortcutsHelper::tooltipMessage(bool withSubmit)
{
    // Built from the same list as getSalesShortcuts, so the tooltip includes the fallback under
    // the same conditions.
    return KeyboardShortcutsDialog::tooltipMessage(getSalesShortcuts(withSubmit));
}

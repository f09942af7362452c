#pragma once

#include "shortcuts/models/key_events.h"

#include <QList>
#include <QVariantMap>
#include <functional>

class QKeyEvent;

// What the billing (or compact-sales) screen does for each of its keys. An
// unset callback does nothing, but its key still counts as handled.
struct SalesShortcutCallbacks {
    std::function<void()> onNewTab;
    std::function<void()> onCloseTab;
    std::function<void()> onSaveDraft;
    std::function<void()> onPrintBill;
    std::function<void()> onToggleCustomer;
    std::function<void()> onRefreshScreen;
    std::function<void()> onDeleteRow;
    std::function<void()> onCustomerPayment;
    std::function<void()> onReturnRow;
    std::function<void()> onNextTab;
    std::function<void()> onPreviousTab;
    std::function<void()> onMoveToFirstRow;
    // The grid's Submit; a screen without one leaves it unset and its key free.
    std::function<void()> onSubmitBill;
    // The tab number 0 to 9 as the key names it.
    std::function<void(int tab)> onOpenTab;
};

// The "sales" module's keys of the billing screens.
class SalesShortcutsHelper {
public:
    SalesShortcutsHelper() = delete;

    // The named actions first, then the template's tab bindings, then
    // Control with a main-row digit, which works without any template.
    static KeyEventResult handleSalesShortcuts(const QKeyEvent *event, const SalesShortcutCallbacks &callbacks);

    // Submitting the bill: the template's "submit_bill" binding, else Shift+Enter.
    static const QString kSubmitAction;
    static const QString kSubmitFallbackKeys;
    static const QString kSubmitDescription;

    // {"keys", "description"} of each "sales" binding in template order; with
    // Submit (the billing screen), then its key when the template binds none.
    static QList<QVariantMap> getSalesShortcuts(bool withSubmit = false);

    // The keyboard icon's tooltip: one line per binding, or "No shortcuts configured".
    static QString tooltipMessage(bool withSubmit = false);
};

/*
 * Opens a customer page tab by key, trying the template's bindings before the fixed Control keys.
 */
#include "shortcuts/helpers/customer_shortcuts_helper.h"

#include "shortcuts/helpers/screen_shortcuts_helper.h"

namespace {
const QString kPrefix = QStringLiteral("CUSTOMER_SHORTCUTS: ");
} // namespace

KeyEventResult CustomerShortcutsHelper::handleCustomerShortcuts(const QKeyEvent *event,
                                                                const std::function<void(int tab)> &onOpenTab)
{
    return ScreenShortcutsHelper::guarded(event, kPrefix, [&] {
        // The second call runs only when the first returns false, so a key the template already
        // handled does not open another tab.
        return ScreenShortcutsHelper::runTabBindings(event, QStringLiteral("customer"), kPrefix, 1, 5, onOpenTab)
               || ScreenShortcutsHelper::runFixedTabKeys(event, kPrefix, 1, 5, onOpenTab);
    });
}

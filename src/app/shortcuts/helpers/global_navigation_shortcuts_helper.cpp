/*
 * Runs the application-wide shortcuts from one static table that pairs each action with a log
 * line, an access rule and an effect. A key event is dropped unless a user is signed in, then
 * tested against the table in order. The first match decides the outcome: it is either refused by
 * its side icon or logged and run. Exceptions derived from std::exception are logged and leave the
 * key ignored.
 */
#include "shortcuts/helpers/global_navigation_shortcuts_helper.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/navigation/views_transition_controller.h"
#include "core/session/session_providers.h"
#include "core/session/session_utils.h"
#include "core/state/shared_states.h"
#include "shortcuts/controllers/dynamic_keyboard_controller.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "shortcuts/services/global_search_focus_service.h"
#include "widgets/frame/side_icons.h"

#include <QKeyEvent>
#include <QWidget>
#include <exception>
#include <functional>

namespace {
const QString kModule = QStringLiteral("global_navigation");

// One row of the table: the action name is looked up in the template under kModule, and the effect
// receives the context given to the handler.
struct GlobalAction {
    QString action;
    QString logLine;
    // The side navigation entry whose icon rule decides access; empty: always allowed.
    QString sideIcon;
    std::function<void(QWidget *context)> effect;
};

std::function<void(QWidget *)> switchTo(const QString &screen)
{
    // The screen name is captured by value because the function is stored in the static table and
    // outlives this call's parameter.
    return [screen](QWidget *context) { ViewsTransitionController::switchScreen(screen, context); };
}

// A new, empty purchase invoice in place of the current page, not the purchase home.
void openNewPurchaseInvoice(QWidget *)
{
    Navigator *navigator = GlobalKeyService::navigator();
    // Without a navigator nothing opens, yet the key still counts as handled because the effect
    // returns normally.
    if (!navigator)
        return;
    const QVariantList arguments{QString()};
    QWidget *page = ScreenFactory::create(QStringLiteral("PurchaseInvoiceMainView"), arguments);
    // The page carries the same arguments it was created with, and they are set before the
    // navigator receives it.
    page->setProperty("routeArguments", arguments);
    navigator->replaceCurrent(page);
}

void toggleSettings(QWidget *)
{
    SettingProvider *settings = SharedStates::get<SettingProvider>();
    // Passes the opposite of the current flag, so one key both opens and closes the settings page.
    settings->updateLoading(!settings->showSettingsPage);
}

const QList<GlobalAction> &actions()
{
    // The order matters when a template gives two actions the same keys: if open_sales and
    // open_reports share a combination, only open_sales is considered, as it stands first. The
    // side icon names must equal a screenName in SideIcons::navigationIcons(), or the action is
    // refused. For open_purchase that name differs from the page it opens.
    static const QList<GlobalAction> table{
        {QStringLiteral("open_sales"), QStringLiteral("Open Sales shortcut triggered"), QStringLiteral("Sell"),
         switchTo(QStringLiteral("Sell"))},
        {QStringLiteral("open_inventory"), QStringLiteral("Open Inventory shortcut triggered"),
         QStringLiteral("Inventory"), switchTo(QStringLiteral("Inventory"))},
        {QStringLiteral("open_purchase"), QStringLiteral("Open Purchase shortcut triggered"), QStringLiteral("Purchase"),
         &openNewPurchaseInvoice},
        {QStringLiteral("open_customer"), QStringLiteral("Open Customer shortcut triggered"), QStringLiteral("Customer"),
         switchTo(QStringLiteral("Customer"))},
        {QStringLiteral("open_reports"), QStringLiteral("Open Reports shortcut triggered"), QStringLiteral("Reports"),
         switchTo(QStringLiteral("Reports"))},
        {QStringLiteral("open_sku"), QStringLiteral("Open SKU shortcut triggered"), QStringLiteral("Sku"),
         switchTo(QStringLiteral("Sku"))},
        {QStringLiteral("open_accounts"), QStringLiteral("Open Accounts shortcut triggered"),
         QStringLiteral("Accounting"), switchTo(QStringLiteral("Accounting"))},
        {QStringLiteral("open_setup"), QStringLiteral("Open Setup shortcut triggered"), QStringLiteral("Setup"),
         switchTo(QStringLiteral("Setup"))},
        {QStringLiteral("open_performance_board"), QStringLiteral("Open Performance Board shortcut triggered"),
         QStringLiteral("Performance"), switchTo(QStringLiteral("Performance"))},
        {QStringLiteral("focus_search_bar"), QStringLiteral("Focus Search Bar (F2) shortcut triggered"), QString(),
         [](QWidget *) { GlobalSearchFocusService::focusOnSearchBar(); }},
        {QStringLiteral("focus_grid"), QStringLiteral("Focus Grid shortcut triggered"), QString(),
         [](QWidget *context) { GlobalGridFocusService::focusOnGrid(context); }},
        {QStringLiteral("toggle_settings"), QStringLiteral("Toggle Settings shortcut triggered"), QString(),
         &toggleSettings},
    };
    return table;
}

// The side navigation's own rule for the entry's icon.
bool sideIconShown(const QString &screenName)
{
    for (const NavigationIconData &entry : SideIcons::navigationIcons())
        if (entry.screenName == screenName)
            return SideIcons::isShown(entry);
    // A name without an entry counts as hidden, so a mistyped sideIcon in the table disables its
    // action.
    return false;
}
} // namespace

KeyEventResult GlobalNavigationShortcutsHelper::handleGlobalNavigationShortcuts(const QKeyEvent *event,
                                                                                QWidget *context)
{
    if (!isKeyDownOrRepeat(event))
        return KeyEventResult::ignored;
    // The template outlives logout: without a signed-in user no key navigates.
    if (!SessionUtils::isSignedIn())
        return KeyEventResult::ignored;
    try {
        for (const GlobalAction &entry : actions()) {
            if (!DynamicKeyboardController::isShortcutPressed(event, kModule, entry.action))
                continue;
            // Returns instead of trying later rows: a refused action keeps its combination, and
            // another action bound to the same keys does not run in its place. The key stays
            // ignored, so it is not consumed here.
            if (!entry.sideIcon.isEmpty() && !sideIconShown(entry.sideIcon))
                return KeyEventResult::ignored;
            // Logged before the effect, so the line is there even when the effect throws.
            Logger::writeLog(QStringLiteral("GLOBAL_NAVIGATION: ") + entry.logLine);
            entry.effect(context);
            return KeyEventResult::handled;
        }
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("GLOBAL_NAVIGATION: Error handling shortcuts: ") + QString::fromUtf8(error.what()));
    }
    // Reached when no row matches and also after a caught exception, even if the effect had
    // already done part of its work.
    return KeyEventResult::ignored;
}

/*
 * Holds small interface states that notify their watchers after a change, plus two stateless
 * helpers for role checks and masking amounts.
 */
#include "core/session/session_providers.h"

#include "core/session/store_details.h"

void SettingProvider::updateLoading(bool value)
{
    showSettingsPage = value;
    notifyListeners();
}

void CollapseProvider::setCollapse(bool value, bool isSetupConfig)
{
    // The toggle is hidden only for (true, false): collapsed outside set-up configuration.
    const bool toggle = !(value && !isSetupConfig);
    // Every billing screen sets its preference on opening; most times nothing changes.
    if (isCollapsed == value && showCollapseToggle == toggle)
        return;
    isCollapsed = value;
    showCollapseToggle = toggle;
    notifyListeners();
}

void CollapseProvider::toggleCollapse()
{
    isCollapsed = !isCollapsed;
    // Opening brings the toggle back; collapsing leaves its visibility as it was.
    if (!isCollapsed)
        showCollapseToggle = true;
    notifyListeners();
}

void CollapseProvider::openSidebar()
{
    isCollapsed = false;
    showCollapseToggle = true;
    notifyListeners();
}

bool UIComponentEntitlementController::getUIControlForRole(const QString &key)
{
    const auto it = StoreDetails::uiComponentRoleControl.constFind(key);
    if (it == StoreDetails::uiComponentRoleControl.cend())
        return false;
    // Fails closed: an unknown key, the text "1" or the boolean true all give false.
    return it->isDouble() && it->toDouble() == 1.0;
}

QString UIComponentEntitlementController::maskNumberwithOneDigitshow(const QString &amount)
{
    const qsizetype dot = amount.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? amount : amount.left(dot);
    const QString rest = dot < 0 ? QString() : amount.mid(dot);
    if (whole.isEmpty())
        return amount; // nothing before the point to mask
    // "123" becomes "XX3"; a single digit, as in "7.25", stays readable.
    return QString(whole.size() - 1, QLatin1Char('X')) + whole.right(1) + rest;
}

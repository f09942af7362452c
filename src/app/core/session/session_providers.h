#pragma once

#include "core/change_notifier.h"

#include <QString>

// Notified at sign-in and logout, so views that watch it rebuild.
class SessionProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};

// Notified by the sales model when the current bill tab changes.
class SalesProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};

// Whether the settings page is shown over the current screen.
class SettingProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
    bool showSettingsPage = false;
    void updateLoading(bool value);
};

// Side panel of the page scaffold.
class CollapseProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
    bool isCollapsed = false;
    bool showCollapseToggle = true;
    void setCollapse(bool value, bool isSetupConfig = false);
    void toggleCollapse();
    void openSidebar();
};

// Role checks against the control map sent at sign-in.
class UIComponentEntitlementController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
    // True only when the map holds the number 1 for the key.
    static bool getUIControlForRole(const QString &key);
    // "12345.50" -> "XXXX5.50": every digit of the whole part but the last masked.
    static QString maskNumberwithOneDigitshow(const QString &amount);
};

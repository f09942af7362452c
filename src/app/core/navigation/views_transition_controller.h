#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// Switching the working screens by name and choosing the first one after sign-in.
class ViewsTransitionController {
public:
    // The screen that "Sell" opens is chosen by sales (the compact or the main
    // billing screen for the current tab); sales registers it under this name.
    static constexpr const char *kSalesScreenRedirection = "salesScreenRedirection";

    // "Sell", "Delivery", "Inventory", "Purchase", "Customer", "Sku", "Performance",
    // "Reports", "Accounting", "Setup", "Promotions"; any other name does nothing.
    static void switchScreen(const QString &name, QWidget *context);
    static const QStringList &screenNames();
    // Builds the screen for a name without showing it; null for an unknown name.
    static QWidget *buildScreen(const QString &name);
    // The first working screen for the session and role map; null when none applies.
    static QWidget *screenToRedirect();
};

#pragma once

#include "widgets/dropdowns/dropdown_option.h"

#include <QList>
#include <QString>
#include <QWidget>

// Jumps between the three purchase screens: purchase invoice, purchase return
// and expiry return ("purchase_invoice", "purchase_return", "expiry_return").
class PurchaseNavigationHelper {
public:
    // The other two screens for one of the three keys; nothing for any other key.
    static QList<DropdownOption> getNavigationOptions(const QString &currentScreen);
    // Pushes the screen of the key on top of the current page; any other key does nothing.
    static void navigateToPage(QWidget *context, const QString &screenKey);
};

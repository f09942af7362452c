/*
 * Turns a screen key into the choices of a navigation dropdown and into a page pushed on the
 * navigator. The page goes to the navigator that holds the calling widget, and to the
 * application's one when there is none above it.
 */
#include "purchase/helpers/purchase_navigation_helper.h"

#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"

namespace {
// The options below copy these keys, so the keys must stay defined first: within one source file
// such constants are initialised in order of definition.
const QString kInvoice = QStringLiteral("purchase_invoice");
const QString kReturn = QStringLiteral("purchase_return");
const QString kExpiry = QStringLiteral("expiry_return");

const DropdownOption invoiceOption{kInvoice, QStringLiteral("Purchase Invoice")};
const DropdownOption returnOption{kReturn, QStringLiteral("Purchase Return")};
const DropdownOption expiryOption{kExpiry, QStringLiteral("Expiry Return")};

// The page stack the calling screen lives on; the application's one otherwise.
Navigator *navigatorFor(QWidget *context)
{
    // The search starts at the widget itself and stops at the nearest navigator, so nested ones
    // work; a null context goes straight to the fallback.
    for (QWidget *w = context; w; w = w->parentWidget())
        if (auto *nav = qobject_cast<Navigator *>(w))
            return nav;
    return GlobalKeyService::navigator();
}
} // namespace

QList<DropdownOption> PurchaseNavigationHelper::getNavigationOptions(const QString &currentScreen)
{
    if (currentScreen == kInvoice)
        return {returnOption, expiryOption};
    if (currentScreen == kReturn)
        return {invoiceOption, expiryOption};
    if (currentScreen == kExpiry)
        return {invoiceOption, returnOption};
    return {};
}

void PurchaseNavigationHelper::navigateToPage(QWidget *context, const QString &screenKey)
{
    QVariantList args;
    QString screen;
    if (screenKey == kInvoice) {
        screen = QStringLiteral("PurchaseInvoiceMainView");
        args = {QString()};
    } else if (screenKey == kReturn || screenKey == kExpiry) {
        screen = QStringLiteral("PurchaseReturnViewWrapper");
        // Both kinds of return share one view, and the flag is true for the expiry return.
        args = {screenKey == kExpiry};
    } else {
        return;
    }
    Navigator *navigator = navigatorFor(context);
    if (!navigator)
        return;
    navigator->push(ScreenFactory::create(screen, args));
}

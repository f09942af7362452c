/*
 * Maps module names and session state to screens. switchScreen() checks the name, lets
 * buildScreen() make the page through ScreenFactory and puts it in place of the navigator's
 * current page. screenToRedirect() picks a page from the entity, the store, the migration status
 * and, once that is "completed", the user's roles; it leaves showing the page to the caller. The
 * class names used here must match the registered ones, since an unregistered name yields a
 * pending page instead of an error.
 */
#include "core/navigation/views_transition_controller.h"

#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/session/app_context.h"
#include "core/session/session_context.h"
#include "core/session/session_providers.h"

#include <QVariantMap>

// switchScreen() accepts only these names, so a new module needs an entry here as well as a branch
// in buildScreen().
const QStringList &ViewsTransitionController::screenNames()
{
    static const QStringList names{QStringLiteral("Sell"),      QStringLiteral("Delivery"),    QStringLiteral("Inventory"),
                                   QStringLiteral("Purchase"),  QStringLiteral("Customer"),    QStringLiteral("Sku"),
                                   QStringLiteral("Performance"), QStringLiteral("Reports"),   QStringLiteral("Accounting"),
                                   QStringLiteral("Setup"),     QStringLiteral("Promotions")};
    return names;
}

QWidget *ViewsTransitionController::buildScreen(const QString &name)
{
    if (name == QLatin1String("Sell"))
        return ScreenFactory::create(QString::fromLatin1(kSalesScreenRedirection));
    if (name == QLatin1String("Delivery"))
        return ScreenFactory::create(QStringLiteral("ManageDeliveriesScreen"));
    if (name == QLatin1String("Inventory"))
        return ScreenFactory::create(QStringLiteral("InventoryHomeView"));
    if (name == QLatin1String("Purchase"))
        return ScreenFactory::create(QStringLiteral("PurchaseHomeView"));
    if (name == QLatin1String("Customer"))
        return ScreenFactory::create(QStringLiteral("ViewCustomer"), {QVariantMap()});
    if (name == QLatin1String("Sku"))
        return ScreenFactory::create(QStringLiteral("ManageSKU"));
    if (name == QLatin1String("Performance"))
        return ScreenFactory::create(QStringLiteral("DataTableGrid"));
    if (name == QLatin1String("Reports")) {
        // An index of -1 means no tab is chosen and opens the reports home; another index, 0
        // included, goes to the viewing screen as its argument.
        if (AppContext::reportsSelectedTabIndex != -1)
            return ScreenFactory::create(QStringLiteral("ReportsViewingScreen"), {AppContext::reportsSelectedTabIndex});
        return ScreenFactory::create(QStringLiteral("ReportsHomeScreen"));
    }
    if (name == QLatin1String("Accounting"))
        return ScreenFactory::create(QStringLiteral("ManageAccountsScreen"));
    if (name == QLatin1String("Setup"))
        return ScreenFactory::create(QStringLiteral("AdminDetailedScreen"), {false});
    if (name == QLatin1String("Promotions"))
        return ScreenFactory::create(QStringLiteral("PromotionsHomeScreen"));
    // Every name in screenNames() has a branch above, so only a name outside that list gets here.
    return nullptr;
}

void ViewsTransitionController::switchScreen(const QString &name, QWidget *context)
{
    Q_UNUSED(context)
    if (!screenNames().contains(name))
        return;
    // Checked before the page is built, because without a navigator nothing would take ownership
    // of it.
    Navigator *nav = GlobalKeyService::navigator();
    if (!nav)
        return;
    // The old page is removed, so switching modules does not deepen the stack and pop() cannot
    // return to the module just left.
    if (QWidget *screen = buildScreen(name))
        nav->replaceCurrent(screen);
}

QWidget *ViewsTransitionController::screenToRedirect()
{
    const QString &status = SessionContext::currentMigrationStatus;
    // Tested before any status: without both an entity and a store, the migration status has no
    // say in the choice.
    if (SessionContext::currentEntityID.isEmpty() || SessionContext::currentStoreID.isEmpty())
        return ScreenFactory::create(QStringLiteral("QuickOnboardingScreen"));
    // A terminal not registered yet is registered first: billing needs its ID.
    if (status == QLatin1String("posSetup"))
        return ScreenFactory::create(QStringLiteral("POSSetup"), {0, false});
    // The upload screen serves two stages, told apart by its argument: false for the first upload,
    // true for the final one.
    if (status == QLatin1String("firstInventoryUpload"))
        return ScreenFactory::create(QStringLiteral("MigrationInventoryUploadScreen"), {false});
    if (status == QLatin1String("migrationNewStoreOption"))
        return ScreenFactory::create(QStringLiteral("MigrationOptionScreen"));
    // Both mapping stages open the screen with false; only the review stage below passes true.
    if (status == QLatin1String("firstSkuMapping") || status == QLatin1String("finalSkuMapping"))
        return ScreenFactory::create(QStringLiteral("MigrationSKUMappingScreen"), {false});
    if (status == QLatin1String("skuReviewMapping"))
        return ScreenFactory::create(QStringLiteral("MigrationSKUMappingScreen"), {true});
    if (status == QLatin1String("finalInventoryUpload"))
        return ScreenFactory::create(QStringLiteral("MigrationInventoryUploadScreen"), {true});
    if (status == QLatin1String("priceMapping"))
        return ScreenFactory::create(QStringLiteral("MigrationPriceDistributionScreen"));
    if (status == QLatin1String("supplierMapping"))
        return ScreenFactory::create(QStringLiteral("MigrationSupplierUploadScreen"));
    if (status == QLatin1String("migrationDoneForSupportingUser"))
        return ScreenFactory::create(
            QStringLiteral("PhoneNumberScreen"),
            {true, QStringLiteral("Thank you for your assitance. You are done with the migration for this store. "
                                  "Kindly proceed with the new store.")});
    if (status == QLatin1String("waitingScreen"))
        return ScreenFactory::create(QStringLiteral("MigrationHeadWaitingScreen"));
    if (status == QLatin1String("completed")) {
        // The order of these checks is the priority: a user with both purchase and setup lands on
        // the purchase screen, and one who also has sales lands on billing.
        if (UIComponentEntitlementController::getUIControlForRole(QStringLiteral("sales")))
            return buildScreen(QStringLiteral("Sell"));
        if (UIComponentEntitlementController::getUIControlForRole(QStringLiteral("purchase")))
            return ScreenFactory::create(QStringLiteral("PurchaseHomeView"));
        if (UIComponentEntitlementController::getUIControlForRole(QStringLiteral("setup")))
            return ScreenFactory::create(QStringLiteral("AdminDetailedScreen"), {false});
        // With none of the three roles the purchase screen is the fallback, so a completed
        // migration yields a page for every user.
        return ScreenFactory::create(QStringLiteral("PurchaseHomeView"));
    }
    // An empty or unlisted status ends here, so the caller must be ready for null.
    return nullptr;
}

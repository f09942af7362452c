#include "root/app_wiring.h"

#include "core/controllers/top_bar_controller.h"
#include "core/models/shortcut_catalogue.h"
#include "core/navigation/module_pending_screen.h"
#include "core/navigation/screen_factory.h"
#include "core/navigation/search_focus_hooks.h"
#include "core/session/session_utils.h"
#include "core/state/shared_states.h"
#include "core/utils/reusable_methods.h"
#include "inventory/add/controllers/add_inventory_dialog_runner.h"
#include "inventory/home/views/inventory_home_view.h"
#include "inventory/services/inventory_services.h"
#include "migration/services/migration_services.h"
#include "printing/controllers/print_preview_controller.h"
#include "purchase/controllers/purchase_dialog_runner.h"
#include "purchase/services/purchase_mapping_service.h"
#include "purchase/services/purchase_services.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/extra_online_discount.h"
#include "sales/services/doctor_services.h"
#include "sales/services/sales_services.h"
#include "sales/view/sales_history_view.h"
#include "setup/controllers/setup_module_provider.h"
#include "setup/models/admin_data.h"
#include "shortcuts/services/global_search_focus_service.h"
#include "shortcuts/services/shortcut_manager.h"
#include "sku/services/sku_services.h"
#include "sku/services/sku_upload_services.h"
#include "transfer/controllers/transfer_inventory_provider.h"
#include "startup/controllers/pos_setup_view_controller.h"
#include "startup/controllers/splash_screen_controller.h"
#include "startup/services/login_services.h"
#include "startup/services/startup_content_services.h"
#include "widgets/dialogs/manage_doctor.h"
#include "widgets/dialogs/negative_inventory_adjust_dialog.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/frame/side_icons.h"
#include "widgets/frame/top_bar_notifications_dialog.h"
#include "widgets/search/create_new_sku_dialog.h"
#include "widgets/focus_frame.h"
#include "widgets/window_focus_return.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <optional>
#include <stdexcept>

namespace {
struct PendingModule {
    QString frameName; // the frame's menu name
    QString iconName;  // the side icon that leads to it, or the module's own name
};

// The name a clerk knows the module by: its side icon's.
QString moduleLabel(const QString &iconName)
{
    for (const NavigationIconData &entry : SideIcons::navigationIcons())
        if (entry.screenName == iconName)
            return entry.label;
    return iconName;
}

// A module not in this build opens inside the frame under its own menu name,
// so the side icons still lead from one module to the next.
QWidget *pendingModulePage(const QString &screenClass, const QVariantList &args)
{
    static const QHash<QString, PendingModule> modules{
        {QStringLiteral("ManageDeliveriesScreen"), {QStringLiteral("Delivery"), QStringLiteral("Delivery")}},
        {QStringLiteral("ViewCustomer"), {QStringLiteral("Chat"), QStringLiteral("Customer")}},
        {QStringLiteral("DataTableGrid"), {QStringLiteral("Performance"), QStringLiteral("Performance")}},
        {QStringLiteral("ReportsHomeScreen"), {QStringLiteral("reports"), QStringLiteral("Reports")}},
        {QStringLiteral("ReportsViewingScreen"), {QStringLiteral("reports"), QStringLiteral("Reports")}},
        {QStringLiteral("ManageAccountsScreen"), {QStringLiteral("Accounting"), QStringLiteral("Accounting")}},
        {QStringLiteral("AdminDetailedScreen"), {QStringLiteral("setup"), QStringLiteral("Setup")}},
        {QStringLiteral("SalesView"), {QStringLiteral("Sell"), QStringLiteral("Sell")}},
        {QStringLiteral("SmallSalesView"), {QStringLiteral("Sell"), QStringLiteral("Sell")}},
        // The purchase home opens this.
        {QStringLiteral("PurchaseReturnViewWrapper"), {QStringLiteral("Purchase"), QStringLiteral("Purchase Return")}},
    };
    QWidget *page = nullptr;
    if (screenClass == QLatin1String("PromotionsHomeScreen")) {
        page = new CommonStructureViewNew(
            new ModulePendingScreen(screenClass, moduleLabel(QStringLiteral("Promotions"))), {}, {},
            QStringLiteral("Manage Promotions"), false);
    } else if (screenClass == QLatin1String("GlobalSearchViewWrapper")) {
        // The search page keeps the frame of the screen it was opened from, so
        // its back button leads back there.
        CommonStructureView::Options options;
        options.showSideWidget = false;
        page = new CommonStructureView(new ModulePendingScreen(screenClass, QStringLiteral("Search")), {},
                                       {}, args.value(1).toString(), false, options);
    } else if (const auto it = modules.constFind(screenClass); it != modules.cend()) {
        CommonStructureView::Options options;
        options.showSideWidget = false;
        page = new CommonStructureView(new ModulePendingScreen(screenClass, moduleLabel(it->iconName)),
                                       {}, {}, it->frameName, false, options);
    } else {
        return nullptr; // start-up and migration steps keep the plain page
    }
    page->setObjectName(screenClass);
    page->setProperty("screenClass", screenClass);
    return page;
}
} // namespace

void wireSubsystems()
{
    // A closed dialog hands the keys back to its window, window manager or not,
    // and the control that has them shows it.
    WindowFocusReturn::install();
    FocusFrame::install();
    ScreenFactory::setPendingPageBuilder(&pendingModulePage);
    SessionUtils::setLogoutService(&LoginServices::logoutService);
    ReusableMethods::setStoreDetailsService(&LoginServices::getStoreDetailsService);
    TopBarController::setNotificationService(&SalesServices::getNotificationHalvestraOrderService);
    ManageDoctor::setSaveService(&DoctorServices::saveDoctor);
    MainSalesControllers::startupSteps.loadStoreLogo = &StartupContentServices::getBrivanaStoreBillLogoService;
    // The history views show their spinner while the start-up load runs.
    MainSalesControllers::startupSteps.loadSalesHistory = &SalesHistoryView::loadToday;
    // The splash reads the extra online discount for sales, before any sign-in.
    SplashScreenController::setExtraDiscountStep(
        {&ExtraOnlineDiscount::fetch,
         [](double value, QJsonObject valueMap) { SharedStates::get<ExtraOnlineDiscount>()->keep(value, std::move(valueMap)); }});
    // The print preview's share sends the bill's message through sales.
    PrintPreviewController::setMessageSender([](QWidget *screen, QString phoneNumber, BillMessageFigures bill,
                                                QString message) -> QCoro::Task<void> {
        const QPointer<MainSalesControllers> sales(SharedStates::get<MainSalesControllers>());
        if (sales)
            co_await sales->sendWhatsappMessageController(screen, phoneNumber, bill, message);
    });
    // The terminal form renames a terminal of store administration's list.
    POSSetupViewController::setTerminalAdministration(
        {[](int index) -> std::optional<TerminalAdministration::Terminal> {
             const std::optional<PosAdminData> pos = AdminData::posAt(index);
             if (!pos)
                 return std::nullopt;
             return TerminalAdministration::Terminal{pos->posID, pos->posName};
         },
         [](QString posID, QString posName, QWidget *context) {
             return SharedStates::get<SetupModuleProvider>()->renameTerminal(std::move(posID), std::move(posName),
                                                                             context);
         }});
    NewSkuServices::setUploadOrRequestNewSku(&uploadOrRequestNewSku);
    // The bulk upload finishes a store's data migration through these.
    SkuUploadServices::setInsertFinalInventory(&insertFinalInventoryService);
    SkuUploadServices::setUpdateMigrationStatus(&updateMigrationStatusSqlite);
    // The inventory reaches purchase, which stands above it, through these.
    InventoryServices::setPurchaseHooks({&getSupplierByIDService, &updatePurchaseListUI, &getSuppliersService,
                                         &getPurchaseMappingService, &getExcelIndex, &selectedSupplierID});
    // The inventory home asks stock transfer, which stands above it, for its stores.
    InventoryHome::InventoryHomeView::setHooks({[](QWidget *context) {
        return SharedStates::get<TransferInventoryProvider>()->fetchStores(context);
    }});
    SearchFocusHooks::install({&GlobalSearchFocusService::setSearchFocusNode, &GlobalSearchFocusService::clear,
                               [] { return GlobalSearchFocusService::focusBypassActive; }});
    // The purchase invoice waits on its dialogs through these.
    PurchaseDialogRunner::set(
        {[](QWidget *context, QString title, QString message) {
             return WarningDialog::show(context, std::move(title), std::move(message));
         },
         [](QWidget *context, double width,
            PurchaseDialogRunner::UpdateAction onUpdate) -> QCoro::Task<std::optional<bool>> {
             NegativeInventoryAdjustDialog::UpdateAction action =
                 [onUpdate](QPointer<NegativeInventoryAdjustDialog> dialog) -> QCoro::Task<void> {
                 const bool result = co_await onUpdate(dialog.data());
                 if (dialog)
                     dialog->closeWith(result);
             };
             const std::optional<QVariant> closed =
                 co_await NegativeInventoryAdjustDialog::show(context, width, std::move(action));
             if (!closed)
                 co_return std::nullopt;
             co_return closed->toBool();
         }});
    AddInventoryDialogRunner::set(
        {[](QWidget *context, double width,
            AddInventoryDialogRunner::UpdateAction onUpdate) -> QCoro::Task<std::optional<bool>> {
             // A failed upload is raised, so the dialog stays open with what was typed.
             NegativeInventoryAdjustDialog::UpdateAction action =
                 [onUpdate](QPointer<NegativeInventoryAdjustDialog> dialog) -> QCoro::Task<void> {
                 if (!co_await onUpdate(dialog.data()))
                     throw std::runtime_error("the inventory was not uploaded");
                 if (dialog)
                     dialog->closeWith(true);
             };
             const std::optional<QVariant> closed =
                 co_await NegativeInventoryAdjustDialog::show(context, width, std::move(action));
             if (!closed)
                 co_return std::nullopt;
             co_return closed->toBool();
         },
         [](QWidget *context, QString productName) { return creatNewSkuDialog(context, std::move(productName)); }});
    TopBarNotificationsDialog::setDraftStatusService(&changePurchaseDraftStatus);
    TopBarNotificationsDialog::setNotificationService(&SalesServices::getNotificationHalvestraOrderService);
    ShortcutCatalogue::setLookups(&ShortcutManager::getAvailableModules, [](const QString &module) {
        QList<ShortcutListEntry> entries;
        for (const ShortcutConfig &config : ShortcutManager::getShortcutsForModule(module))
            entries.append({config.description, config.keyCombination});
        return entries;
    });
}

#include "root/app_wiring.h"

#include "core/controllers/top_bar_controller.h"
#include "core/models/shortcut_catalogue.h"
#include "core/session/session_utils.h"
#include "core/utils/reusable_methods.h"
#include "sales/services/doctor_services.h"
#include "sales/services/sales_services.h"
#include "shortcuts/services/shortcut_manager.h"
#include "sku/services/sku_services.h"
#include "startup/services/login_services.h"
#include "widgets/dialogs/manage_doctor.h"
#include "widgets/search/create_new_sku_dialog.h"

void wireSubsystems()
{
    SessionUtils::setLogoutService(&LoginServices::logoutService);
    ReusableMethods::setStoreDetailsService(&LoginServices::getStoreDetailsService);
    TopBarController::setNotificationService(&SalesServices::getNotificationHalvestraOrderService);
    ManageDoctor::setSaveService(&DoctorServices::saveDoctor);
    NewSkuServices::setUploadOrRequestNewSku(&uploadOrRequestNewSku);
    ShortcutCatalogue::setLookups(&ShortcutManager::getAvailableModules, [](const QString &module) {
        QList<ShortcutListEntry> entries;
        for (const ShortcutConfig &config : ShortcutManager::getShortcutsForModule(module))
            entries.append({config.description, config.keyCombination});
        return entries;
    });
}

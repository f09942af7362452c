#include "root/app_wiring.h"

#include "core/controllers/top_bar_controller.h"
#include "core/navigation/search_focus_hooks.h"
#include "core/session/session_utils.h"
#include "core/utils/reusable_methods.h"
#include "purchase/services/purchase_services.h"
#include "sales/services/doctor_services.h"
#include "sales/services/sales_services.h"
#include "shortcuts/services/global_search_focus_service.h"
#include "sku/services/sku_services.h"
#include "startup/services/login_services.h"
#include "widgets/dialogs/manage_doctor.h"
#include "widgets/frame/top_bar_notifications_dialog.h"
#include "widgets/search/create_new_sku_dialog.h"

void wireSubsystems()
{
    SessionUtils::setLogoutService(&LoginServices::logoutService);
    ReusableMethods::setStoreDetailsService(&LoginServices::getStoreDetailsService);
    TopBarController::setNotificationService(&SalesServices::getNotificationHalvestraOrderService);
    ManageDoctor::setSaveService(&DoctorServices::saveDoctor);
    NewSkuServices::setUploadOrRequestNewSku(&uploadOrRequestNewSku);
    SearchFocusHooks::install({&GlobalSearchFocusService::setSearchFocusNode, &GlobalSearchFocusService::clear,
                               [] { return GlobalSearchFocusService::focusBypassActive; }});
    TopBarNotificationsDialog::setDraftStatusService(&changePurchaseDraftStatus);
    TopBarNotificationsDialog::setNotificationService(&SalesServices::getNotificationHalvestraOrderService);
}

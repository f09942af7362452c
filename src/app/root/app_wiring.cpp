#include "root/app_wiring.h"

#include "core/session/session_utils.h"
#include "core/utils/reusable_methods.h"
#include "startup/services/login_services.h"

void wireSubsystems()
{
    SessionUtils::setLogoutService(&LoginServices::logoutService);
    ReusableMethods::setStoreDetailsService(&LoginServices::getStoreDetailsService);
}

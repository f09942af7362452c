#include "widgets/network_state.h"

#include "core/logging/logger.h"
#include "core/platform/platform_services.h"

QCoro::Task<bool> stateOfNetwork()
{
    Logger::writeLog(QStringLiteral("checking the state of network"));
    const ConnectivityService *service = PlatformServices::connectivity();
    if (!service || !service->isOnline())
        co_return false;
    // The service reports only up or down, not the kind of connection.
    Logger::writeLog(QStringLiteral("I am connected to a network."));
    co_return true;
}

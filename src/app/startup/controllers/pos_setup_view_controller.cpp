#include "startup/controllers/pos_setup_view_controller.h"

#include "core/platform/device_facts.h"

QCoro::Task<void> POSSetupViewController::initPlatformState()
{
    model.deviceMap = DeviceFacts::read();
    model.os = model.deviceMap.value(QStringLiteral("productName")).toString();
    model.osBuild = model.deviceMap.value(QStringLiteral("buildNumber")).toString();
    const QString id = model.deviceMap.value(QStringLiteral("deviceId")).toString();
    model.deviceID = id.size() >= 2 ? id.mid(1, id.size() - 2) : QString();
    model.deviceName = model.deviceMap.value(QStringLiteral("userName")).toString() + QLatin1Char('-')
                       + model.deviceMap.value(QStringLiteral("computerName")).toString();
    notifyListeners();
    co_return;
}

#pragma once

#include <QVariantMap>

// The machine's operating-system facts a point-of-sale terminal is
// registered with, under fixed keys ("numberOfCores", "computerName",
// "systemMemoryInMegabytes", "userName", "majorVersion", "minorVersion",
// "buildNumber", ..., "productName", "registeredOwner", "deviceId").
// A platform without a fact leaves its key empty.
class DeviceFacts {
public:
    DeviceFacts() = delete;

    static QVariantMap read();
};

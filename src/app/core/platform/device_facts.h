#pragma once

#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <stdexcept>

// The operating system cannot tell its facts (its version call failed).
class DeviceFactsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The machine's operating-system facts a point-of-sale terminal is
// registered with, under fixed keys ("numberOfCores", "computerName",
// "systemMemoryInMegabytes", "userName", "majorVersion", "minorVersion",
// "buildNumber", ..., "productName", "registeredOwner", "deviceId").
// A platform without a fact leaves its key empty.
class DeviceFacts {
public:
    DeviceFacts() = delete;

    // Reads the facts; may throw DeviceFactsError.
    using Reader = std::function<QVariantMap()>;

    static const QStringList &keys();
    static QString errorKey();     // "Error:"
    static QString errorMessage(); // "Failed to get platform version."

    // Every key, as the reader gives it or empty; when the reader fails, the single
    // entry errorKey() -> errorMessage().
    static QVariantMap read(const Reader &reader);
    // The same over the platform's reader (or the one a test installed).
    static QVariantMap read();
    // The platform's own reader: Windows' registry and system calls, elsewhere what
    // Qt and POSIX know.
    static QVariantMap readPlatform();
    // Null puts the platform's reader back.
    static void setReaderForTesting(Reader reader);
};

/*
 * Gives callers one map of machine facts with a fixed shape, whatever the platform could supply.
 * The overload without arguments picks a reader, an installed one before the platform's own, and
 * hands it to the other overload, which runs it and copies its result key by key. The installed
 * reader is shared static state, empty until one is set.
 */
#include "core/platform/device_facts.h"

#include "core/logging/logger.h"

namespace {
DeviceFacts::Reader &installedReader()
{
    static DeviceFacts::Reader reader;
    return reader;
}
} // namespace

const QStringList &DeviceFacts::keys()
{
    static const QStringList list{
        QStringLiteral("numberOfCores"),   QStringLiteral("computerName"),   QStringLiteral("systemMemoryInMegabytes"),
        QStringLiteral("userName"),        QStringLiteral("majorVersion"),   QStringLiteral("minorVersion"),
        QStringLiteral("buildNumber"),     QStringLiteral("platformId"),     QStringLiteral("csdVersion"),
        QStringLiteral("servicePackMajor"), QStringLiteral("servicePackMinor"), QStringLiteral("suitMask"),
        QStringLiteral("productType"),     QStringLiteral("reserved"),       QStringLiteral("buildLab"),
        QStringLiteral("buildLabEx"),      QStringLiteral("digitalProductId"), QStringLiteral("displayVersion"),
        QStringLiteral("editionId"),       QStringLiteral("installDate"),    QStringLiteral("productId"),
        QStringLiteral("productName"),     QStringLiteral("registeredOwner"), QStringLiteral("releaseId"),
        QStringLiteral("deviceId")};
    return list;
}

QString DeviceFacts::errorKey()
{
    return QStringLiteral("Error:");
}

QString DeviceFacts::errorMessage()
{
    return QStringLiteral("Failed to get platform version.");
}

QVariantMap DeviceFacts::read(const Reader &reader)
{
    QVariantMap raw;
    try {
        // The reader must not be empty: only DeviceFactsError is caught, so std::bad_function_call
        // or another exception reaches the caller.
        raw = reader();
    } catch (const DeviceFactsError &e) {
        Logger::writeLog(QStringLiteral("Device facts: ") + QString::fromUtf8(e.what()));
        return {{errorKey(), errorMessage()}};
    }
    QVariantMap facts;
    // Walking the fixed list drops entries under other keys and fills absent ones with an empty
    // string.
    for (const QString &key : keys())
        facts.insert(key, raw.value(key, QString()));
    return facts;
}

QVariantMap DeviceFacts::read()
{
    const Reader reader = installedReader();
    return read(reader ? reader : Reader(&DeviceFacts::readPlatform));
}

void DeviceFacts::setReaderForTesting(Reader reader)
{
    installedReader() = std::move(reader);
}

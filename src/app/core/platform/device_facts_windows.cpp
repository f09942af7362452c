/*
 * Collects the facts on Windows from system calls and two registry keys, and compiles to nothing
 * elsewhere. The version is fetched first because its failure is the one that throws, before
 * anything has been gathered. Later failures are milder: a name becomes an empty string, the
 * memory size is left out, and an absent value under CurrentVersion goes in as an invalid
 * QVariant, which reads as empty text.
 */
#include <QtGlobal>
#ifdef Q_OS_WIN

#include "core/platform/device_facts.h"

#include <QSettings>
#include <QSysInfo>

#include <windows.h>

namespace {
using RtlGetVersionFunction = LONG(WINAPI *)(OSVERSIONINFOEXW *);

QString computerName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    // On success size holds the length without the terminating null, so it is the string length as
    // it stands.
    return GetComputerNameW(name, &size) ? QString::fromWCharArray(name, int(size)) : QString();
}

QString userName()
{
    wchar_t name[256 + 1] = {};
    DWORD size = 256 + 1;
    // Unlike GetComputerNameW, this call counts the terminating null: for "anna" size is 5 and 4
    // characters are taken.
    return GetUserNameW(name, &size) && size > 0 ? QString::fromWCharArray(name, int(size - 1)) : QString();
}
} // namespace

QVariantMap DeviceFacts::readPlatform()
{
    OSVERSIONINFOEXW version{};
    // The call reads this size to tell the extended structure from the shorter one, so it must be
    // set first; otherwise the service pack numbers, suite mask and product type would not be
    // filled in.
    version.dwOSVersionInfoSize = sizeof(version);
    // RtlGetVersion reports the real version, whereas GetVersionEx answers according to the
    // application's manifest. It is looked up at run time, and a status of 0 means success.
    const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    if (!rtlGetVersion || rtlGetVersion(&version) != 0)
        throw DeviceFactsError("RtlGetVersion failed");

    QVariantMap facts;
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    facts.insert(QStringLiteral("numberOfCores"), int(system.dwNumberOfProcessors));
    facts.insert(QStringLiteral("computerName"), computerName());
    ULONGLONG kilobytes = 0;
    // The size is in kilobytes: 16777216 becomes 16384.
    if (GetPhysicallyInstalledSystemMemory(&kilobytes))
        facts.insert(QStringLiteral("systemMemoryInMegabytes"), qint64(kilobytes / 1024));
    facts.insert(QStringLiteral("userName"), userName());
    facts.insert(QStringLiteral("majorVersion"), int(version.dwMajorVersion));
    facts.insert(QStringLiteral("minorVersion"), int(version.dwMinorVersion));
    facts.insert(QStringLiteral("buildNumber"), int(version.dwBuildNumber));
    facts.insert(QStringLiteral("platformId"), int(version.dwPlatformId));
    facts.insert(QStringLiteral("csdVersion"), QString::fromWCharArray(version.szCSDVersion));
    facts.insert(QStringLiteral("servicePackMajor"), int(version.wServicePackMajor));
    facts.insert(QStringLiteral("servicePackMinor"), int(version.wServicePackMinor));
    facts.insert(QStringLiteral("suitMask"), int(version.wSuiteMask));
    facts.insert(QStringLiteral("productType"), int(version.wProductType));
    facts.insert(QStringLiteral("reserved"), int(version.wReserved));

    const QSettings current(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
                            QSettings::NativeFormat);
    const struct {
        const char *key;
        const char *value;
    } registry[] = {{"buildLab", "BuildLab"},         {"buildLabEx", "BuildLabEx"},
                    {"digitalProductId", "DigitalProductId"}, {"displayVersion", "DisplayVersion"},
                    {"editionId", "EditionID"},       {"installDate", "InstallDate"},
                    {"productId", "ProductID"},       {"productName", "ProductName"},
                    {"registeredOwner", "RegisteredOwner"}, {"releaseId", "ReleaseId"}};
    for (const auto &entry : registry) {
        const QVariant value = current.value(QLatin1String(entry.value));
        // DigitalProductId is binary; the others are text or numbers.
        facts.insert(QLatin1String(entry.key),
                     value.typeId() == QMetaType::QByteArray ? QVariant(value.toByteArray().toHex()) : value);
    }
    const QSettings sqm(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\SQMClient"), QSettings::NativeFormat);
    facts.insert(QStringLiteral("deviceId"), sqm.value(QStringLiteral("MachineId")).toString());
    return facts;
}

#endif

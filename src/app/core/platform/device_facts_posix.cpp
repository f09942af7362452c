/*
 * Collects the facts on systems other than Windows from uname, sysconf, the password database and
 * QSysInfo. On Windows it compiles to nothing, and another definition of readPlatform takes its
 * place. Only a failed uname aborts the read; other facts that cannot be had are left out or
 * stored empty, and DeviceFacts::read supplies the absent keys.
 */
#include <QtGlobal>
#ifndef Q_OS_WIN

#include "core/platform/device_facts.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {
// Physical memory in MiB; 0 when neither sysconf nor /proc/meminfo tells.
qint64 memoryInMegabytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // The cast comes before the multiplication so that a 32-bit long does not overflow: 4194304
    // pages of 4096 bytes are 17179869184 bytes, giving 16384.
    if (pages > 0 && pageSize > 0)
        return static_cast<qint64>(pages) * pageSize / (1024 * 1024);
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression total(QStringLiteral("^MemTotal:\\s+(\\d+)\\s+kB"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = total.match(QString::fromLatin1(meminfo.readAll()));
    // The kernel counts in kB, so 16384000 becomes 16000.
    return match.hasMatch() ? match.captured(1).toLongLong() / 1024 : 0;
}

QString userName()
{
    // getpwuid gives null for a user ID without an entry, as can happen in containers; USER is
    // then the fallback.
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}
} // namespace

QVariantMap DeviceFacts::readPlatform()
{
    utsname system{};
    if (uname(&system) != 0)
        throw DeviceFactsError("uname failed");
    QVariantMap facts;
    facts.insert(QStringLiteral("numberOfCores"), QThread::idealThreadCount());
    facts.insert(QStringLiteral("computerName"), QSysInfo::machineHostName());
    if (const qint64 memory = memoryInMegabytes(); memory > 0)
        facts.insert(QStringLiteral("systemMemoryInMegabytes"), memory);
    facts.insert(QStringLiteral("userName"), userName());
    // The distribution's version ("12", "22.04") in the Windows version's places.
    const QStringList version = QSysInfo::productVersion().split(QLatin1Char('.'));
    if (version.value(0) != QLatin1String("unknown"))
        facts.insert(QStringLiteral("majorVersion"), version.value(0));
    // value(1) is an empty string for a version without a dot, such as "12", while "22.04" gives
    // "04", kept as text with its zero.
    facts.insert(QStringLiteral("minorVersion"), version.value(1));
    facts.insert(QStringLiteral("buildNumber"), QString::fromLocal8Bit(system.release));
    facts.insert(QStringLiteral("buildLab"), QString::fromLocal8Bit(system.version));
    if (QSysInfo::productVersion() != QLatin1String("unknown"))
        facts.insert(QStringLiteral("displayVersion"), QSysInfo::productVersion());
    facts.insert(QStringLiteral("productName"), QSysInfo::prettyProductName());
    // Braced as Windows keeps its machine ID; the screen shows it without them.
    if (const QByteArray id = QSysInfo::machineUniqueId(); !id.isEmpty())
        facts.insert(QStringLiteral("deviceId"), QLatin1Char('{') + QString::fromLatin1(id) + QLatin1Char('}'));
    return facts;
}

#endif

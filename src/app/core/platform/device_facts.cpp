#include "core/platform/device_facts.h"

#include <QSysInfo>
#include <QThread>

QVariantMap DeviceFacts::read()
{
    // First form: the facts Qt knows everywhere.
    QVariantMap facts;
    facts.insert(QStringLiteral("numberOfCores"), QThread::idealThreadCount());
    facts.insert(QStringLiteral("computerName"), QSysInfo::machineHostName());
    facts.insert(QStringLiteral("productName"), QSysInfo::prettyProductName());
    facts.insert(QStringLiteral("buildNumber"), QSysInfo::kernelVersion());
    facts.insert(QStringLiteral("deviceId"), QStringLiteral("{") + QString::fromLatin1(QSysInfo::machineUniqueId())
                                                 + QStringLiteral("}"));
    return facts;
}

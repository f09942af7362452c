#include "core/platform/machine_identity.h"

#include <QFile>

QString MachineIdentity::machineUuid()
{
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(QString::fromLatin1(path));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString hex = QString::fromLatin1(f.readAll()).trimmed().toUpper();
        if (hex.size() == 32)
            return hex.left(8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4)
                + QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20);
    }
    return {};
}

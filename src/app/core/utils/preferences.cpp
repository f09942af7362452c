#include "core/utils/preferences.h"

namespace {
std::unique_ptr<QSettings> &instance()
{
    static std::unique_ptr<QSettings> s;
    return s;
}
} // namespace

QSettings &Preferences::store()
{
    auto &s = instance();
    if (!s) {
        if (const QByteArray path = qgetenv("BRIVANA_PREFERENCES_FILE"); !path.isEmpty())
            s = std::make_unique<QSettings>(QString::fromLocal8Bit(path), QSettings::IniFormat);
        else
            s = std::make_unique<QSettings>(QStringLiteral("Brivana"), QStringLiteral("brivna_v0"));
    }
    return *s;
}

void Preferences::useFileForTesting(const QString &iniPath)
{
    instance() = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

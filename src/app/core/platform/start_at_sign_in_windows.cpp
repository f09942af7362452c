/*
 * Registers the program for sign-in through two per-user registry values named after the
 * application: the command under the Run key and the approval flags under StartupApproved.
 * Enabling and disabling change both values, while a query needs the Run path to match and the
 * flags not to say off.
 */
#include <QtGlobal>
#ifdef Q_OS_WIN

#include "core/platform/start_at_sign_in.h"

#include <QDir>
#include <QSettings>

namespace {

const QString kRunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kApprovedKey = QStringLiteral(
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run");

// Takes the text between the first two quotes, so "C:\a b\x.exe" -q gives C:\a b\x.exe. A missing
// end quote gives an empty text; a value without quotes is returned whole.
QString unquoted(QString value)
{
    value = value.trimmed();
    if (value.startsWith(QLatin1Char('"'))) {
        const qsizetype end = value.indexOf(QLatin1Char('"'), 1);
        return end < 0 ? QString() : value.mid(1, end - 1);
    }
    return value;
}

// The Run value and its approval (12 bytes, first byte 2: approved).
class RunKeyStart final : public StartAtSignIn {
public:
    QString registeredPath(const QString &appName) const override
    {
        QSettings run(kRunKey, QSettings::NativeFormat);
        return unquoted(run.value(appName).toString());
    }

    bool isEnabled(const QString &appName, const QString &executablePath) const override
    {
        const QString path = QDir::toNativeSeparators(executablePath);
        // enable() stores native separators, so the path is converted before comparing; case is
        // ignored as in Windows file names.
        if (path.isEmpty() || registeredPath(appName).compare(path, Qt::CaseInsensitive) != 0)
            return false;
        QSettings approved(kApprovedKey, QSettings::NativeFormat);
        const QByteArray flags = approved.value(appName).toByteArray();
        // The lowest bit means switched off: 2 passes and 3 does not. Without flags the Run value
        // alone decides.
        return flags.isEmpty() || (static_cast<unsigned char>(flags.at(0)) & 1u) == 0;
    }

    bool enable(const QString &appName, const QString &executablePath) override
    {
        QSettings run(kRunKey, QSettings::NativeFormat);
        run.setValue(appName, QLatin1Char('"') + QDir::toNativeSeparators(executablePath) + QLatin1Char('"'));
        QSettings approved(kApprovedKey, QSettings::NativeFormat);
        // Overwrites earlier flags, so an entry that was switched off becomes active again.
        QByteArray flags(12, '\0');
        flags[0] = 2;
        approved.setValue(appName, flags);
        // Brings pending changes to the registry before status() is asked, so that the answer
        // covers them.
        run.sync();
        approved.sync();
        return run.status() == QSettings::NoError && approved.status() == QSettings::NoError;
    }

    bool disable(const QString &appName) override
    {
        QSettings run(kRunKey, QSettings::NativeFormat);
        run.remove(appName);
        QSettings approved(kApprovedKey, QSettings::NativeFormat);
        approved.remove(appName);
        run.sync();
        approved.sync();
        return run.status() == QSettings::NoError && approved.status() == QSettings::NoError;
    }
};

} // namespace

std::unique_ptr<StartAtSignIn> StartAtSignIn::createNative()
{
    return std::make_unique<RunKeyStart>();
}

#endif

/*
 * Tries the installed German locales first and compiles one only when neither gives a comma. The
 * setting holds for the whole process until restore() is called.
 */
#include "support/comma_decimal_locale.h"

#include <QByteArray>
#include <QProcess>
#include <clocale>

namespace {

bool commaDecimals(const char *name)
{
    return std::setlocale(LC_NUMERIC, name) != nullptr && std::localeconv()->decimal_point[0] == ',';
}

} // namespace

QString CommaDecimalLocale::activate(const QString &folder)
{
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8"})
        if (commaDecimals(name))
            return QString();
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"), {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("de_DE"),
                                                  QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                                  folder + QStringLiteral("/de_DE.UTF-8")});
    // Also false when the program could not be started, not just after 60 s.
    if (!localedef.waitForFinished(60000))
        return QStringLiteral("localedef did not run: ") + localedef.errorString();
    qputenv("LOCPATH", folder.toLocal8Bit());
    // The exit code is not consulted: what counts is whether the locale can now be set.
    if (commaDecimals("de_DE.UTF-8"))
        return QString();
    return QStringLiteral("no comma-decimal locale after localedef: ")
           + QString::fromLocal8Bit(localedef.readAllStandardError());
}

void CommaDecimalLocale::restore()
{
    std::setlocale(LC_NUMERIC, "C");
}

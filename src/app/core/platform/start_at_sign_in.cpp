/*
 * Holds the one StartAtSignIn in use, created natively on first demand, and converts between a
 * program path and a desktop entry's Exec value. The two conversions mirror each other: writing
 * quotes first and escapes the value second, and reading undoes these steps in reverse.
 */
#include "core/platform/start_at_sign_in.h"

namespace {
std::unique_ptr<StartAtSignIn> &slot()
{
    static std::unique_ptr<StartAtSignIn> s;
    return s;
}
} // namespace

StartAtSignIn *StartAtSignIn::instance()
{
    if (!slot())
        slot() = createNative();
    return slot().get();
}

void StartAtSignIn::setInstance(std::unique_ptr<StartAtSignIn> s)
{
    slot() = std::move(s);
}

// For example /opt/a$b is first quoted as "/opt/a\$b" and then written as "/opt/a\\$b"; a % in the
// path becomes %%.
QString desktopExecForPath(const QString &path)
{
    // Inside the quotes " ` $ \ take a backslash; the value itself then
    // doubles every backslash, and % stands for a field code unless doubled.
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Must follow the quoting, so that the backslashes added there are doubled too.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

QString pathFromDesktopExec(const QString &exec)
{
    // Undo the value's escapes first, then the quoting of the first argument.
    QString value;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec.at(i) == QLatin1Char('\\') && i + 1 < exec.size()) {
            const QChar n = exec.at(++i);
            // \s stands for a space; after another escape the character itself is kept.
            value += n == QLatin1Char('s') ? QChar(QLatin1Char(' ')) : n;
        } else {
            value += exec.at(i);
        }
    }
    value.replace(QStringLiteral("%%"), QStringLiteral("%"));
    value = value.trimmed();
    if (!value.startsWith(QLatin1Char('"'))) {
        const qsizetype space = value.indexOf(QLatin1Char(' '));
        // An unquoted program ends at the first space, so arguments are dropped: /opt/app --tray
        // gives /opt/app.
        return space < 0 ? value : value.left(space);
    }
    QString path;
    for (qsizetype i = 1; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            path += value.at(++i);
        } else if (c == QLatin1Char('"')) {
            return path;
        } else {
            path += c;
        }
    }
    return {}; // unterminated quote
}

/*
 * Turns the environment and the command line into one checked BackendSettings value. parse()
 * starts from the defaults, lays the variables over them and then the options, so an option wins
 * over its variable. Each text goes through a small parser that returns nothing for a bad value,
 * and the first failure ends the whole parse with a message. Checks that depend on the final
 * values, such as the held-body limit against the upload limit, run last.
 */
#include "backend_settings.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// The range check comes before the cast, which would otherwise wrap 65536 to 0, a value with a
// meaning of its own. Signs below zero and stray letters already fail in toUInt().
std::optional<quint16> parsePort(const QString &text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    if (!ok || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

// Seconds, fractions allowed ("0.5"), more than nothing and at most a day.
std::optional<int> parseIdleTimeout(const QString &text)
{
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    // Written as !(seconds > 0) so that NaN is refused too: each comparison with NaN is false, and
    // seconds <= 0 would let it through.
    if (!ok || !(seconds > 0) || seconds * 1000 > BackendLimits::kMaxIdleTimeoutMs)
        return std::nullopt;
    // Adding 0.5 rounds to the nearest millisecond, so "0.5" gives 500. A tiny value such as
    // "0.0001" would round to 0, and max() lifts it to 1 to keep the timeout above zero.
    return std::max(1, static_cast<int>(seconds * 1000 + 0.5));
}

// A body limit: at least the public bodies' limit, at most the largest session body.
std::optional<qint64> parseSize(const QString &text)
{
    // The upper bound is applied while parsing, the lower one afterwards: "1M" passes, "1023K" is
    // 1047552 bytes and falls short of 1048576.
    const std::optional<qint64> bytes = parseByteSize(text, BackendLimits::kMaxSessionBodyBytes);
    if (!bytes || *bytes < BackendLimits::kPublicBodyBytes)
        return std::nullopt;
    return bytes;
}

// A day written yyyy-MM-dd.
std::optional<QDate> parseDay(const QString &text)
{
    // The pattern fixes the digits and dashes; isValid() below then refuses days that do not
    // exist, such as 2023-02-30.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(text.trimmed()).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(text.trimmed(), Qt::ISODate);
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

// These texts restate the bounds that parseIdleTimeout() and parseSize() take from BackendLimits,
// so a changed constant needs a changed text. The variable and the option of a setting share them.
const QString kIdleRange = QStringLiteral("a number of seconds above 0 and at most 86400");
const QString kUploadRange = QStringLiteral("a size from 1M to 2G (bytes, or with K, M or G)");
const QString kHeldRange = QStringLiteral("a size from 1M to 2G (bytes, or with K, M or G), at least the upload limit");

} // namespace

// Variables are checked before the arguments are read, so a bad port in the environment fails the
// start even when --port gives a good one. When an option is repeated, the last one counts.
std::optional<BackendSettings> BackendSettings::parse(const QStringList &arguments, const QProcessEnvironment &env,
                                                      const QString &defaultDbPath, const QString &defaultSeedDir,
                                                      QString *error)
{
    // Lets each check report and leave in a single return statement; error may be null when the
    // caller wants no message.
    auto fail = [error](const QString &text) -> std::optional<BackendSettings> {
        if (error)
            *error = text;
        return std::nullopt;
    };

    BackendSettings s;
    s.dbPath = defaultDbPath;
    s.seedDir = defaultSeedDir;

    // A variable that is set but empty still replaces the default. For the host that is not
    // refused here, because --host may yet supply an address; the check after the options decides.
    if (env.contains(QStringLiteral("BRIVANA_BACKEND_HOST")))
        s.host = env.value(QStringLiteral("BRIVANA_BACKEND_HOST")).trimmed();
    if (env.contains(QStringLiteral("BRIVANA_BACKEND_PORT"))) {
        const auto port = parsePort(env.value(QStringLiteral("BRIVANA_BACKEND_PORT")));
        if (!port)
            return fail(QStringLiteral("BRIVANA_BACKEND_PORT must be a port number from 0 to 65535"));
        s.port = *port;
    }
    if (env.contains(QStringLiteral("BRIVANA_BACKEND_MONGO_PORT"))) {
        const auto port = parsePort(env.value(QStringLiteral("BRIVANA_BACKEND_MONGO_PORT")));
        if (!port)
            return fail(QStringLiteral("BRIVANA_BACKEND_MONGO_PORT must be a port number from 0 to 65535"));
        s.mongoPort = *port;
    }
    // Unlike the host, the path is not trimmed, so spaces at its ends stay part of it.
    if (env.contains(QStringLiteral("BRIVANA_BACKEND_DB")))
        s.dbPath = env.value(QStringLiteral("BRIVANA_BACKEND_DB"));
    if (env.contains(QStringLiteral("BRIVANA_BACKEND_SEED_DIR")))
        s.seedDir = env.value(QStringLiteral("BRIVANA_BACKEND_SEED_DIR"));
    if (env.contains(QStringLiteral("BRIVANA_BACKEND_SEED_DATE"))) {
        const auto day = parseDay(env.value(QStringLiteral("BRIVANA_BACKEND_SEED_DATE")));
        if (!day)
            return fail(QStringLiteral("BRIVANA_BACKEND_SEED_DATE must be a day written yyyy-MM-dd"));
        s.seedDate = *day;
    }
    if (env.contains(QStringLiteral("BRIVANA_BACKEND_IDLE_TIMEOUT"))) {
        const auto ms = parseIdleTimeout(env.value(QStringLiteral("BRIVANA_BACKEND_IDLE_TIMEOUT")));
        if (!ms)
            return fail(QStringLiteral("BRIVANA_BACKEND_IDLE_TIMEOUT must be ") + kIdleRange);
        s.idleTimeoutMs = *ms;
    }
    if (env.contains(QStringLiteral("BRIVANA_BACKEND_MAX_UPLOAD"))) {
        const auto bytes = parseSize(env.value(QStringLiteral("BRIVANA_BACKEND_MAX_UPLOAD")));
        if (!bytes)
            return fail(QStringLiteral("BRIVANA_BACKEND_MAX_UPLOAD must be ") + kUploadRange);
        s.maxUploadBytes = *bytes;
    }
    if (env.contains(QStringLiteral("BRIVANA_BACKEND_MAX_JSON"))) {
        const auto bytes = parseSize(env.value(QStringLiteral("BRIVANA_BACKEND_MAX_JSON")));
        if (!bytes)
            return fail(QStringLiteral("BRIVANA_BACKEND_MAX_JSON must be ") + kUploadRange);
        s.maxJsonBytes = *bytes;
    }
    // Left unset, the field stays empty and heldBodyBytes() follows the upload limit: an upload
    // limit of 512M alone raises the held bodies to 512M. It does not follow the JSON limit, so a
    // JSON limit of 300M with the other defaults is refused at the end, as 256M cannot hold it.
    if (env.contains(QStringLiteral("BRIVANA_BACKEND_MAX_HELD_BODIES"))) {
        const auto bytes = parseSize(env.value(QStringLiteral("BRIVANA_BACKEND_MAX_HELD_BODIES")));
        if (!bytes)
            return fail(QStringLiteral("BRIVANA_BACKEND_MAX_HELD_BODIES must be ") + kHeldRange);
        s.maxHeldBodyBytes = *bytes;
    }
    // Each name is paired with a pointer to the member it fills, so one loop body serves the three
    // fields. A variable set to nothing empties the field instead of keeping its default.
    for (const auto &[name, field] : {std::pair{"BRIVANA_BACKEND_MAIL_SENDER", &BackendSettings::mailSender},
                                      std::pair{"BRIVANA_BACKEND_MAIL_APP_PASSWORD", &BackendSettings::mailAppPassword},
                                      std::pair{"BRIVANA_BACKEND_MAIL_RECEIVER", &BackendSettings::mailReceiver}}) {
        if (env.contains(QLatin1String(name)))
            s.*field = env.value(QLatin1String(name)).trimmed();
    }

    // The first argument is the program itself.
    for (int i = 1; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        QString value;
        bool hasValue = false;
        // Only the first "=" separates, so "--db=/data/a=b.db" keeps "/data/a=b.db" as its value.
        // Names without two dashes are left whole, which makes "-h=1" an unknown option.
        if (const int eq = name.indexOf(QLatin1Char('=')); name.startsWith(QStringLiteral("--")) && eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            hasValue = true;
        }
        // Gives the value attached with "=", or else consumes the next argument by moving i, so
        // that the loop does not read it as an option. Call it at most once per option, since a
        // second call would consume another argument.
        auto takeValue = [&]() -> std::optional<QString> {
            // Tests the flag and not the text: "--host=" has an empty value of its own and must
            // not take the following argument instead.
            if (hasValue)
                return value;
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments.at(++i);
        };
        if (name == QStringLiteral("--help") || name == QStringLiteral("-h")) {
            // Parsing goes on after this, so a bad option later on the line still fails and the
            // flag never reaches the caller.
            s.showHelp = true;
        } else if (name == QStringLiteral("--no-seed")) {
            // Refused because "--no-seed=false" would otherwise switch seeding off, the opposite
            // of what it says.
            if (hasValue)
                return fail(QStringLiteral("--no-seed takes no value"));
            s.seed = false;
        } else if (name == QStringLiteral("--host")) {
            const auto v = takeValue();
            if (!v || v->trimmed().isEmpty())
                return fail(QStringLiteral("--host needs an address"));
            s.host = v->trimmed();
        } else if (name == QStringLiteral("--port")) {
            const auto v = takeValue();
            // A missing value and a bad one both end up as nothing here, so one message covers the
            // two cases. The other parsed options follow the same pattern.
            const auto port = v ? parsePort(*v) : std::nullopt;
            if (!port)
                return fail(QStringLiteral("--port needs a port number from 0 to 65535"));
            s.port = *port;
        } else if (name == QStringLiteral("--mongo-port")) {
            const auto v = takeValue();
            const auto port = v ? parsePort(*v) : std::nullopt;
            if (!port)
                return fail(QStringLiteral("--mongo-port needs a port number from 0 to 65535"));
            s.mongoPort = *port;
        } else if (name == QStringLiteral("--db")) {
            const auto v = takeValue();
            if (!v || v->isEmpty())
                return fail(QStringLiteral("--db needs a file path"));
            s.dbPath = *v;
        } else if (name == QStringLiteral("--seed-dir")) {
            const auto v = takeValue();
            if (!v || v->isEmpty())
                return fail(QStringLiteral("--seed-dir needs a folder"));
            s.seedDir = *v;
        } else if (name == QStringLiteral("--seed-date")) {
            const auto v = takeValue();
            const auto day = v ? parseDay(*v) : std::nullopt;
            if (!day)
                return fail(QStringLiteral("--seed-date needs a day written yyyy-MM-dd"));
            s.seedDate = *day;
        } else if (name == QStringLiteral("--idle-timeout")) {
            const auto v = takeValue();
            const auto ms = v ? parseIdleTimeout(*v) : std::nullopt;
            if (!ms)
                return fail(QStringLiteral("--idle-timeout needs ") + kIdleRange);
            s.idleTimeoutMs = *ms;
        } else if (name == QStringLiteral("--max-upload")) {
            const auto v = takeValue();
            const auto bytes = v ? parseSize(*v) : std::nullopt;
            if (!bytes)
                return fail(QStringLiteral("--max-upload needs ") + kUploadRange);
            s.maxUploadBytes = *bytes;
        } else if (name == QStringLiteral("--max-json")) {
            const auto v = takeValue();
            const auto bytes = v ? parseSize(*v) : std::nullopt;
            if (!bytes)
                return fail(QStringLiteral("--max-json needs ") + kUploadRange);
            s.maxJsonBytes = *bytes;
        } else if (name == QStringLiteral("--max-held-bodies")) {
            const auto v = takeValue();
            const auto bytes = v ? parseSize(*v) : std::nullopt;
            if (!bytes)
                return fail(QStringLiteral("--max-held-bodies needs ") + kHeldRange);
            s.maxHeldBodyBytes = *bytes;
        } else {
            // Quotes the argument as typed, with any "=value" part that was cut from name. Index i
            // still points at it, as takeValue() has not run in this branch.
            return fail(QStringLiteral("unknown option: ") + arguments.at(i));
        }
    }
    // Rate limits: from the environment only.
    QString limitError;
    // Read after the options, so a mistake on the command line is reported before one in the limit
    // variables.
    const auto limits = RateLimitSettings::fromEnvironment(env, &limitError);
    if (!limits)
        return fail(limitError);
    s.rateLimits = *limits;

    // Reached by an empty variable that no option replaced, since --host itself refuses an empty
    // address.
    if (s.host.isEmpty())
        return fail(QStringLiteral("the listen address must not be empty"));
    if (s.dbPath.isEmpty())
        return fail(QStringLiteral("no database file given"));
    // Else an upload within its own limit could never be held.
    if (s.heldBodyBytes() < std::max(s.maxUploadBytes, s.maxJsonBytes))
        return fail(QStringLiteral("the bodies held at once must be ") + kHeldRange + QStringLiteral(" and the JSON limit"));
    return s;
}

// The defaults in this text are written by hand, so a change to a default in BackendSettings or
// BackendLimits has to be repeated here.
QString BackendSettings::usage()
{
    return QStringLiteral(
        "Usage: brivana_backend_server [options]\n"
        "  --host <address>    listen address (BRIVANA_BACKEND_HOST, default 127.0.0.1)\n"
        "  --port <n>          port, 0 picks a free one (BRIVANA_BACKEND_PORT, default 8765)\n"
        "  --mongo-port <n>    MongoDB wire-protocol stand-in for the app's status store, 0 off\n"
        "                      (BRIVANA_BACKEND_MONGO_PORT, default 0)\n"
        "  --db <file>         SQLite database file (BRIVANA_BACKEND_DB, default in the app-data folder)\n"
        "  --seed-dir <folder> demo data for an empty database (BRIVANA_BACKEND_SEED_DIR)\n"
        "  --no-seed           start an empty database without demo data\n"
        "  --seed-date <day>   the day (yyyy-MM-dd) the demo data's dates are made relative to\n"
        "                      (BRIVANA_BACKEND_SEED_DATE, default the day it is loaded)\n"
        "  --idle-timeout <s>  close connections idle this many seconds (BRIVANA_BACKEND_IDLE_TIMEOUT, default 30)\n"
        "  --max-upload <size> largest file upload of a signed-in client, e.g. 128M (BRIVANA_BACKEND_MAX_UPLOAD,\n"
        "                      default 128M); without a session at most 1M\n"
        "  --max-json <size>   largest other body of a signed-in client (BRIVANA_BACKEND_MAX_JSON, default 8M)\n"
        "  --max-held-bodies <size>  request bodies held at once, past it 413 (BRIVANA_BACKEND_MAX_HELD_BODIES,\n"
        "                      default 256M or the upload limit when larger)\n"
        "Environment only: BRIVANA_BACKEND_XLS_READ_MEMORY and BRIVANA_BACKEND_XLS_READ_TIMEOUT, the memory\n"
        "(default 1G) and seconds (default 20) an .xls upload's reading process may take, and\n"
        "BRIVANA_BACKEND_XLS_READERS, how many such processes run at once (default 2, past it 503).\n"
        "Environment only: BRIVANA_BACKEND_MAIL_SENDER, BRIVANA_BACKEND_MAIL_APP_PASSWORD and\n"
        "BRIVANA_BACKEND_MAIL_RECEIVER, the log-report mail account (default: the local demo mail sink).\n"
        "While it runs, the service keeps its process ID in <database file>.pid.\n") + RateLimitSettings::usage();
}

std::optional<qint64> parseByteSize(const QString &text, qint64 maxBytes)
{
    // Upper-casing lets "512k" and "512K" read alike. Only a single suffix letter is understood:
    // "10MB" ends in B, keeps the unit 1 and then fails as a number, as does "1.5G".
    QString digits = text.trimmed().toUpper();
    qint64 unit = 1;
    if (digits.endsWith(QLatin1Char('K')))
        unit = 1024;
    else if (digits.endsWith(QLatin1Char('M')))
        unit = 1024 * 1024;
    else if (digits.endsWith(QLatin1Char('G')))
        unit = 1024 * 1024 * 1024;
    // A suffix alone, such as "M", leaves an empty text here, which toLongLong() refuses.
    if (unit != 1)
        digits.chop(1);
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    // Dividing the limit instead of multiplying the value avoids overflow on huge input. With a
    // limit of 2 GiB and the suffix G the quotient is 2, so "2G" passes and "3G" does not; the
    // product below then stays within maxBytes.
    if (!ok || value <= 0 || value > maxBytes / unit)
        return std::nullopt;
    return value * unit;
}

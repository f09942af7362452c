#include "backend_settings.h"

namespace {

std::optional<quint16> parsePort(const QString &text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    if (!ok || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

} // namespace

std::optional<BackendSettings> BackendSettings::parse(const QStringList &arguments, const QProcessEnvironment &env,
                                                      const QString &defaultDbPath, const QString &defaultSeedDir,
                                                      QString *error)
{
    auto fail = [error](const QString &text) -> std::optional<BackendSettings> {
        if (error)
            *error = text;
        return std::nullopt;
    };

    BackendSettings s;
    s.dbPath = defaultDbPath;
    s.seedDir = defaultSeedDir;

    if (env.contains(QStringLiteral("BRIVANA_BACKEND_HOST")))
        s.host = env.value(QStringLiteral("BRIVANA_BACKEND_HOST")).trimmed();
    if (env.contains(QStringLiteral("BRIVANA_BACKEND_PORT"))) {
        const auto port = parsePort(env.value(QStringLiteral("BRIVANA_BACKEND_PORT")));
        if (!port)
            return fail(QStringLiteral("BRIVANA_BACKEND_PORT must be a port number from 0 to 65535"));
        s.port = *port;
    }
    if (env.contains(QStringLiteral("BRIVANA_BACKEND_DB")))
        s.dbPath = env.value(QStringLiteral("BRIVANA_BACKEND_DB"));
    if (env.contains(QStringLiteral("BRIVANA_BACKEND_SEED_DIR")))
        s.seedDir = env.value(QStringLiteral("BRIVANA_BACKEND_SEED_DIR"));

    // The first argument is the program itself.
    for (int i = 1; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        QString value;
        bool hasValue = false;
        if (const int eq = name.indexOf(QLatin1Char('=')); name.startsWith(QStringLiteral("--")) && eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            hasValue = true;
        }
        auto takeValue = [&]() -> std::optional<QString> {
            if (hasValue)
                return value;
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments.at(++i);
        };
        if (name == QStringLiteral("--help") || name == QStringLiteral("-h")) {
            s.showHelp = true;
        } else if (name == QStringLiteral("--no-seed")) {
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
            const auto port = v ? parsePort(*v) : std::nullopt;
            if (!port)
                return fail(QStringLiteral("--port needs a port number from 0 to 65535"));
            s.port = *port;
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
        } else {
            return fail(QStringLiteral("unknown option: ") + arguments.at(i));
        }
    }
    if (s.host.isEmpty())
        return fail(QStringLiteral("the listen address must not be empty"));
    if (s.dbPath.isEmpty())
        return fail(QStringLiteral("no database file given"));
    return s;
}

QString BackendSettings::usage()
{
    return QStringLiteral(
        "Usage: brivana_backend_server [options]\n"
        "  --host <address>    listen address (BRIVANA_BACKEND_HOST, default 127.0.0.1)\n"
        "  --port <n>          port, 0 picks a free one (BRIVANA_BACKEND_PORT, default 8765)\n"
        "  --db <file>         SQLite database file (BRIVANA_BACKEND_DB, default in the app-data folder)\n"
        "  --seed-dir <folder> demo data for an empty database (BRIVANA_BACKEND_SEED_DIR)\n"
        "  --no-seed           start an empty database without demo data\n");
}

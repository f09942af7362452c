#include "support/backend_process.h"

#include "support/child_process.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <algorithm>

namespace {

// The day the seed files write their dates for; empty when they name none.
QString seedBaseDate()
{
    QFile file(QStringLiteral(BRIVANA_SEED_DIR "/seed_dates.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("baseDate")).toString();
}

} // namespace

BackendProcess::BackendProcess() : m_dir(std::make_unique<QTemporaryDir>()) {}

BackendProcess::~BackendProcess()
{
    stop();
}

bool BackendProcess::start(const QString &dbPath, bool seed, const QStringList &extraArgs)
{
    stop();
    m_dbPath = dbPath.isEmpty() ? m_dir->filePath(QStringLiteral("backend.sqlite3")) : dbPath;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                     QStringLiteral("0"), QStringLiteral("--db"), m_dbPath, QStringLiteral("--seed-dir"),
                     QStringLiteral(BRIVANA_SEED_DIR)};
    if (!seed)
        args << QStringLiteral("--no-seed");
    // The demo data as its files write it, dates included, so a test may name them; a test
    // that wants it made relative to another day passes "--seed-date" itself.
    const bool dayGiven = std::any_of(extraArgs.cbegin(), extraArgs.cend(), [](const QString &arg) {
        return arg.startsWith(QLatin1String("--seed-date"));
    });
    if (seed && !dayGiven) {
        const QString base = seedBaseDate();
        if (!base.isEmpty())
            args << QStringLiteral("--seed-date") << base;
    }
    args << extraArgs;
    // Codes and wrong passwords as many as a test run sends; a test of the limits sets its own
    // values in the environment before it starts the service.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"BRIVANA_BACKEND_LIMIT_VOUCHER_CODES", "BRIVANA_BACKEND_LIMIT_VOUCHER_CODES_USER",
                             "BRIVANA_BACKEND_LIMIT_VOUCHER_CODES_CLIENT", "BRIVANA_BACKEND_LIMIT_RESET_CODES",
                             "BRIVANA_BACKEND_LIMIT_RESET_CODES_CLIENT", "BRIVANA_BACKEND_LIMIT_SIGNIN_FAILURES",
                             "BRIVANA_BACKEND_LIMIT_SIGNIN_FAILURES_CLIENT"})
        if (!env.contains(QLatin1String(name)))
            env.insert(QLatin1String(name), QStringLiteral("100000"));
    m_process->setProcessEnvironment(env);
    m_process->start(QStringLiteral(BRIVANA_BACKEND_PATH), args);
    if (!m_process->waitForStarted(10000))
        return false;
    static const QRegularExpression re(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)/"));
    m_output.clear();
    const QRegularExpressionMatch m = readUntil(*m_process, re, m_output, 20000);
    if (m.hasMatch()) {
        m_port = static_cast<quint16>(m.captured(1).toUInt());
        return true;
    }
    qWarning("backend did not start: %s", m_output.constData());
    return false;
}

void BackendProcess::stop()
{
    if (!m_process)
        return;
    endChild(*m_process, m_output);
    m_process.reset();
    m_port = 0;
}

QString BackendProcess::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

#include "support/backend_process.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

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
    args << extraArgs;
    m_process->start(QStringLiteral(BRIVANA_BACKEND_PATH), args);
    if (!m_process->waitForStarted(10000))
        return false;
    static const QRegularExpression re(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)/"));
    QDeadlineTimer deadline(20000);
    m_output.clear();
    while (!deadline.hasExpired()) {
        if (!m_process->waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        m_output += m_process->readAll();
        const auto m = re.match(QString::fromUtf8(m_output));
        if (m.hasMatch()) {
            m_port = static_cast<quint16>(m.captured(1).toUInt());
            return true;
        }
    }
    qWarning("backend did not start: %s", m_output.constData());
    return false;
}

void BackendProcess::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_output += m_process->readAll();
    m_process.reset();
    m_port = 0;
}

QString BackendProcess::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

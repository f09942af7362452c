/*
 * Runs the Python mail sink as a child process and reads back the mails it stored. start()
 * launches the script and waits for its printed lines to learn the port; messages() then parses
 * the JSON files in the mail folder, with no further talk to the process. Certificates and mails
 * sit in one temporary folder that lasts as long as the MailSink, so a stop and a new start use
 * the same folder. The child's printed text gathers in m_output, which outlives the process.
 */
#include "support/mail_sink.h"

#include "support/child_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

namespace {
// Debian's interpreter, which has the python3-aiosmtpd package.
QString python()
{
    const QString system = QStringLiteral("/usr/bin/python3");
    // Without an executable at the system path, the bare name leaves the search to PATH.
    return QFileInfo(system).isExecutable() ? system : QStringLiteral("python3");
}

QString sinkScript()
{
    return QDir(QStringLiteral(BRIVANA_TESTS_SOURCE_DIR)).absoluteFilePath(QStringLiteral("../scripts/mail_sink.py"));
}
} // namespace

MailSink::MailSink() : m_dir(std::make_unique<QTemporaryDir>()) {}

MailSink::~MailSink()
{
    // Ends the child while its folder still exists; m_dir is declared first and so is destroyed
    // last, taking the files with it.
    stop();
}

QString MailSink::caFile() const
{
    // Must stay in step with the --cert-dir argument in start(), which names the same certs
    // folder.
    return m_dir->filePath(QStringLiteral("certs/cert.pem"));
}

QString MailSink::mailDir() const
{
    return m_dir->filePath(QStringLiteral("mails"));
}

bool MailSink::start(const Options &options)
{
    // A second start() replaces the running sink, and the port changes with it.
    stop();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MAIL_SINK_PASSWORD"), options.password);
    // Python holds back output written to a pipe; unbuffered, the ready lines arrive as soon as
    // they are printed.
    env.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
    m_process->setProcessEnvironment(env);
    // Port 0 lets the system pick a free port, so sinks can run side by side. The chosen number is
    // read from the output below.
    QStringList args{sinkScript(),
                     QStringLiteral("--port"),
                     QStringLiteral("0"),
                     QStringLiteral("--mail-dir"),
                     mailDir(),
                     QStringLiteral("--cert-dir"),
                     m_dir->filePath(QStringLiteral("certs")),
                     QStringLiteral("--user"),
                     options.user,
                     QStringLiteral("--cert-names"),
                     options.certNames};
    if (!options.offerStartTls)
        args << QStringLiteral("--no-starttls");
    for (const QString &mechanism : options.excludedAuth)
        args << QStringLiteral("--exclude-auth") << mechanism;
    m_process->start(python(), args);
    if (!m_process->waitForStarted(10000))
        return false;
    // Ready once it has said both where it listens and where mails land.
    static const QRegularExpression ready(
        QStringLiteral("listening on smtp://127\\.0\\.0\\.1:(\\d+)(?s:.*)mails land in "));
    // Text from an earlier run would match the pattern at once and give the old port.
    m_output.clear();
    const QRegularExpressionMatch match = readUntil(*m_process, ready, m_output, 20000);
    if (match.hasMatch()) {
        m_port = quint16(match.captured(1).toUInt());
        return true;
    }
    qWarning("mail sink did not start: %s", m_output.constData());
    return false;
}

void MailSink::stop()
{
    if (!m_process)
        return;
    // Called before the reset, as the QProcess must still exist to be ended. m_output is kept, so
    // output() can be read after a stop.
    endChild(*m_process, m_output);
    m_process.reset();
    m_port = 0;
}

QByteArray MailSink::output()
{
    // Takes what has arrived so far without waiting; a line the sink is about to print may be
    // missing.
    if (m_process)
        m_output += m_process->readAll();
    return m_output;
}

QList<ReceivedMail> MailSink::messages() const
{
    QList<ReceivedMail> out;
    const QDir dir(mailDir());
    // Sorted by file name, and read anew on every call. A folder that does not exist yet gives an
    // empty list.
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Text that does not parse becomes an empty object, which yields a mail with empty fields
        // and no error.
        const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
        ReceivedMail mail;
        // The raw message lies beside its JSON under the same base name: "7.json" goes with
        // "7.eml".
        mail.emlPath = dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".eml"));
        mail.fromName = o.value(QStringLiteral("from_name")).toString();
        mail.fromAddress = o.value(QStringLiteral("from_address")).toString();
        mail.to = o.value(QStringLiteral("to")).toString();
        mail.subject = o.value(QStringLiteral("subject")).toString();
        mail.body = o.value(QStringLiteral("body")).toString();
        mail.envelopeFrom = o.value(QStringLiteral("envelope_from")).toString();
        for (const QJsonValue &to : o.value(QStringLiteral("envelope_to")).toArray())
            mail.envelopeTo << to.toString();
        mail.authUser = o.value(QStringLiteral("auth_user")).toString();
        for (const QJsonValue &value : o.value(QStringLiteral("attachments")).toArray()) {
            const QJsonObject a = value.toObject();
            mail.attachments << ReceivedMail::Attachment{
                a.value(QStringLiteral("filename")).toString(), a.value(QStringLiteral("content_type")).toString(),
                QByteArray::fromBase64(a.value(QStringLiteral("data")).toString().toLatin1())};
        }
        out << mail;
    }
    return out;
}

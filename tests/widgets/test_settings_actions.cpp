// The settings page's actions: the error report against our SMTP sink, the
// settings refresh against scripted replies, the update against scripted and
// raw servers and the stand-in's own installer, with the installer start faked.
#include "core/controllers/settings_actions.h"
#include "core/controllers/top_bar_controller.h"
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/platform/process_control.h"
#include "core/session/log_mail_settings.h"
#include "core/session/session_context.h"
#include "core/session/signed_in_user_state.h"
#include "core/state/shared_states.h"
#include "core/utils/app_paths.h"
#include "core/views/flash_bar.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/mail_sink.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "widgets/frame/settings_widget.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Records the detached starts instead of running anything.
class FakeProcessControl : public ProcessControl {
public:
    // One recorded call. The third argument of startDetached is not kept, so tests can check the
    // program and its arguments but nothing else.
    struct Start {
        QString program;
        QStringList arguments;
    };
    // Gives a present but empty list, which a caller can tell apart from no list at all.
    QCoro::Task<std::optional<QList<ProcessEntry>>> processes() override { co_return QList<ProcessEntry>(); }
    QString currentUser() const override { return QStringLiteral("tester"); }
    QCoro::Task<QString> stop(qint64, std::chrono::milliseconds) override { co_return QString(); }
    // Records the call before it answers, so a start that is told to fail is still counted.
    // updateWithoutDigestAndFailedStart relies on this: it expects one start as well as the
    // failure message.
    StartResult startDetached(QString program, QStringList arguments, QString) override
    {
        starts << Start{program, arguments};
        return StartResult{4321, failWith};
    }
    QList<Start> starts;
    // The error the next starts report. It is empty unless a test sets it, and an empty text lets
    // the start pass as a success.
    QString failWith;
};

// Answers every request with the same raw bytes and hangs up: a length header
// larger than the body, a redirect, or (over TLS) anything at all.
class RawHttpServer {
public:
    // A TLS configuration selects QSslServer, which is itself a QTcpServer, so both schemes share
    // the connection handling below. The certificate and key have to be in place before the server
    // starts to listen.
    explicit RawHttpServer(QByteArray response, std::optional<QSslConfiguration> tls = std::nullopt)
        : m_response(std::move(response))
    {
        if (tls) {
            auto *server = new QSslServer;
            server->setSslConfiguration(*tls);
            m_server.reset(server);
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        m_scheme = tls ? QStringLiteral("https") : QStringLiteral("http");
        // QSslServer queues a connection once its handshake is done, and this signal follows the
        // queueing, so nextPendingConnection() has a socket to give. The handler captures this, so
        // the object must stay where it was built; the connection itself ends with m_server.
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(), [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                ++connections;
                // The request is not parsed: the first bytes to arrive bring the whole response.
                // disconnectFromHost() still sends what is waiting to be written before it closes,
                // so the client gets the full body and then the end of the connection.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    socket->write(m_response);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // No port is named, so the system picks a free one, and url() reads it back from the
        // server. Loopback keeps the server out of reach of other machines.
        m_server->listen(QHostAddress::LocalHost);
    }
    QString url() const
    {
        return QStringLiteral("%1://127.0.0.1:%2/installer.exe").arg(m_scheme).arg(m_server->serverPort());
    }
    int connections = 0;

private:
    QByteArray m_response;
    QString m_scheme;
    std::unique_ptr<QTcpServer> m_server;
};

// The announced length is given apart from the body so that the two can disagree. With
// bytes.left(5000) and 20000 the header promises 20000 bytes, 5000 follow, and the connection
// closes: an incomplete download. Passing body.size() gives an ordinary complete reply.
QByteArray okResponse(const QByteArray &body, qint64 announced)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(announced)
        + "\r\nConnection: close\r\n\r\n" + body;
}

// A self-signed certificate no system trusts, made with the openssl command.
std::optional<QSslConfiguration> untrustedTls(const QString &dir)
{
    const QString cert = dir + QStringLiteral("/tls-cert.pem");
    const QString key = dir + QStringLiteral("/tls-key.pem");
    QProcess openssl;
    // The key is written without a passphrase (-nodes), so QSslKey can read it with none given.
    // The subjectAltName entry carries the IP address that RawHttpServer::url() uses;
    // updateOverVerifiedHttps needs that match once it trusts the certificate.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // waitForFinished() is also false when the command could not be started at all, so a machine
    // without openssl ends here as well. Callers check the result with QVERIFY, and their test
    // then fails instead of being skipped.
    if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0)
        return std::nullopt;
    QFile certFile(cert);
    QFile keyFile(key);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
    // QSslKey has to be told the algorithm, and Ec must agree with the "-newkey ec" argument
    // above; with another one the key would be null.
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    // This is the server's side: it asks the client for no certificate. The client's own check of
    // the server is not loosened by it, which is why the handshake can still be refused.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

// A repeatable 20000 byte body that depends on the seed alone. For 'a' (97) it starts 97, 128,
// 159; for 'b' (98) it starts 98, 129, 160. Two seeds thus give bodies of equal length with
// different digests, so a mismatch cannot be noticed by size.
QByteArray installerBytes(char seed)
{
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes.append(char((i * 31 + seed) % 251));
    return bytes;
}

// Lower case hex, 64 characters for the 32 byte hash, the form in which TopBarValues::updateSha256
// is filled by these tests.
QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A file that is missing or cannot be opened reads as empty. Comparing the result with non-empty
// bytes therefore also proves that the file is there; comparing it with empty bytes would not.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the folder when needed and replaces what the file held. A failure ends the whole test
// program, since the helper returns nothing a caller could check and the test would go on from a
// false start.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// U-77, POS-3 and STR-0001 are the session values init() sets; a change there has to be made here
// too.
const QString kExpectedBody = QStringLiteral(
    "UI Error logs are reported by user U-77 from pos POS-3 for store STR-0001\n\n"
    "This zip file contains the latest logs from: logs");

// Serves both as the target of a redirect and as an address given directly. The .example domain is
// reserved and belongs to no real host, so the refusal has to come from the address itself, not
// from a reply.
const QString kElsewhere = QStringLiteral("http://downloads.brivana.example/update_installer.exe");

// What useSink() changes for a row. The sink runs in all four cases: WrongPassword alters the pass
// key alone, NoSettings clears the mail settings after they were filled, and ServerDown points the
// app at a port nobody listens on.
enum class MailSetup { Sink, WrongPassword, NoSettings, ServerDown };

} // namespace

// Lets QTest::addColumn and QFETCH carry the enum as a column. The macro specializes a Qt
// template, so it has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(MailSetup)

class TestSettingsActions : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<MailSink> m_sink;
    std::unique_ptr<ScriptedServer> m_server;
    // Borrowed: ProcessControl takes the fake over in init(), and this pointer is how a test reads
    // the recorded starts or sets failWith. cleanup() clears it together with the instance.
    FakeProcessControl *m_processes = nullptr;
    // Turns null by itself when the widget goes, be it with its page or because a test deletes it
    // while an action is running.
    QPointer<SettingsWidget> m_widget;

    // Read from the fixture's window, not from the settings page, so it still works after a test
    // has deleted the page. With no bar the text is empty.
    QString flashText() const
    {
        FlashBar *bar = FlashBar::current(m_fixture->window());
        return bar ? bar->text() : QString();
    }
    // Needs a bar to exist. The tests check flashText() against a non-empty text first, so a
    // missing bar fails there and this line is not reached.
    FlashBar::Kind flashKind() const { return FlashBar::current(m_fixture->window())->kind(); }

    // The archives still in the documents folder: an empty list after a report means that its
    // archive was deleted or that none was made.
    QStringList archives() const
    {
        return QDir(AppPaths::documentsDir()).entryList({QStringLiteral("combined_logs_*.zip")}, QDir::Files);
    }

    // The sink with the demo account in the mail settings, and the app pointed at it.
    void useSink(MailSetup setup)
    {
        QVERIFY(m_sink->start());
        // The default options hold the very account the sink accepts, so taking user and password
        // from them keeps both sides in agreement.
        const MailSink::Options account;
        LogMailSettings::mailID = account.user;
        LogMailSettings::appPassKey = setup == MailSetup::WrongPassword ? QStringLiteral("stale-pass-00") : account.password;
        LogMailSettings::recieverMailID = QStringLiteral("support@brivana.test");
        if (setup == MailSetup::NoSettings)
            LogMailSettings::resetForTesting();
        // These variables belong to the process, not to the test, so cleanup() removes them again;
        // otherwise the next test would find the address of a sink that is gone.
        qputenv("BRIVANA_SMTP_HOST", "127.0.0.1");
        qputenv("BRIVANA_SMTP_PORT",
                QByteArray::number(setup == MailSetup::ServerDown ? unusedLoopbackPort() : m_sink->port()));
        qputenv("BRIVANA_SMTP_CA_FILE", QFile::encodeName(m_sink->caFile()));
    }

private Q_SLOTS:
    // The order matters: the fixture comes first because its scratch folder and window are used
    // below, the server before its address is handed out, and the session values before the
    // widget, which is built last and may send requests of its own.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        // The installer goes to the temporary folder: this test's own.
        qputenv("TMPDIR", QFile::encodeName(m_fixture->scratch()));
        auto processes = std::make_unique<FakeProcessControl>();
        // The pointer is taken before the move, since the unique_ptr is empty afterwards.
        m_processes = processes.get();
        ProcessControl::setInstance(std::move(processes));
        m_sink = std::make_unique<MailSink>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        SessionContext::currentStoreID = QStringLiteral("STR-0001");
        SessionContext::currentEntityID = QStringLiteral("ENT-01");
        SessionContext::currentPosID = QStringLiteral("POS-3");
        SharedStates::get<SignedInUserState>()->userData.userID = QStringLiteral("U-77");
        LogMailSettings::resetForTesting();
        TopBarValues::resetForTesting();
        SettingsActionTimings::resetForTesting();
        m_widget = new SettingsWidget(m_fixture->pushPage());
    }
    // Runs after each test, failed ones too, so state shared by the whole process is put back here
    // and not at the end of a test. The fixture goes before the server, so the window is taken
    // down while the server it may be talking to still exists.
    void cleanup()
    {
        for (const char *name : {"BRIVANA_SMTP_HOST", "BRIVANA_SMTP_PORT", "BRIVANA_SMTP_CA_FILE", "TMPDIR"})
            qunsetenv(name);
        LogMailSettings::resetForTesting();
        TopBarValues::resetForTesting();
        SettingsActionTimings::resetForTesting();
        ProcessControl::setInstance(nullptr);
        m_processes = nullptr;
        m_sink.reset();
        m_fixture.reset();
        m_server.reset();
    }

    // ---- Error report ----

    void reportWithoutLogFile()
    {
        // Logger::init() is not called in this test, unlike in the other report tests, so there is
        // no log file to pack.
        useSink(MailSetup::Sink);
        waitForTask(m_widget->sendLogsToEmail());
        QCOMPARE(flashText(), QStringLiteral("Cannot find any log files."));
        QCOMPARE(flashKind(), FlashBar::Kind::Warning);
        QVERIFY(archives().isEmpty());
        QVERIFY(m_sink->messages().isEmpty());
        // "auth " shows in the sink's output when a client tries to log in. Its absence says more
        // than an empty mailbox does: the action stopped before it got that far.
        QVERIFY(!m_sink->output().contains("auth "));
    }

    // The error column holds just the start of the logged line, as what follows the number depends
    // on the mail library and the server.
    void reportOutcome_data()
    {
        QTest::addColumn<MailSetup>("setup");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("error"); // start of the logged error on failure
        QTest::newRow("accepted: archive deleted") << MailSetup::Sink << true << QString();
        QTest::newRow("wrong password: archive kept")
            << MailSetup::WrongPassword << false << QStringLiteral("Message not sent: 67: ");
        QTest::newRow("mail settings not loaded: nothing sent, archive kept")
            << MailSetup::NoSettings << false << QStringLiteral("The mail settings are not loaded");
        QTest::newRow("server down: archive kept") << MailSetup::ServerDown << false << QStringLiteral("Message not sent: 7: ");
    }
    void reportOutcome()
    {
        QFETCH(MailSetup, setup);
        QFETCH(bool, sent);
        QFETCH(QString, error);
        useSink(setup);
        // A report needs a log file with something in it. The file's name is noted before sending,
        // to look for it in the archive later.
        QVERIFY(Logger::init());
        Logger::writeLog(QStringLiteral("billing screen opened"));
        const QString logFile = Logger::currentFile();

        waitForTask(m_widget->sendLogsToEmail());

        const QList<ReceivedMail> mails = m_sink->messages();
        if (sent) {
            QCOMPARE(flashText(), QStringLiteral("Error report sent successfully."));
            QCOMPARE(flashKind(), FlashBar::Kind::Success);
            QVERIFY(archives().isEmpty());
            QCOMPARE(mails.size(), 1);
            const ReceivedMail &mail = mails.first();
            QCOMPARE(mail.body.trimmed(), kExpectedBody);
            QCOMPARE(mail.subject, QStringLiteral("UI Error logs reported"));
            QCOMPARE(mail.fromName, QStringLiteral("Brivana"));
            QCOMPARE(mail.fromAddress, LogMailSettings::mailID);
            QCOMPARE(mail.envelopeTo, QStringList{LogMailSettings::recieverMailID});
            QCOMPARE(mail.attachments.size(), 1);
            const ReceivedMail::Attachment &archive = mail.attachments.first();
            QVERIFY2(archive.filename.startsWith(QStringLiteral("combined_logs_")) && archive.filename.endsWith(QStringLiteral(".zip")),
                     qPrintable(archive.filename));
            QCOMPARE(archive.contentType, QStringLiteral("application/zip"));
            // These four bytes open the first entry of a ZIP file. Entry names are stored
            // uncompressed, so the log file's name can be searched for in the raw bytes without
            // unpacking.
            QVERIFY(archive.data.startsWith("PK\x03\x04"));
            QVERIFY(archive.data.contains(QFileInfo(logFile).fileName().toUtf8()));
            QVERIFY(logContains(QStringLiteral("Message sent with 1 attachments: 250 ")));
        } else {
            QCOMPARE(flashText(), QStringLiteral("Failed to send error report."));
            QCOMPARE(flashKind(), FlashBar::Kind::Warning);
            // A failed report leaves its one archive in place, whereas a sent one has removed it.
            QCOMPARE(archives().size(), 1);
            QVERIFY(mails.isEmpty());
            QVERIFY2(logContains(QStringLiteral("Error in sendLogsToEmail: ") + error), qPrintable(error));
        }
        // The sink is up and its port is configured in this row, so a missing login shows that the
        // absent settings stopped the report, not an unreachable server.
        if (setup == MailSetup::NoSettings)
            QVERIFY(!m_sink->output().contains("auth "));
        // Checked for every outcome: neither the accepted password nor the wrong one may turn up
        // in the log, whether the mail was sent or refused.
        QVERIFY(!logContains(MailSink::Options{}.password));
        QVERIFY(!logContains(QStringLiteral("stale-pass-00")));
    }

    // A second press while a report travels would replace the archive it reads: it does nothing.
    void secondReportWhileOneTravels()
    {
        useSink(MailSetup::Sink);
        QVERIFY(Logger::init());
        Logger::writeLog(QStringLiteral("printer offline"));
        // A QCoro task starts at the call and runs to its first suspension, so the first report is
        // already under way when the second is asked for. Its task has to be kept and awaited
        // below.
        auto first = m_widget->sendLogsToEmail();
        waitForTask(m_widget->sendLogsToEmail());
        QVERIFY(logContains(QStringLiteral("An error report is already being sent")));
        waitForTask(std::move(first));
        QCOMPARE(flashText(), QStringLiteral("Error report sent successfully."));
        QCOMPARE(m_sink->messages().size(), 1);
        // Once it is over, the next press sends again.
        Logger::writeLog(QStringLiteral("printer back"));
        // Two messages in all shows that the mark for a running report was taken back at its end;
        // were it left set, the count would stay at 1.
        waitForTask(m_widget->sendLogsToEmail());
        QCOMPARE(m_sink->messages().size(), 2);
    }

    // A page that goes while its report travels: the result still shows, nothing crashes.
    void reportOutlivesItsPage()
    {
        useSink(MailSetup::Sink);
        QVERIFY(Logger::init());
        Logger::writeLog(QStringLiteral("about to switch screens"));
        auto running = m_widget->sendLogsToEmail();
        // The coroutine is suspended at this point and its widget is destroyed under it. Whatever
        // runs after it resumes must not touch the widget, and the flash bar is looked up through
        // the window.
        delete m_widget.data();
        waitForTask(std::move(running));
        QCOMPARE(flashText(), QStringLiteral("Error report sent successfully."));
        QCOMPARE(m_sink->messages().size(), 1);
    }

    // ---- Settings refresh ----

    void refreshOutcome_data()
    {
        // QTEST reads the finalStatus column by its name, which is why the test has no QFETCH for
        // it.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("finalStatus");
        QTest::addColumn<bool>("loadedLine");
        QTest::newRow("200") << 200 << QStringLiteral("Settings Refreshed") << true;
        QTest::newRow("500") << 500 << QStringLiteral("Settings Refresh Failed") << false;
        QTest::newRow("404") << 404 << QStringLiteral("Settings Refresh Failed") << false;
    }
    void refreshOutcome()
    {
        QFETCH(int, status);
        QFETCH(bool, loadedLine);
        // The body is the same in each row, so the status code alone decides between success and
        // failure.
        m_server->setReply(QStringLiteral("/syncReferentialData/"), {status, "{\"message\":\"done\"}"});

        waitForTask(m_widget->refreshSettings());

        QVERIFY(!m_widget->isRefreshing);
        QTEST(m_widget->refreshStatus, "finalStatus");
        QCOMPARE(logContains(QStringLiteral("Refrential data loaded")), loadedLine);
        QCOMPARE(m_server->countFor(QStringLiteral("/syncReferentialData/")), 1);
        // The page's own loads may reach the server around it: pick the sync request.
        QByteArray body;
        // Exactly one such request was counted above, so the loop cannot pick up an older body.
        for (const RecordedRequest &r : m_server->requests())
            if (r.path == QLatin1String("/syncReferentialData/"))
                body = r.body;
        const QJsonObject data = QJsonDocument::fromJson(body).object().value(QStringLiteral("data")).toObject();
        // Compared as a JSON value on purpose: a missing key gives an undefined value, which
        // differs from false, while toBool() would turn it into false and hide the omission.
        QCOMPARE(data.value(QStringLiteral("isIncrementSync")), QJsonValue(false));
        QCOMPARE(data.value(QStringLiteral("target")).toString(), QStringLiteral("local"));
        QCOMPARE(data.value(QStringLiteral("storeID")).toString(), QStringLiteral("STR-0001"));
    }

    // The server takes the request and does not answer, so the shortened timeout is what ends the
    // refresh. It must still be long enough for the checks made while the refresh is running:
    // isRefreshing is expected to be true up to the last of them.
    void refreshSilentServer()
    {
        SettingsActionTimings fast;
        fast.refreshTimeout = std::chrono::milliseconds(400);
        SettingsActionTimings::setForTesting(fast);
        m_server->setSilent(QStringLiteral("/syncReferentialData/"));

        auto running = m_widget->refreshSettings();
        QVERIFY(m_widget->isRefreshing);
        QCOMPARE(m_widget->refreshStatus, QStringLiteral("Refreshing settings..."));
        // A second click while it runs does nothing.
        waitForTask(m_widget->refreshSettings());
        // The request travels when the event loop runs, so its arrival is polled for. The count is
        // taken again at the end, where a late request from the second click would show up as 2.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countFor(QStringLiteral("/syncReferentialData/")), 1, 5000);
        QVERIFY(m_widget->isRefreshing);

        waitForTask(std::move(running));
        QVERIFY(!m_widget->isRefreshing);
        QCOMPARE(m_widget->refreshStatus, QStringLiteral("Settings Refresh Failed"));
        QCOMPARE(m_server->countFor(QStringLiteral("/syncReferentialData/")), 1);
        QVERIFY(!logContains(QStringLiteral("Refrential data loaded")));
    }

    // The timeout brings the coroutine back after its page was deleted. The status text went with
    // the widget, so the log is where the outcome can be seen.
    void refreshOutlivesItsPage()
    {
        SettingsActionTimings fast;
        fast.refreshTimeout = std::chrono::milliseconds(300);
        SettingsActionTimings::setForTesting(fast);
        m_server->setSilent(QStringLiteral("/syncReferentialData/"));
        auto running = m_widget->refreshSettings();
        delete m_widget.data();
        waitForTask(std::move(running));
        QVERIFY(logContains(QStringLiteral("Settings refresh failed: ")));
    }

    // ---- Application update ----

    void updateRefused_data()
    {
        // The status column matters to the scripted rows. The raw servers send a status line of
        // their own, and the last two rows are refused by their address before any reply could
        // count.
        QTest::addColumn<QString>("source"); // "scripted", "truncated" or an address
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("publishDigestOfOther");
        QTest::addColumn<QString>("message");
        QTest::newRow("404") << QStringLiteral("scripted") << 404 << false
                             << QStringLiteral("Update failed: Failed to download update.");
        QTest::newRow("500") << QStringLiteral("scripted") << 500 << false
                             << QStringLiteral("Update failed: Failed to download update.");
        // The reply is a plain 200 with a complete body; what is wrong is the digest, which
        // belongs to the bytes of another seed.
        QTest::newRow("digest mismatch")
            << QStringLiteral("scripted") << 200 << true
            << QStringLiteral("Update failed: The installer's SHA-256 does not match the published one");
        QTest::newRow("body shorter than its length") << QStringLiteral("truncated") << 200 << false
                                                      << QStringLiteral("Update failed: Incomplete download: 5000 of 20000 bytes");
        QTest::newRow("redirect to plain http elsewhere") << QStringLiteral("redirect") << 302 << false
                                                          << QStringLiteral("Update failed: Refusing a redirect to ") + kElsewhere;
        QTest::newRow("https with a certificate nobody trusts")
            << QStringLiteral("untrusted https") << 200 << false
            << QStringLiteral("Update failed: Download failed: SSL handshake failed");
        QTest::newRow("plain http from another host")
            << kElsewhere << 0 << false
            << QStringLiteral("Update failed: Refusing an unencrypted download from downloads.brivana.example");
        QTest::newRow("not a web address") << QStringLiteral("ftp://127.0.0.1/update_installer.exe") << 0 << false
                                           << QStringLiteral("Update failed: Not a download address");
    }
    void updateRefused()
    {
        QFETCH(QString, source);
        QFETCH(int, status);
        QFETCH(bool, publishDigestOfOther);
        QFETCH(QString, message);
        const QString target = InstallerDownload::installerPath();
        // Makes sure that TMPDIR took effect before the next step overwrites the target; otherwise
        // a file in the real temporary folder would be replaced.
        QVERIFY(target.startsWith(m_fixture->scratch()));
        // What an earlier complete download left stays as it was.
        writeFile(target, "earlier installer");
        const QByteArray bytes = installerBytes('a');
        std::unique_ptr<RawHttpServer> raw;
        QString url = source;
        // Picks the server for the row. A source that matches none of the names is itself the
        // address, and url keeps it unchanged.
        if (source == QStringLiteral("scripted")) {
            m_server->setReply(QStringLiteral("/installer.exe"), {status, bytes, "application/octet-stream"});
            url = m_server->baseUrl() + QStringLiteral("installer.exe");
        } else if (source == QStringLiteral("truncated")) {
            raw = std::make_unique<RawHttpServer>(okResponse(bytes.left(5000), bytes.size()));
        } else if (source == QStringLiteral("redirect")) {
            raw = std::make_unique<RawHttpServer>("HTTP/1.1 302 Found\r\nLocation: " + kElsewhere.toLatin1()
                                                  + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else if (source == QStringLiteral("untrusted https")) {
            const std::optional<QSslConfiguration> tls = untrustedTls(m_fixture->scratch());
            QVERIFY(tls);
            raw = std::make_unique<RawHttpServer>(okResponse(bytes, bytes.size()), tls);
        }
        if (raw)
            url = raw->url();
        // The served bytes come from seed 'a' and the digest from seed 'b'. In the other rows no
        // digest is set, so their refusal has to come from the download itself.
        if (publishDigestOfOther)
            TopBarValues::updateSha256 = sha256Of(installerBytes('b'));

        waitForTask(m_widget->downloadAndUpdate(url));

        // Only the start is compared, because a network or digest error may add details after it.
        QVERIFY2(flashText().startsWith(message), qPrintable(flashText()));
        QCOMPARE(flashKind(), FlashBar::Kind::Plain);
        QVERIFY(m_processes->starts.isEmpty());
        QVERIFY(!m_widget->isDownloading);
        // The earlier file survives each kind of failure, the digest mismatch included, although
        // there the whole body had arrived. New bytes may therefore reach this path only after all
        // checks have passed.
        QCOMPARE(readFile(target), QByteArray("earlier installer"));
        if (source.startsWith(QStringLiteral("http://downloads")))
            QVERIFY(m_server->requests().isEmpty());
    }

    // The stand-in's published installer: its bytes land in the temporary
    // folder, match the published digest, and the installer starts once.
    void updateFromStandIn()
    {
        BackendProcess backend;
        QVERIFY(backend.start());
        // The address is set for this one fetch and cleared straight after it, so later code does
        // not ask the backend for its version again.
        TopBarController::setVersionDetailsUrl(backend.baseUrl() + QStringLiteral("versionDetails/"));
        const QJsonObject published = waitForTask(TopBarController::_fetchVersionInfo());
        TopBarController::setVersionDetailsUrl(QString());
        const QString url = published.value(QStringLiteral("download_url")).toString();
        const QString digest = published.value(QStringLiteral("sha256")).toString();
        QVERIFY2(url.endsWith(QStringLiteral("/downloadBrivanaInstaller/")), qPrintable(url));
        // 64 hex digits are the 32 bytes of a SHA-256; an empty digest would let the download pass
        // without the comparison this test is about.
        QCOMPARE(digest.size(), 64);
        TopBarValues::updateDownloadUrl = url;
        TopBarValues::updateSha256 = digest;
        // Puts other content at the target first, so the comparison below holds only if the
        // download replaced the file as a whole.
        writeFile(InstallerDownload::installerPath(), "an older, longer installer from an earlier download");

        waitForTask(m_widget->downloadAndUpdate(TopBarValues::updateDownloadUrl));

        // The same bytes as a plain GET of the address gives.
        QNetworkAccessManager network;
        // Fetches the installer a second time without the code under test, which gives an
        // independent copy to compare with.
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        const QByteArray served = reply->readAll();
        reply->deleteLater();
        // Rules out an empty or tiny reply, with which the equality below would prove little.
        QVERIFY(served.size() > 1000);
        const QByteArray written = readFile(InstallerDownload::installerPath());
        QCOMPARE(written, served);
        QCOMPARE(sha256Of(written), digest);

        // One start of exactly the file that was verified, with no arguments.
        QCOMPARE(m_processes->starts.size(), 1);
        QCOMPARE(m_processes->starts.first().program, InstallerDownload::installerPath());
        QVERIFY(m_processes->starts.first().arguments.isEmpty());
        QVERIFY(!m_widget->isDownloading);
        QVERIFY(!flashText().startsWith(QStringLiteral("Update failed: ")));
    }

    // The same server trusted: the verified HTTPS download with its digest starts.
    void updateOverVerifiedHttps()
    {
        // The same kind of certificate that updateRefused sees rejected. What differs here is that
        // it is added to the trusted ones, so the handshake passes by verification and not by
        // skipping it.
        const std::optional<QSslConfiguration> tls = untrustedTls(m_fixture->scratch());
        QVERIFY(tls);
        const QSslConfiguration systemDefault = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = systemDefault;
        trusting.addCaCertificate(tls->localCertificate());
        // Has to happen before the download, since new connections take the default configuration.
        // It holds for the whole process.
        QSslConfiguration::setDefaultConfiguration(trusting);
        const QByteArray bytes = installerBytes('h');
        RawHttpServer server(okResponse(bytes, bytes.size()), tls);
        TopBarValues::updateSha256 = sha256Of(bytes);

        waitForTask(m_widget->downloadAndUpdate(server.url()));
        // Put back before the first check: a failing QCOMPARE returns at once, and the extra trust
        // would then stay in force for the tests that follow.
        QSslConfiguration::setDefaultConfiguration(systemDefault);

        // No message at all on success: the failure texts would show here.
        QCOMPARE(flashText(), QString());
        QCOMPARE(readFile(InstallerDownload::installerPath()), bytes);
        QCOMPARE(m_processes->starts.size(), 1);
    }

    // Without a published digest the download alone stands; a start that fails is reported.
    void updateWithoutDigestAndFailedStart()
    {
        // No digest is published in this test, so nothing is compared and the complete download is
        // enough to go on to the start.
        const QByteArray bytes = installerBytes('c');
        m_server->setReply(QStringLiteral("/installer.exe"), {200, bytes, "application/octet-stream"});
        m_processes->failWith = QStringLiteral("Permission denied");

        waitForTask(m_widget->downloadAndUpdate(m_server->baseUrl() + QStringLiteral("installer.exe")));

        // The installer stays on disk although it could not be started, and the attempt is counted
        // because the fake records it before it reports the error.
        QCOMPARE(readFile(InstallerDownload::installerPath()), bytes);
        QCOMPARE(m_processes->starts.size(), 1);
        QCOMPARE(flashText(), QStringLiteral("Update failed: Cannot start the installer: Permission denied"));
        // The published document is not ours: no session headers go with the download.
        QVERIFY(m_server->requests().last().header("cookie").isEmpty());
    }

    // The server stays silent, so the first download hangs until the shortened stall timeout ends
    // it. That leaves time for a second call, which has to return without sending a request.
    void oneDownloadAtATime()
    {
        SettingsActionTimings fast;
        fast.downloadStallTimeout = std::chrono::milliseconds(400);
        SettingsActionTimings::setForTesting(fast);
        m_server->setSilent(QStringLiteral("/installer.exe"));
        const QString url = m_server->baseUrl() + QStringLiteral("installer.exe");

        auto running = m_widget->downloadAndUpdate(url);
        QVERIFY(m_widget->isDownloading);
        waitForTask(m_widget->downloadAndUpdate(url));
        // Polled, as the first request goes out while the event loop runs. The same count after
        // the end shows that the second call did not send one later.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countFor(QStringLiteral("/installer.exe")), 1, 5000);

        waitForTask(std::move(running));
        QVERIFY(!m_widget->isDownloading);
        QCOMPARE(m_server->countFor(QStringLiteral("/installer.exe")), 1);
        QVERIFY2(flashText().startsWith(QStringLiteral("Update failed: Download failed: ")), qPrintable(flashText()));
        QVERIFY(m_processes->starts.isEmpty());
        // The scratch folder is new for this test, so a file here could only come from the broken
        // download.
        QVERIFY(!QFile::exists(InstallerDownload::installerPath()));
    }
};

// Supplies main() with the application object that the widgets and event loops need. The include
// after it brings in the moc output, which a Q_OBJECT class declared in a .cpp file requires.
QTEST_MAIN(TestSettingsActions)
#include "test_settings_actions.moc"

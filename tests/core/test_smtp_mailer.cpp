// The error-report mailer against our SMTP sink on loopback (STARTTLS
// required, AUTH checked), and against servers it must refuse to use.
#include "core/network/smtp_mailer.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/mail_sink.h"
#include "support/rest_targets.h"
#include "support/wait_for.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// The sink's parsed sender and envelope are compared with these two addresses, so both must appear
// unchanged in the message handed to the mailer.
const QString kSender = QStringLiteral("reports@brivana.test");
const QString kReceiver = QStringLiteral("support@brivana.test");

// Returns the full path, ready for use as an attachment. A short write counts as a failure like a
// failed open, and qFatal ends the whole run, since no row could mean anything without its file.
// The file closes when the function returns, so its bytes are flushed before a caller reads them.
QString writeFile(const QString &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray binaryBytes()
{
    QByteArray bytes;
    // 37 is odd, so 256 steps in a row give each byte value once: 11, 48, 85 and so on, wrapping
    // to 14 at i = 7. The 3000 bytes therefore include NUL, CR and LF, which a transfer that
    // treats the attachment as text would damage.
    for (int i = 0; i < 3000; ++i)
        bytes.append(char((i * 37 + 11) % 256));
    return bytes;
}

MailMessage reportMessage(const QStringList &files)
{
    // The fields are filled by position, so this order must follow the declaration of MailMessage.
    // Tests that need another recipient or subject overwrite those fields afterwards.
    return MailMessage{QStringLiteral("Brivana"), kSender, kReceiver, QStringLiteral("UI Error logs reported"),
                       QStringLiteral("UI Error logs are reported by user U-1 from pos POS-1 for store STR-1\n\n"
                                      "This zip file contains the latest logs from: logs"),
                       files};
}

// True when some log line shows the password or one of the Base64 forms it travels in.
bool logShowsPassword(const QString &user, const QString &password)
{
    QByteArray plain;
    // AUTH PLAIN sends NUL, user, NUL, password as one Base64 text, while AUTH LOGIN encodes the
    // password alone. The joined form needs its own entry because the user name shifts the Base64
    // groups: user "u" with password "p" becomes "AHUAcA==", in which the lone encoding of "p"
    // does not appear.
    plain.append('\0').append(user.toUtf8()).append('\0').append(password.toUtf8());
    const QStringList forms{password, QString::fromLatin1(password.toUtf8().toBase64()),
                            QString::fromLatin1(plain.toBase64())};
    for (const QString &form : forms)
        if (logContains(form))
            return true;
    return false;
}

// The peer a failure row talks to: the mail sink, a port where nothing listens, or a listener that
// accepts and then says nothing.
enum class Server { Sink, Down, Silent };

// What a failure row sets up.
struct FailureCase {
    Server server = Server::Sink;
    MailSink::Options sink;
    QString password;       // what the client logs in with
    bool trustSink = true;  // false: only the system's authorities
    QString problemCode;    // the first problem
    QString serverCode;     // a second problem from the server's reply; empty: none
    // Compared with whether the sink printed an "auth " line, so it tells a login that was refused
    // from one that was not attempted.
    bool loginReachesSink = false;
};

} // namespace

// QTest columns and QFETCH carry the struct through the meta-type system, and the macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(FailureCase)

class TestSmtpMailer : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<MailSink> m_sink;

    // Call this after m_sink->start(), as the tests do: the port and the authority file are read
    // from the running sink. Without trust the file name stays empty, and the sink's certificate
    // has no authority to vouch for it.
    SmtpServerSettings sinkServer(bool trust = true) const
    {
        SmtpServerSettings server;
        server.host = QStringLiteral("127.0.0.1");
        server.port = m_sink->port();
        server.caFile = trust ? m_sink->caFile() : QString();
        server.timeout = std::chrono::milliseconds(20000);
        return server;
    }

private Q_SLOTS:
    // Qt Test runs this before each data row, so no mail, log line or scratch file of one row is
    // counted in the next.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_sink = std::make_unique<MailSink>();
    }
    void cleanup()
    {
        m_sink.reset();
        m_fixture.reset();
    }

    void acceptedMessage_data()
    {
        // Each row takes one mechanism away from the sink, so the client has to use the one the
        // row is named after.
        QTest::addColumn<QStringList>("excludedAuth");
        QTest::newRow("AUTH PLAIN") << QStringList{QStringLiteral("LOGIN")};
        QTest::newRow("AUTH LOGIN") << QStringList{QStringLiteral("PLAIN")};
    }
    void acceptedMessage()
    {
        QFETCH(QStringList, excludedAuth);
        MailSink::Options options;
        options.excludedAuth = excludedAuth;
        QVERIFY(m_sink->start(options));
        const QByteArray zipBytes = binaryBytes();
        const QString zip = writeFile(m_fixture->scratch(), QStringLiteral("combined_logs_2026-12-15_10-00-00.zip"), zipBytes);
        const QString plain = writeFile(m_fixture->scratch(), QStringLiteral("notes.txt"), "line one\nline two\n");
        // The explicit length is needed because the data starts with a NUL: as a plain C string it
        // would end there and the file would be empty. Three control bytes, a space and "raw" make
        // 7.
        const QString bare = writeFile(m_fixture->scratch(), QStringLiteral("dump"), QByteArray("\x00\x01\x02 raw", 7));

        // On success the task yields the server's closing reply, which must start with 250. The
        // same text is looked for in the log below.
        const QString report = waitForTask(
            SmtpMailer::send(sinkServer(), options.user, options.password, reportMessage({zip, plain, bare})));

        QVERIFY2(report.startsWith(QStringLiteral("250 ")), qPrintable(report));
        const QList<ReceivedMail> mails = m_sink->messages();
        QCOMPARE(mails.size(), 1);
        const ReceivedMail &mail = mails.first();
        QCOMPARE(mail.authUser, options.user);
        QCOMPARE(mail.fromName, QStringLiteral("Brivana"));
        QCOMPARE(mail.fromAddress, kSender);
        // The envelope addresses are checked apart from the headers, since SMTP sends them as
        // separate commands and either pair could be wrong alone.
        QCOMPARE(mail.envelopeFrom, kSender);
        QCOMPARE(mail.envelopeTo, QStringList{kReceiver});
        QVERIFY2(mail.to.contains(kReceiver), qPrintable(mail.to));
        QCOMPARE(mail.subject, QStringLiteral("UI Error logs reported"));
        // Trimmed because the transfer may leave line ends after the text. The expected body comes
        // from a message without files, as the body does not depend on them.
        QCOMPARE(mail.body.trimmed(), reportMessage({}).body);

        // The count is checked before indexing, and the attachments must arrive in the order in
        // which the files were listed.
        QCOMPARE(mail.attachments.size(), 3);
        QCOMPARE(mail.attachments[0].filename, QStringLiteral("combined_logs_2026-12-15_10-00-00.zip"));
        QCOMPARE(mail.attachments[0].contentType, QStringLiteral("application/zip"));
        QCOMPARE(mail.attachments[0].data, zipBytes);
        QCOMPARE(mail.attachments[1].filename, QStringLiteral("notes.txt"));
        QCOMPARE(mail.attachments[1].contentType, QStringLiteral("text/plain"));
        QCOMPARE(mail.attachments[1].data, QByteArray("line one\nline two\n"));
        QCOMPARE(mail.attachments[2].filename, QStringLiteral("dump"));
        // A file name without an extension falls back to the general binary type.
        QCOMPARE(mail.attachments[2].contentType, QStringLiteral("application/octet-stream"));
        QCOMPARE(mail.attachments[2].data, QByteArray("\x00\x01\x02 raw", 7));

        for (const QString &path : {zip, plain, bare})
            QVERIFY2(logContains(QStringLiteral("Added attachment: ") + path), qPrintable(path));
        // The summary line carries both the number of attachments and the server's reply, and has
        // to appear exactly once.
        QCOMPARE(logCount(QStringLiteral("Message sent with 3 attachments: ") + report), 1);
        QVERIFY(!logShowsPassword(options.user, options.password));
    }

    void failures_data()
    {
        QTest::addColumn<FailureCase>("failure");
        // Supplies the password the sink accepts, so that rows about other faults cannot fail at
        // the login instead.
        const MailSink::Options standard;

        FailureCase wrongPassword;
        wrongPassword.password = QStringLiteral("not-the-pass-91");
        wrongPassword.problemCode = QString::number(67);
        wrongPassword.serverCode = QString::number(535);
        wrongPassword.loginReachesSink = true;
        QTest::newRow("wrong password, AUTH PLAIN") << wrongPassword;
        // The first row already holds its own copy of the case, so changing the variable here
        // affects only the second row, which leaves AUTH LOGIN as the way in.
        wrongPassword.sink.excludedAuth = QStringList{QStringLiteral("PLAIN")};
        QTest::newRow("wrong password, AUTH LOGIN") << wrongPassword;

        FailureCase down;
        down.server = Server::Down;
        down.password = standard.password;
        down.problemCode = QString::number(7);
        QTest::newRow("server down") << down;

        FailureCase silent;
        silent.server = Server::Silent;
        silent.password = standard.password;
        silent.problemCode = QString::number(28);
        QTest::newRow("server that never greets: the time-out ends it") << silent;

        FailureCase plainOnly;
        plainOnly.sink.offerStartTls = false;
        // The password is correct here, so the refusal comes from the missing encryption alone,
        // and loginReachesSink stays false.
        plainOnly.password = standard.password;
        plainOnly.problemCode = QString::number(64);
        QTest::newRow("no STARTTLS offered: no login in the clear") << plainOnly;

        FailureCase untrusted;
        untrusted.password = standard.password;
        untrusted.trustSink = false;
        untrusted.problemCode = QString::number(60);
        QTest::newRow("certificate of an untrusted authority") << untrusted;

        FailureCase otherHost;
        otherHost.sink.certNames = QStringLiteral("mail.elsewhere.test");
        otherHost.password = standard.password;
        otherHost.problemCode = QString::number(60);
        QTest::newRow("certificate for another host") << otherHost;
    }
    void failures()
    {
        QFETCH(FailureCase, failure);
        SmtpServerSettings server;
        QTcpServer silentServer;
        QList<QTcpSocket *> held;
        if (failure.server == Server::Sink) {
            QVERIFY(m_sink->start(failure.sink));
            server = sinkServer(failure.trustSink);
        } else {
            server.host = QStringLiteral("127.0.0.1");
            // Short, because the silent row can end only through this time-out and waits for all
            // of it.
            server.timeout = std::chrono::milliseconds(1500);
            if (failure.server == Server::Down) {
                server.port = unusedLoopbackPort();
            } else {
                QVERIFY(silentServer.listen(QHostAddress::LocalHost));
                // Accepted sockets are kept open without a word written to them. Closing them
                // would give the client a dropped connection instead of a silent one.
                connect(&silentServer, &QTcpServer::newConnection, this,
                        [&] { held << silentServer.nextPendingConnection(); });
                server.port = silentServer.serverPort();
            }
        }
        const QString zip = writeFile(m_fixture->scratch(), QStringLiteral("logs.zip"), binaryBytes());

        QString error;
        // Caught by hand because the list of problems has to be examined. QFAIL leaves the test if
        // the send returns normally, and an exception of another type is not caught here and fails
        // the row.
        try {
            waitForTask(SmtpMailer::send(server, failure.sink.user, failure.password, reportMessage({zip})));
            QFAIL("the message went through");
        } catch (const SmtpDeliveryError &e) {
            error = QString::fromUtf8(e.what());
            QVERIFY(!e.problems().isEmpty());
            QCOMPARE(e.problems().first().code, failure.problemCode);
            if (!failure.serverCode.isEmpty()) {
                // The size is checked first so that at(1) is valid. The client's own problem comes
                // first and the server's reply code second: 67, then 535 for a wrong password.
                QCOMPARE(e.problems().size(), 2);
                QCOMPARE(e.problems().at(1).code, failure.serverCode);
            }
        }
        QVERIFY2(error.startsWith(QStringLiteral("Message not sent: ") + failure.problemCode), qPrintable(error));
        QCOMPARE(logCount(QStringLiteral("Message not sent.")), 1);
        QVERIFY(logContains(QStringLiteral("Problem: ") + failure.problemCode + QStringLiteral(": ")));
        if (!failure.serverCode.isEmpty())
            QVERIFY(logContains(QStringLiteral("Problem: ") + failure.serverCode + QStringLiteral(": ")));
        // Expected even when no server answers, so the attachment must be added and logged before
        // the connection fails.
        QVERIFY(logContains(QStringLiteral("Added attachment: ") + zip));
        QVERIFY(!logContains(QStringLiteral("Message sent with")));
        QVERIFY(!logShowsPassword(failure.sink.user, failure.password));
        // In the wrong-password rows the sink's password differs from the one sent, so both are
        // looked for.
        QVERIFY(!logShowsPassword(failure.sink.user, failure.sink.password));

        if (failure.server == Server::Sink) {
            QVERIFY(m_sink->messages().isEmpty());
            const QString printed = QString::fromUtf8(m_sink->output());
            // For the rows without STARTTLS or with a refused certificate this must be false: the
            // client has to stop before it logs in.
            QCOMPARE(printed.contains(QStringLiteral("auth ")), failure.loginReachesSink);
            QVERIFY(!printed.contains(failure.password));
        }
        // The sockets are children of silentServer. Deleting them while it still exists takes them
        // off its child list, so they are not deleted a second time.
        qDeleteAll(held);
    }

    // Refused before any connection: nothing a server could be told.
    void refusedBeforeSending_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("attachmentExists");
        const QString subject = QStringLiteral("UI Error logs reported");
        // Each row spoils one input and leaves the others valid, so the refusal can be traced to
        // that input.
        QTest::newRow("no password") << QString() << kReceiver << subject << true;
        QTest::newRow("no recipient") << QStringLiteral("sink-pass-7Q") << QString() << subject << true;
        // The line break would end the header, and the rest would be read as a header of its own,
        // adding a hidden recipient. The subject row does the same with a bare line feed.
        QTest::newRow("recipient smuggling a header")
            << QStringLiteral("sink-pass-7Q") << kReceiver + QStringLiteral("\r\nBcc: other@elsewhere.test") << subject
            << true;
        QTest::newRow("subject smuggling a header")
            << QStringLiteral("sink-pass-7Q") << kReceiver << subject + QStringLiteral("\nBcc: other@elsewhere.test")
            << true;
        QTest::newRow("missing attachment") << QStringLiteral("sink-pass-7Q") << kReceiver << subject << false;
    }
    void refusedBeforeSending()
    {
        QFETCH(QString, password);
        QFETCH(QString, recipient);
        QFETCH(QString, subject);
        QFETCH(bool, attachmentExists);
        // The sink runs and would accept this user, so a message or login that slipped through
        // would show up in the checks below.
        QVERIFY(m_sink->start());
        const QString file = attachmentExists ? writeFile(m_fixture->scratch(), QStringLiteral("logs.zip"), "zip")
                                              : m_fixture->scratch() + QStringLiteral("/gone.zip");
        MailMessage message = reportMessage({file});
        message.to = recipient;
        message.subject = subject;
        // Bad input is reported as std::invalid_argument, unlike SmtpDeliveryError, which the
        // failure rows expect once a delivery has been tried.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 waitForTask(SmtpMailer::send(sinkServer(), MailSink::Options{}.user, password, message)));
        QVERIFY(m_sink->messages().isEmpty());
        QVERIFY(!m_sink->output().contains("auth "));
    }

    void settingsFromEnvironment_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("port");
        QTest::addColumn<QByteArray>("caFile");
        QTest::addColumn<QString>("expectedHost");
        QTest::addColumn<int>("expectedPort");
        QTest::addColumn<QString>("expectedCaFile");
        QTest::newRow("defaults") << QByteArray() << QByteArray() << QByteArray() << QStringLiteral("smtp.gmail.com")
                                  << 587 << QString();
        QTest::newRow("all set") << QByteArray("127.0.0.1") << QByteArray("2525") << QByteArray("/tmp/sink/cert.pem")
                                 << QStringLiteral("127.0.0.1") << 2525 << QStringLiteral("/tmp/sink/cert.pem");
        // The text starts with digits, but a port is taken only if all of it is a number; reading
        // just the leading part would give 25.
        QTest::newRow("port not a number keeps 587")
            << QByteArray("mail.example.test") << QByteArray("25x") << QByteArray() << QStringLiteral("mail.example.test")
            << 587 << QString();
        // A port has 16 bits, so the limit is 65535. Cut to 16 bits, 70000 would become 4464
        // instead of keeping the default.
        QTest::newRow("port out of range keeps 587")
            << QByteArray() << QByteArray("70000") << QByteArray() << QStringLiteral("smtp.gmail.com") << 587 << QString();
    }
    void settingsFromEnvironment()
    {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, port);
        QFETCH(QByteArray, caFile);
        // An empty column means the variable is not set at all, which also clears a value
        // inherited from the shell that started the tests.
        const auto set = [](const char *name, const QByteArray &value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        set("BRIVANA_SMTP_HOST", host);
        set("BRIVANA_SMTP_PORT", port);
        set("BRIVANA_SMTP_CA_FILE", caFile);
        const SmtpServerSettings settings = SmtpServerSettings::fromEnvironment();
        // Unset before the checks, because a failing QTEST returns at once and would leave the
        // values to later rows.
        qunsetenv("BRIVANA_SMTP_HOST");
        qunsetenv("BRIVANA_SMTP_PORT");
        qunsetenv("BRIVANA_SMTP_CA_FILE");
        QTEST(settings.host, "expectedHost");
        QTEST(settings.port, "expectedPort");
        QTEST(settings.caFile, "expectedCaFile");
    }
};

QTEST_MAIN(TestSmtpMailer)
#include "test_smtp_mailer.moc"

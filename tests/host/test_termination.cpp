/*
 * Starts the real host against a local server, sends it signals and reads its exit code and its
 * log files. A single SIGINT or SIGTERM must lead through the ordinary closing steps to exit code
 * 0. A second signal during closing must end the program at once; that test keeps the logout
 * pending with a server that never replies. Signals go out only after the startup line has been
 * seen.
 */
#include "support/backend_process.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {
// Joins the text of the .txt files in the logs folder. A missing folder or a file that does not
// open adds nothing and raises no error.
QByteArray logsIn(const QString &documents)
{
    QByteArray all;
    const QDir logs(documents + QStringLiteral("/logs"));
    for (const QFileInfo &fi : logs.entryInfoList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile f(fi.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}
} // namespace

// SIGINT and SIGTERM close the host as its close button does, without the
// confirmation: logout, log written, clean exit.
class TestTermination : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    void startHost(QProcess &host, const QString &baseUrl, const QString &documents)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The runs share this runtime folder and with it the single-instance lock, so one host
        // must have ended before the next starts. The documents folder differs per run, which
        // keeps the logs apart.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("BRIVANA_DOCUMENTS_DIR"), documents);
        env.insert(QStringLiteral("BRIVANA_PREFERENCES_FILE"), documents + QStringLiteral("/prefs.ini"));
        env.insert(QStringLiteral("BRIVANA_BASE_URL"), baseUrl);
        host.setProcessEnvironment(env);
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(QStringLiteral(BRIVANA_HOST_PATH), {});
    }
    static bool waitForStartup(QProcess &host)
    {
        QByteArray out;
        QDeadlineTimer deadline(20000);
        while (!out.contains("STARTUP    | Starting Brivana...") && !deadline.hasExpired()
               && host.state() != QProcess::NotRunning) {
            host.waitForReadyRead(200);
            out += host.readAll();
        }
        return out.contains("STARTUP    | Starting Brivana...");
    }

private Q_SLOTS:
    void signalClosesLikeTheCloseButton_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void signalClosesLikeTheCloseButton()
    {
        QFETCH(int, signalNumber);
        BackendProcess backend;
        QVERIFY(backend.start());
        const QString documents = m_dir.filePath(QStringLiteral("documents-%1").arg(signalNumber));
        QProcess host;
        startHost(host, backend.baseUrl(), documents);
        QVERIFY(waitForStartup(host));

        QCOMPARE(::kill(static_cast<pid_t>(host.processId()), signalNumber), 0);
        QVERIFY(host.waitForFinished(20000));
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 0);

        // Read only after the process has ended, when it can add nothing more to the log.
        const QByteArray log = logsIn(documents);
        const QList<QByteArray> inOrder{QStringLiteral("Signal %1 received, closing app...").arg(signalNumber).toUtf8(),
                                        "Close requested without confirmation, closing app...",
                                        "App is closing, performing cleanup...", "Cleanup done, closing app."};
        // Each search starts behind the previous match, so the lines must appear in this order and
        // not merely somewhere in the log.
        qsizetype from = 0;
        for (const QByteArray &line : inOrder) {
            const qsizetype at = log.indexOf(line, from);
            QVERIFY2(at >= 0, line.constData());
            from = at + line.size();
        }
        QVERIFY(!log.contains("showing confirmation dialog"));
    }

    void secondSignalWhileClosingEndsAtOnce()
    {
        // A server that takes the logout and never answers keeps the app closing.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QString documents = m_dir.filePath(QStringLiteral("documents-twice"));
        QProcess host;
        startHost(host, QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()), documents);
        QVERIFY(waitForStartup(host));
        QCOMPARE(::kill(static_cast<pid_t>(host.processId()), SIGINT), 0);

        // Wait until the closing logout has reached the server.
        bool logoutSeen = false;
        // Keeps the accepted connections open, since closing one would end the logout request the
        // app is waiting on. Declared after silent so that the sockets, which are children of the
        // server, are deleted before it; the other way round they would be deleted twice.
        std::vector<std::unique_ptr<QTcpSocket>> held;
        QDeadlineTimer deadline(15000);
        while (!logoutSeen && !deadline.hasExpired()) {
            // Connections that arrive together are taken in one go: serve those first.
            if (!silent.hasPendingConnections() && !silent.waitForNewConnection(200))
                continue;
            std::unique_ptr<QTcpSocket> socket(silent.nextPendingConnection());
            QByteArray request;
            // The request line is enough, as it carries the path; the loop stops once a line end
            // has come or after 2 s without data.
            while (!request.contains("\r\n") && socket->waitForReadyRead(2000))
                request += socket->readAll();
            // A connection with another request is kept unanswered too, and the search goes on
            // with the next one.
            logoutSeen = request.contains("/logoutSession/");
            held.push_back(std::move(socket));
        }
        QVERIFY(logoutSeen);

        QCOMPARE(::kill(static_cast<pid_t>(host.processId()), SIGINT), 0);
        QVERIFY(host.waitForFinished(20000));
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        // The shell convention for an end by signal, here 128 + 2 = 130, but returned by the
        // program itself: NormalExit above shows that the signal did not kill it.
        QCOMPARE(host.exitCode(), 128 + SIGINT);
        const QByteArray log = logsIn(documents);
        QVERIFY(log.contains("App is closing, performing cleanup..."));
        QVERIFY(log.contains("Signal 2 received again while closing, ending now."));
        QVERIFY(!log.contains("Cleanup done, closing app.")); // it did not wait for the logout
    }
};

QTEST_GUILESS_MAIN(TestTermination)
#include "test_termination.moc"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The host program as a user starts it: twice, the second start shows nothing.
class TestSingleInstance : public QObject {
    Q_OBJECT
private:
    QProcessEnvironment environment(const QTemporaryDir &dir) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), dir.path()); // the lock lives here
        env.insert(QStringLiteral("BRIVANA_DOCUMENTS_DIR"), dir.filePath(QStringLiteral("documents")));
        env.insert(QStringLiteral("BRIVANA_PREFERENCES_FILE"), dir.filePath(QStringLiteral("prefs.ini")));
        env.insert(QStringLiteral("BRIVANA_BASE_URL"), QStringLiteral("http://127.0.0.1:9/"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        return env;
    }

private Q_SLOTS:
    void secondInstanceEndsAndFirstRuns()
    {
        QTemporaryDir dir;
        QProcess first;
        first.setProcessEnvironment(environment(dir));
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(QStringLiteral(BRIVANA_HOST_PATH), {});
        QVERIFY(first.waitForStarted());
        // The first instance says it is starting once its window is up.
        QByteArray out;
        QDeadlineTimer deadline(20000);
        while (!out.contains("STARTUP    | Starting Brivana...") && !deadline.hasExpired()) {
            first.waitForReadyRead(200);
            out += first.readAll();
        }
        QVERIFY2(out.contains("STARTUP    | Starting Brivana..."), out.constData());

        QProcess second;
        second.setProcessEnvironment(environment(dir));
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(BRIVANA_HOST_PATH), {});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAll().contains("Starting Brivana"));

        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        if (!first.waitForFinished(5000)) {
            first.kill();
            first.waitForFinished(5000);
        }
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"

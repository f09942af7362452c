// A test skips only for what this machine lacks, through support/machine_skip.h:
// no test skips in silence for the state of the build, and under CI a program
// that the set-up installs is no reason to skip.
#include "support/machine_skip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char *const kProbe = "BRIVANA_SKIP_PROBE";

// Skips of the test sources below `tests` that go round the helper: Qt's own
// skip, by its macro or its function. The helper itself is the one exception.
QStringList skipsRoundTheHelper(const QString &tests)
{
    static const QRegularExpression skip(QStringLiteral("\\bQSKIP\\b|\\bqSkip\\s*\\("));
    const QDir root(tests);
    QStringList wrong;
    QDirIterator it(tests, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString name = root.relativeFilePath(file);
        if (name == QLatin1String("support/machine_skip.h"))
            continue;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        int number = 0;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine());
            ++number;
            if (skip.match(line).hasMatch())
                wrong << QStringLiteral("%1:%2: %3").arg(name).arg(number).arg(line.trimmed());
        }
    }
    wrong.sort();
    return wrong;
}

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

struct ProbeRun {
    int exitCode = -1;
    QString output;
};

// This program run again on one of its probes, with CI set or not.
ProbeRun runProbe(const QString &function, bool ci)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kProbe), QStringLiteral("1"));
    if (ci)
        env.insert(QStringLiteral("CI"), QStringLiteral("true"));
    else
        env.remove(QStringLiteral("CI"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {function});
    ProbeRun run;
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
        return run;
    }
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.output = QString::fromUtf8(child.readAll());
    return run;
}

} // namespace

class TestSkips : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The check on a small tree: every way round the helper is found. (Qt's
    // names are split here, so that this file passes its own check.)
    void checkFindsSkipsRoundTheHelper()
    {
        QTemporaryDir dir;
        const QString tests = dir.path();
        writeFile(tests + QStringLiteral("/support/machine_skip.h"), "#define X Q" "SKIP(\"y\")\n");
        writeFile(tests + QStringLiteral("/sales/test_a.cpp"),
                  "void f()\n{\n    if (built)\n        Q" "SKIP(\"the screen is in this build\");\n}\n");
        writeFile(tests + QStringLiteral("/core/test_b.cpp"), "    QTest::q" "Skip(\"later\", __FILE__, __LINE__);\n");
        writeFile(tests + QStringLiteral("/core/test_c.cpp"),
                  "    SKIP_WITHOUT_PROGRAM(QStringLiteral(\"openssl\"));\n    SKIP_MACHINE_LACKS(what);\n"
                  "    // Q" "SKIPPED is no skip\n");
        writeFile(tests + QStringLiteral("/support/helper.h"), "#define LATER(x) Q" "SKIP(x)\n");
        QCOMPARE(skipsRoundTheHelper(tests),
                 (QStringList{QStringLiteral("core/test_b.cpp:1: QTest::q" "Skip(\"later\", __FILE__, __LINE__);"),
                              QStringLiteral("sales/test_a.cpp:4: Q" "SKIP(\"the screen is in this build\");"),
                              QStringLiteral("support/helper.h:1: #define LATER(x) Q" "SKIP(x)")}));
    }

    void everySkipGoesThroughTheHelper()
    {
        const QStringList wrong = skipsRoundTheHelper(QStringLiteral(BRIVANA_TESTS_SOURCE_DIR));
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(QLatin1Char('\n'))));
    }

    // What each skip does with and without CI, seen from a run of this program.
    void helperUnderCiAndElsewhere_data()
    {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<bool>("ci");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("reason");
        const QString program = QStringLiteral("this machine has no brivana-no-such-program program on PATH");
        const QString file = QStringLiteral("this machine lacks a file that is never there");
        QTest::newRow("missing program, developer") << "probeMissingProgram" << false << false << program;
        QTest::newRow("missing program, CI") << "probeMissingProgram" << true << true << program;
        QTest::newRow("missing system file, developer") << "probeMissingSystemFile" << false << false << file;
        QTest::newRow("missing system file, CI") << "probeMissingSystemFile" << true << false << file;
    }
    void helperUnderCiAndElsewhere()
    {
        QFETCH(QString, probe);
        QFETCH(bool, ci);
        QFETCH(bool, fails);
        QFETCH(QString, reason);
        const ProbeRun run = runProbe(probe, ci);
        QVERIFY2(run.exitCode >= 0, qPrintable(run.output));
        QCOMPARE(run.exitCode != 0, fails);
        QVERIFY2(run.output.contains(reason), qPrintable(run.output));
        const QString verdict = fails ? QStringLiteral("FAIL!  : TestSkips::") : QStringLiteral("SKIP   : TestSkips::");
        QVERIFY2(run.output.contains(verdict + probe), qPrintable(run.output));
    }

    // The probes: they do their skip only when this program runs them on purpose.
    void probeMissingProgram()
    {
        if (!qEnvironmentVariableIsSet(kProbe))
            return;
        SKIP_WITHOUT_PROGRAM(QStringLiteral("brivana-no-such-program"));
    }
    void probeMissingSystemFile()
    {
        if (!qEnvironmentVariableIsSet(kProbe))
            return;
        SKIP_MACHINE_LACKS(QStringLiteral("a file that is never there"));
    }
};

QTEST_GUILESS_MAIN(TestSkips)
#include "test_skips.moc"

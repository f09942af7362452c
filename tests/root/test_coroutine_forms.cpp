// Two forms g++ 12 compiles wrongly inside a coroutine, kept out of the tree:
//  - a lambda with captures written inside a co_await expression: its closure
//    is destroyed twice (a captured QPointer or shared_ptr then releases its
//    count once too often and the heap is corrupted later, far from the cause);
//  - a co_await inside ?: (the awaited value comes back corrupt).
// Both are written as a named value first and a plain co_await after.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

namespace {

// Comments and the insides of string and character literals become spaces, so
// a "?" or "[x]" in a text is not taken for code. Raw strings are not used here.
QString codeOnly(const QString &source)
{
    QString out = source;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < n ? out.at(i + 1) : QChar();
        if (c == u'/' && next == u'/') {
            while (i < n && out.at(i) != u'\n')
                out[i++] = u' ';
        } else if (c == u'/' && next == u'*') {
            while (i < n && !(out.at(i) == u'*' && i + 1 < n && out.at(i + 1) == u'/')) {
                if (out.at(i) != u'\n')
                    out[i] = u' ';
                ++i;
            }
            if (i + 1 < n) {
                out[i] = u' ';
                out[i + 1] = u' ';
                ++i;
            }
        } else if (c == u'"' || c == u'\'') {
            // A digit separator (1'000) is no character literal.
            if (c == u'\'' && i > 0 && out.at(i - 1).isDigit())
                continue;
            ++i;
            while (i < n && out.at(i) != c && out.at(i) != u'\n') {
                if (out.at(i) == u'\\' && i + 1 < n)
                    out[i++] = u' ';
                out[i++] = u' ';
            }
        }
    }
    return out;
}

struct Finding {
    int line = 0;
    QString what;
};

// Each co_await's statement: from the last ; { or } before it to the ; that
// ends it at its own bracket depth.
QList<Finding> findBadForms(const QString &source)
{
    static const QRegularExpression awaitWord(QStringLiteral("\\bco_await\\b"));
    static const QRegularExpression capturingLambda(QStringLiteral("\\[\\s*[^\\]\\s][^\\]]*\\]\\s*(\\(|\\{|mutable\\b|->)"));
    const QString code = codeOnly(source);
    QList<Finding> found;
    auto it = awaitWord.globalMatch(code);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        qsizetype start = m.capturedStart();
        while (start > 0 && code.at(start - 1) != u';' && code.at(start - 1) != u'{' && code.at(start - 1) != u'}')
            --start;
        qsizetype end = m.capturedEnd();
        int depth = 0;
        for (; end < code.size(); ++end) {
            const QChar c = code.at(end);
            if (c == u'(' || c == u'[' || c == u'{') {
                ++depth;
            } else if (c == u')' || c == u']' || c == u'}') {
                if (--depth < 0)
                    break;
            } else if (c == u';' && depth == 0) {
                break;
            }
        }
        const int line = int(code.left(m.capturedStart()).count(u'\n')) + 1;
        const QString awaited = code.mid(m.capturedEnd(), end - m.capturedEnd());
        if (capturingLambda.match(awaited).hasMatch())
            found.append({line, QStringLiteral("a capturing lambda inside a co_await")});
        if (code.mid(start, end - start).contains(u'?'))
            found.append({line, QStringLiteral("a co_await in a statement with ?:")});
    }
    return found;
}

} // namespace

class TestCoroutineForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theCheckTellsTheForms_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("expected");
        const QString lambda = QStringLiteral("a capturing lambda inside a co_await");
        const QString ternary = QStringLiteral("a co_await in a statement with ?:");
        QTest::newRow("lambda argument") << QStringLiteral("void f() {\n co_await run(m_tab, [self] { self->go(); });\n}")
                                         << QStringList{lambda};
        QTest::newRow("lambda on a later line")
            << QStringLiteral("x = co_await show(a,\n    [calls]() -> Task<void> { co_return; });") << QStringList{lambda};
        QTest::newRow("capture by init") << QStringLiteral("co_await run([s = QString()] {});") << QStringList{lambda};
        QTest::newRow("captureless lambda") << QStringLiteral("co_await run([](int) { return 1; });") << QStringList();
        QTest::newRow("named lambda") << QStringLiteral("auto f = [self] {};\nco_await run(std::move(f));")
                                      << QStringList();
        QTest::newRow("subscript") << QStringLiteral("co_await run(list[i]);") << QStringList();
        QTest::newRow("await in ?:") << QStringLiteral("co_return ok ? co_await a() : b;") << QStringList{ternary};
        QTest::newRow("?: in the awaited call") << QStringLiteral("r = co_await s(p ? p : q, 1);") << QStringList{ternary};
        QTest::newRow("?: in a text") << QStringLiteral("co_await get(url + QStringLiteral(\"find/?\"));")
                                      << QStringList();
        QTest::newRow("?: in a comment") << QStringLiteral("// a ? b : c\nco_await get(url);") << QStringList();
        QTest::newRow("?: in the statement before") << QStringLiteral("x = a ? b : c;\nco_await get(x);")
                                                    << QStringList();
        QTest::newRow("await inside a lambda body")
            << QStringLiteral("auto t = [self]() -> Task<void> { co_await get(u); };") << QStringList();
        QTest::newRow("digit separator") << QStringLiteral("n = 1'000;\nco_await wait(n);") << QStringList();
    }

    void theCheckTellsTheForms()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, expected);
        QStringList whats;
        for (const Finding &f : findBadForms(source))
            whats << f.what;
        QCOMPARE(whats, expected);
    }

    void theTreeHasNeither()
    {
        const QString root = QDir::cleanPath(QStringLiteral(BRIVANA_TESTS_SOURCE_DIR "/.."));
        QStringList problems;
        int files = 0;
        for (const QString &folder : {QStringLiteral("src"), QStringLiteral("backend"), QStringLiteral("tests")}) {
            QDirIterator it(root + u'/' + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                // This file spells the forms out in its cases.
                if (path.endsWith(QStringLiteral("test_coroutine_forms.cpp")))
                    continue;
                QFile f(path);
                QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
                ++files;
                for (const Finding &finding : findBadForms(QString::fromUtf8(f.readAll())))
                    problems << QDir(root).relativeFilePath(path) + u':' + QString::number(finding.line) + u' '
                                    + finding.what;
            }
        }
        QVERIFY(files > 0);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestCoroutineForms)
#include "test_coroutine_forms.moc"

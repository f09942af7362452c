// The CSV export of a report: the text as written (titles, cells, heading, quoting), the file
// name kept inside the chosen folder, and the export against the stand-in with every way it
// can end — each one clearing the running mark and calling the caller's end action.
#include "core/calculations/calculation_clock.h"
#include "reports/services/report_services.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/flash_text.h"
#include "support/rest_targets.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// The expected file names end with this moment, written as 2024-05-01_14-03-22.
const QDateTime kMoment(QDate(2024, 5, 1), QTime(14, 3, 22));

// Text that doesn't parse, or whose top level is no array, gives an empty array without an error,
// so a slip in a literal shows up as a case without rows.
QJsonArray jsonRows(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

// Two columns: Item read from "name" and Qty from "qty". When nothing is to be fetched, both
// service keys are left out and servicePath is ignored, so the export depends on the rows passed
// to it.
QJsonObject plainConfig(bool fetchFromService, const QString &servicePath = {})
{
    QJsonObject config{{"displayName", "Stock Check"},
                       {"columnMap", QJsonArray{QJsonObject{{"header", "Item"}, {"serviceResponseKey", "name"}},
                                                QJsonObject{{"header", "Qty"}, {"serviceResponseKey", "qty"}}}}};
    if (fetchFromService) {
        config.insert("fetchFromService", true);
        config.insert("servicePath", servicePath);
    }
    return config;
}

} // namespace

// The static helpers for text, columns and file name are tested directly on their arguments. Whole
// exports go through exportReport(), with the folder dialog and the opening of files replaced by
// fakes, and are judged by what a user or caller would notice: the two actions, the flash message,
// the files in the folder and the opened addresses.
class TestReportServices : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // The fakes are reached through pointers, so setting folderAnswer or reading opened here works
    // on the same objects that the export uses.
    FakePlatform m_platform;
    // Made anew for each test and deleted with its contents, so a file found in it was written by
    // the current case.
    std::unique_ptr<QTemporaryDir> m_folder;

    struct Run {
        QStringList calls; // "start" and "end", in the order they came
        QString flash;
    };

    // One export to its end, with what the caller's actions saw.
    Run exportReport(const QString &name, const QString &heading = {}, const QJsonArray &rows = {},
                     const QJsonObject &config = {})
    {
        // The callbacks hold this by reference, so the export has to be over before the function
        // returns. That is why the wait stands here and the task isn't handed back.
        Run run;
        ReportServices *services = ReportServices::instance();
        waitForTask(services->excelExport([&] { run.calls << "start"; }, [&] { run.calls << "end"; },
                                          m_fixture->pushPage(), name, heading, rows, config));
        run.flash = flashText(m_fixture->window());
        return run;
    }

    // Hidden files aren't listed, since QDir::Hidden isn't given; on Unix a report whose name
    // began with a dot wouldn't be counted.
    QStringList written() const { return QDir(m_folder->path()).entryList(QDir::Files); }

    // Expects exactly one file. Otherwise it returns a marker such as "<0 files>", so a comparison
    // fails with the reason in its output and a missing file can't pass for an empty report.
    QString writtenText() const
    {
        const QStringList files = written();
        if (files.size() != 1)
            return QStringLiteral("<%1 files>").arg(files.size());
        QFile file(m_folder->filePath(files.first()));
        // Without QIODevice::Text the line ends are compared as written, with no translation on
        // any platform.
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<unreadable>");
        return QString::fromUtf8(file.readAll());
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        m_folder = std::make_unique<QTemporaryDir>();
        // The folder must exist before its path is given as the dialog's answer. Tests that need
        // another answer set it again after this.
        m_platform.fileDialogs->folderAnswer = m_folder->path();
        CalculationClock::setNow([] { return kMoment; });
    }
    void cleanup()
    {
        CalculationClock::reset();
        m_folder.reset();
        m_fixture.reset();
    }

    // Each case holds the complete expected text. Every row ends in a line feed and one more
    // closes the text, hence the two at the end.
    void csvText_data()
    {
        QTest::addColumn<QJsonArray>("rows");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("csv");

        const QStringList two{"Item", "Qty"};
        const QStringList keys{"name", "qty"};
        // Without rows neither the heading nor the titles are written.
        QTest::newRow("no rows, nothing at all") << QJsonArray() << two << keys << "Heading" << "";
        // A whole number is written without a decimal part, 12 and not 12.0, while 2.5 keeps its
        // own.
        QTest::newRow("plain rows, final empty line")
            << jsonRows(R"([{"name":"Dolo","qty":12},{"name":"Crocin","qty":2.5}])") << two << keys << ""
            << "Item,Qty\nDolo,12\nCrocin,2.5\n\n";
        QTest::newRow("a heading of one space is no heading")
            << jsonRows(R"([{"name":"A","qty":1}])") << two << keys << " " << "Item,Qty\nA,1\n\n";
        // The heading gets no quotes although it holds a comma, so a program reading the file as
        // CSV sees two cells in that line.
        QTest::newRow("a heading line as given")
            << jsonRows(R"([{"name":"A","qty":1}])") << two << keys << "Search: A, B" << "Search: A, B\nItem,Qty\nA,1\n\n";
        // Titles and cells differ. In a title the comma is taken out, yet the quotes it called for
        // are still written; in a cell, as in the next case, the comma stays.
        QTest::newRow("a title's commas go, its quotes stay")
            << jsonRows(R"([{"name":"A","qty":1}])") << QStringList{"Item", "Qty, Packs"} << keys << ""
            << "Item,\"Qty Packs\"\nA,1\n\n";
        QTest::newRow("a comma quotes the cell")
            << jsonRows(R"([{"name":"Tab, 10s","qty":1}])") << two << keys << "" << "Item,Qty\n\"Tab, 10s\",1\n\n";
        // The inner quote is doubled and the whole cell is put in quotes, so 5" strip becomes "5""
        // strip".
        QTest::newRow("a quote is doubled")
            << QJsonArray{QJsonObject{{"name", "5\" strip"}, {"qty", 1}}} << two << keys << "" << "Item,Qty\n\"5\"\" strip\",1\n\n";
        // The line feed is replaced before the need for quotes is decided, so each row stays on
        // one line of the file.
        QTest::newRow("a line feed becomes a space, unquoted")
            << QJsonArray{QJsonObject{{"name", "two\nlines"}, {"qty", 1}}} << two << keys << "" << "Item,Qty\ntwo lines,1\n\n";
        // A key the row doesn't have and a JSON null give the same text, the word null, and not an
        // empty cell.
        QTest::newRow("missing and null are null")
            << jsonRows(R"([{"name":null},{"qty":3}])") << two << keys << "" << "Item,Qty\nnull,null\nnull,3\n\n";
        // The row offers both a field called "stock.qty" with 7 and a nested one with 9. The
        // result is 7, so keys aren't split at the dot.
        QTest::newRow("a dotted key is a whole field name")
            << jsonRows(R"([{"stock.qty":7,"stock":{"qty":9}}])") << QStringList{"Packs"} << QStringList{"stock.qty"}
            << "" << "Packs\n7\n\n";
        // Nested values are written without quotes round their keys and strings. The commas inside
        // then put the whole cell in quotes, while the empty list has none and stays bare.
        QTest::newRow("true, false, nested values")
            << jsonRows(R"([{"name":true,"qty":{"a":1,"b":["x",2.5]}},{"name":false,"qty":[]}])") << two << keys << ""
            << "Item,Qty\ntrue,\"{a: 1, b: [x, 2.5]}\"\nfalse,[]\n\n";
        // The number 5 still takes up a line, with one empty cell per column, so two columns leave
        // a single comma. A real object that lacks a field gives null instead.
        QTest::newRow("a row that is no object gives empty cells")
            << jsonRows(R"([5,{"name":"A","qty":1}])") << two << keys << "" << "Item,Qty\n,\nA,1\n\n";
    }
    void csvText()
    {
        QFETCH(QJsonArray, rows);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, keys);
        QFETCH(QString, heading);
        QFETCH(QString, csv);
        QCOMPARE(ReportServices::jsonToCsv(rows, headers, keys, heading), csv);
    }

    // A composite column gives one CSV column per sub-field, line by line.
    void compositeColumns()
    {
        // The nested key is a list of lines, each a list of sub-fields, and is flattened in
        // reading order: quantity and tablets from the first line, value from the second. Their
        // titles come from tooltipText, and the column's own header, Stock, isn't used.
        const QJsonObject config = QJsonDocument::fromJson(R"({"columnMap": [
            {"header": "Item", "serviceResponseKey": "name"},
            {"header": "Stock", "serviceResponseKey": [[{"serviceResponseKey": "quantity", "tooltipText": "Packs"},
                                                        {"serviceResponseKey": "tablets", "tooltipText": "Loose"}],
                                                       [{"serviceResponseKey": "value", "tooltipText": "Value"}]]}]})")
                                       .object();
        QStringList titles, keys;
        QVERIFY(ReportServices::columnsOf(config, &titles, &keys));
        QCOMPARE(titles, (QStringList{"Item", "Packs", "Loose", "Value"}));
        QCOMPARE(keys, (QStringList{"name", "quantity", "tablets", "value"}));
        // columnMap must be an array. A caller has to test the result before it uses the two
        // lists, which here still hold values from the call above.
        QVERIFY(!ReportServices::columnsOf(QJsonObject{{"columnMap", "none"}}, &titles, &keys));
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("lower case, blanks as _") << "Sales Summary" << "sales_summary_2024-05-01_14-03-22.csv";
        // The slashes become underscores, the leading dots go and no pair of dots is left, so the
        // result is one plain file name without a path in it.
        QTest::newRow("no way out of the folder") << "../../etc/passwd" << "_._etc_passwd_2024-05-01_14-03-22.csv";
        QTest::newRow("no separator of any system") << "A/B\\C:D" << "a_b_c_d_2024-05-01_14-03-22.csv";
        QTest::newRow("no hidden file") << ".hidden" << "hidden_2024-05-01_14-03-22.csv";
        // An empty name falls back to "report"; without that the file name would begin with the
        // underscore before the date.
        QTest::newRow("no name") << "" << "report_2024-05-01_14-03-22.csv";
        // Only the name part is cut, and the time is added afterwards, so it stays whole. The 200
        // letters must remain more than kMaxNameLength for the case to show anything.
        QTest::newRow("a long name is cut") << QString(200, QLatin1Char('x'))
                                            << QString(ReportServices::kMaxNameLength, QLatin1Char('x'))
                                                   + "_2024-05-01_14-03-22.csv";
    }
    void fileName()
    {
        QFETCH(QString, displayName);
        QFETCH(QString, fileName);
        QCOMPARE(ReportServices::exportFileName(displayName, kMoment), fileName);
    }

    // The purchase list's own export: the configuration fetched, its rows fetched from the
    // path it names, written, opened, and said so.
    void thePurchaseListExportsAgainstTheStandIn()
    {
        BackendProcess backend;
        // The order matters: the session can be pointed at the backend only once it has started.
        QVERIFY2(backend.start() && useStandInSession(backend), backend.output().constData());
        const Run run = exportReport(QStringLiteral("purchase_list"));
        QCOMPARE(run.calls, (QStringList{"start", "end"}));
        QVERIFY(!ReportServices::instance()->isReportExporting());
        const QString path = m_folder->filePath(QStringLiteral("purchase_list_2024-05-01_14-03-22.csv"));
        QCOMPARE(written(), QStringList{QStringLiteral("purchase_list_2024-05-01_14-03-22.csv")});
        // The message uses the display name, while the file name uses its lower-case form with an
        // underscore.
        QCOMPARE(run.flash, QStringLiteral("Purchase List exported to ") + path);
        QCOMPARE(m_platform.urls->opened, QList<QUrl>{QUrl::fromLocalFile(path)});

        // Splitting at line feeds turns the two at the end into two empty pieces, so the count
        // below is one title line, 8 rows and 2 empties, 11 in all.
        const QStringList lines = writtenText().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("Item,Pack,Supplier,Quantity,Current Stock,Status"));
        // The seeded list: 8 rows, then the final empty line.
        QCOMPARE(lines.size(), 1 + 8 + 2);
        QVERIFY(lines.contains(QStringLiteral("Dextrava 10 100 ml,100 ml,Prenix Drug Distributors,4,41,BuyNow")));
        QVERIFY(lines.at(lines.size() - 2).isEmpty() && lines.last().isEmpty());
    }

    // A store with nothing on its list writes an empty file and says it did.
    void anEmptyListWritesAnEmptyFile()
    {
        BackendProcess backend;
        QVERIFY2(backend.start() && useStandInSession(backend, kDemoSecondStore), backend.output().constData());
        // Fetched rows that come back empty count as a success, unlike an empty list of rows
        // handed in, which ends in an error in failures_data().
        const Run run = exportReport(QStringLiteral("purchase_list"));
        QCOMPARE(run.calls, (QStringList{"start", "end"}));
        QVERIFY(run.flash.startsWith(QStringLiteral("Purchase List exported to ")));
        // An empty string here means one existing file without content; with no file at all the
        // helper would return "<0 files>".
        QCOMPARE(writtenText(), QString());
    }

    // Rows handed in, with a heading, and a configuration handed in: nothing is fetched.
    void rowsHandedIn()
    {
        m_platform.fileDialogs->folderAnswer = m_folder->path();
        // No backend is started in this test, so a fetch would have nothing to answer it.
        const Run run = exportReport(QStringLiteral("stock"), QStringLiteral("Store: Main"),
                                     jsonRows(R"([{"name":"A","qty":1}])"), plainConfig(false));
        QCOMPARE(run.calls, (QStringList{"start", "end"}));
        QCOMPARE(writtenText(), QStringLiteral("Store: Main\nItem,Qty\nA,1\n\n"));
        // The file is named after the configuration's displayName, "Stock Check", and not after
        // the report name "stock" passed in.
        QCOMPARE(written(), QStringList{QStringLiteral("stock_check_2024-05-01_14-03-22.csv")});
    }

    void failures_data()
    {
        QTest::addColumn<QString>("reportName");
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QJsonArray>("rows");
        QTest::addColumn<QString>("folder"); // "<temp>": the test's folder
        QTest::addColumn<QString>("flash");

        const QString temp = QStringLiteral("<temp>");
        const QJsonArray oneRow = jsonRows(R"([{"name":"A","qty":1}])");
        // An empty configuration object makes the export fetch one by the report name, and this
        // name is unknown to the backend.
        QTest::newRow("no such report") << "no_such_report" << QJsonObject() << QJsonArray() << temp
                                        << "ERROR: Report config fetch failed";
        // This path does answer, but with a configuration instead of a list of rows, so it is the
        // shape of the answer that gets refused.
        QTest::newRow("rows path answers no list")
            << "stock" << plainConfig(true, "getReportConfig/?reportName=purchase_list") << QJsonArray() << temp
            << "ERROR: Failed to fetch report data";
        QTest::newRow("rows path unknown") << "stock" << plainConfig(true, "noSuchRows/") << QJsonArray() << temp
                                           << "ERROR: Failed to fetch report data";
        QTest::newRow("no rows handed in") << "stock" << plainConfig(false) << QJsonArray() << temp
                                           << "ERROR: Failed to export report. Please try again after a while.";
        QTest::newRow("folder dialog cancelled") << "purchase_list" << QJsonObject() << QJsonArray() << ""
                                                 << "ERROR: Failed to export report as file save location not given";
        QTest::newRow("folder not writable")
            << "stock" << plainConfig(false) << oneRow << "/nonexistent/brivana"
            << "ERROR: Unable to write report file at given location: /nonexistent/brivana";
    }
    void failures()
    {
        QFETCH(QString, reportName);
        QFETCH(QJsonObject, config);
        QFETCH(QJsonArray, rows);
        QFETCH(QString, folder);
        QFETCH(QString, flash);
        // The backend runs in each case, also where nothing is fetched, so an error comes from the
        // case itself and not from a server that isn't there.
        BackendProcess backend;
        QVERIFY2(backend.start() && useStandInSession(backend), backend.output().constData());
        // The marker is resolved here because Qt Test calls the _data function before init(), when
        // m_folder doesn't point to a folder yet.
        m_platform.fileDialogs->folderAnswer = folder == QLatin1String("<temp>") ? m_folder->path() : folder;

        const Run run = exportReport(reportName, {}, rows, config);
        QCOMPARE(run.flash, flash);
        QCOMPARE(run.calls, (QStringList{"start", "end"}));
        // The instance is shared by the whole process, so a mark left set would turn away the
        // exports of later cases as well.
        QVERIFY(!ReportServices::instance()->isReportExporting());
        QVERIFY(written().isEmpty());
        QVERIFY(m_platform.urls->opened.isEmpty());
    }

    // While one export runs, another is answered at once with start and end and writes
    // nothing; the first still ends as it should.
    void oneExportAtATime()
    {
        BackendProcess backend;
        QVERIFY2(backend.start() && useStandInSession(backend), backend.output().constData());
        ReportServices *services = ReportServices::instance();
        QWidget *page = m_fixture->pushPage();
        QStringList first, second;
        // The call runs as far as its first suspension before it returns, so the start action has
        // been called and the mark set without a turn of the event loop.
        QCoro::Task<void> running = services->excelExport([&] { first << "start"; }, [&] { first << "end"; }, page,
                                                          QStringLiteral("purchase_list"));
        QVERIFY(services->isReportExporting());
        // This export has its rows and configuration at hand and could write a file of its own, so
        // the single file found at the end shows that it was turned away.
        waitForTask(services->excelExport([&] { second << "start"; }, [&] { second << "end"; }, page,
                                          QStringLiteral("stock"), {}, jsonRows(R"([{"name":"A","qty":1}])"),
                                          plainConfig(false)));
        QCOMPARE(second, (QStringList{"start", "end"}));
        // Turning the second export away must not end the first: its end action is still to come.
        QCOMPARE(first, QStringList{"start"});
        waitForTask(std::move(running));
        QCOMPARE(first, (QStringList{"start", "end"}));
        QCOMPARE(written(), QStringList{QStringLiteral("purchase_list_2024-05-01_14-03-22.csv")});
        QVERIFY(!services->isReportExporting());
    }
};

QTEST_MAIN(TestReportServices)
#include "test_report_services.moc"

// The one reader of tabular files: the kind by extension, the work off the UI
// thread, every failure logged and thrown, and .xls through the REST parser.
#include "backend/backend_test_client.h"
#include "core/files/file_rows.h"
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/http_response.h"
#include "core/session/session_utils.h"
#include "core/utils/reusable_methods.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "test_rows_biff.h"
#include "test_rows_text.h"
#include "test_rows_zip.h"

#include <QFile>
#include <QtTest>

namespace {

// The error a load ends with, or nothing.
struct LoadFailure {
    // Stays false when the load finishes normally.
    bool thrown = false;
    // Set for a FileRowsError only; any other standard exception leaves it empty and fills just
    // the message.
    std::optional<FileRowsError::Kind> kind;
    QString message;
};

LoadFailure failureOf(const QString &path)
{
    LoadFailure out;
    try {
        // Runs the load to its end, so an error of the task surfaces here and can be caught like
        // that of a plain call.
        waitForTask(ReusableMethods::loadRowsForExcel(path));
    } catch (const FileRowsError &e) {
        out = {true, e.kind(), e.message()};
    } catch (const std::exception &e) {
        out = {true, std::nullopt, QString::fromUtf8(e.what())};
    }
    return out;
}

} // namespace

class TestLoadRows : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_fixture;

    // Puts the bytes into the fixture's scratch folder under the given name and returns the full
    // path. The name matters, as its extension picks the reader.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_fixture->scratch() + QLatin1Char('/') + name;
        QFile file(path);
        // A short write counts as a failure too. qFatal ends the whole run, since a test on a
        // truncated file would mislead.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write a fixture");
        // The QFile closes as the function returns, which flushes the bytes before a loader opens
        // the path.
        return path;
    }

    // The second sheet has no row 1 and starts at row 2, so that a gap in the row numbers is
    // covered as well.
    static QByteArray twoSheetWorkbook()
    {
        WorkbookFixture wb;
        wb.sheets = {{QStringLiteral("Invoice"), "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Crocin</t></is></c>"
                                                 "<c r=\"B1\"><v>2</v></c></row>"},
                     {QStringLiteral("Notes"), "<row r=\"2\"><c r=\"A2\" t=\"b\"><v>1</v></c></row>"}};
        return wb.bytes();
    }

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void csvInAnyCase()
    {
        // In UTF-8 the byte E9 must be followed by continuation bytes, and a comma is none.
        // Decoding therefore fails, and the Windows-1252 fallback reads the byte as é.
        const QString path = write(QStringLiteral("stock.CSV"), "Name,Qty\r\ncaf\xE9,0042\r\n");
        QList<int> percents;
        const FileRows rows = waitForTask(ReusableMethods::loadRowsForExcel(path, [&](int p) { percents << p; }));
        // 0042 stays text with its leading zeros and is not turned into the number 42.
        QCOMPARE(rowsText(rows), QStringLiteral("s\"Name\" | s\"Qty\"\ns\"café\" | s\"0042\""));
        QVERIFY(logContains(QStringLiteral("UTF-8 decoding failed, attempting Windows-1252: ")));
        QVERIFY(logContains(QStringLiteral("CSV file decoded successfully with Windows-1252")));
        QVERIFY(!percents.isEmpty());
        // Progress may repeat a value but not go back, and it has to end at 100.
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        QCOMPARE(percents.last(), 100);
    }

    void xlsxSheetAfterSheet()
    {
        const QString path = write(QStringLiteral("invoice.Xlsx"), twoSheetWorkbook());
        const FileRows rows = waitForTask(ReusableMethods::loadRowsForExcel(path));
        // The sheets follow each other with nothing between them: Invoice gives the first row, the
        // absent row 1 of Notes becomes a row with one empty text, and its row 2 gives the
        // boolean.
        QCOMPARE(rowsText(rows), QStringLiteral("s\"Crocin\" | i2\ns\"\"\nb1"));
    }

    void failuresAreLoggedAndThrown_data()
    {
        QTest::addColumn<QString>("name"); // empty: a file that is not there
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // The extension is lowered before it is judged and reported, so .ODS appears as .ods in
        // the message.
        QTest::newRow("OpenDocument sheet") << QStringLiteral("stock.ODS") << QByteArray("x")
                                            << int(FileRowsError::Kind::UnsupportedExtension)
                                            << QStringLiteral("Unsupported file extension: .ods");
        QTest::newRow("no extension") << QStringLiteral("stock") << QByteArray("x")
                                      << int(FileRowsError::Kind::UnsupportedExtension)
                                      << QStringLiteral("Unsupported file extension: ");
        // The extension alone sends this text to the workbook reader, which then rejects the
        // content.
        QTest::newRow("text named .xlsx") << QStringLiteral("fake.xlsx") << QByteArray("Name,Qty\n")
                                          << int(FileRowsError::Kind::BadWorkbook)
                                          << QStringLiteral("fake.xlsx is not a valid workbook: not a zip archive");
        QTest::newRow("missing file") << QString() << QByteArray() << int(FileRowsError::Kind::Unreadable)
                                      << QStringLiteral("Cannot open file ");
    }

    void failuresAreLoggedAndThrown()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(QString, message);
        // An empty name selects a path at which no file was written.
        const QString path = name.isEmpty() ? m_fixture->scratch() + QStringLiteral("/gone.csv") : write(name, bytes);
        const LoadFailure failure = failureOf(path);
        QVERIFY(failure.thrown);
        // A missing kind becomes -1, which matches no expected value, so the comparison fails
        // cleanly instead of reading an empty optional.
        QCOMPARE(int(failure.kind.value_or(FileRowsError::Kind(-1))), kind);
        // Only the start is compared, because the missing-file row gives just the opening words of
        // its message.
        QVERIFY2(failure.message.startsWith(message), qPrintable(failure.message));
        // The log line must hold the full message that was thrown, not just the part given in the
        // table.
        QVERIFY(logContains(QStringLiteral("Error in loadRowsForExcel: ") + failure.message));
    }

    void readingLeavesTheEventLoopFree()
    {
        // A workbook large enough that its reading spans many turns of the event loop.
        WorkbookFixture wb;
        QByteArray cells;
        // Each row holds its own number and the text "row"; row 7, for instance, has the cells 7
        // and "row".
        for (int r = 1; r <= 60000; ++r)
            cells += "<row r=\"" + QByteArray::number(r) + "\"><c><v>" + QByteArray::number(r)
                + "</v></c><c t=\"inlineStr\"><is><t>row</t></is></c></row>";
        wb.sheets = {{QStringLiteral("S"), cells}};
        const QString path = write(QStringLiteral("big.xlsx"), wb.bytes());
        const Qt::HANDLE uiThread = QThread::currentThreadId();
        int uiTicks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++uiTicks; });
        // A timer with interval 0 fires on each turn of the event loop. It starts before the load,
        // so the ticks show whether the loop kept turning while the file was read.
        ticker.start(0);
        QList<Qt::HANDLE> progressThreads;
        const FileRows rows = waitForTask(
            ReusableMethods::loadRowsForExcel(path, [&](int) { progressThreads << QThread::currentThreadId(); }));
        QCOMPARE(rows.size(), 60000);
        // Reading on the UI thread without returning to the loop would leave this at 0.
        QVERIFY(uiTicks > 0);
        // Without this check the loop below would pass on an empty list.
        QVERIFY(!progressThreads.isEmpty());
        for (Qt::HANDLE t : progressThreads)
            QCOMPARE(t, uiThread);
    }

    void xlsThroughTheStandIn()
    {
        BackendProcess backend;
        QVERIFY2(backend.start(), backend.output().constData());
        // The base URL is shared by the whole process, so it has to be set before the loader sends
        // its request.
        ApiConstants::setBaseUrl(backend.baseUrl());
        BackendTestClient client(backend.baseUrl());
        // Signs in through the test client and copies the session headers into the shared ones,
        // which the loader sends along.
        for (const auto &header : client.sessionHeaders(kDemoPhone, kDemoStore))
            ApiConstants::prodDBHeaders().insert(QString::fromUtf8(header.first), QString::fromUtf8(header.second));

        BiffWorkbook wb;
        // The header fills columns 0 and 2 and leaves column 1 out, to see what becomes of a gap.
        QList<BiffWorkbook::Cell> cells{{0, 0, QStringLiteral("Name")}, {0, 2, QStringLiteral("MRP")}};
        for (quint16 r = 1; r <= 300; ++r) {
            cells.append({r, 0, QStringLiteral("Item %1").arg(r)});
            // A number with a date format: day 45000 has to come back as the text 2023-03-15.
            cells.append({r, 1, 45000.0, BiffWorkbook::Format::Date});
            cells.append({r, 2, 12.5});
        }
        wb.addSheet(QStringLiteral("Stock"), cells);
        const FileRows rows = waitForTask(ReusableMethods::loadRowsForExcel(write(QStringLiteral("old.XLS"), wb.bytes())));
        // 300 item rows and the header.
        QCOMPARE(rows.size(), 301);
        // The header row's gap comes back as the empty text.
        QCOMPARE(rowsText(rows.mid(0, 2)), QStringLiteral("s\"Name\" | s\"\" | s\"MRP\"\ns\"Item 1\" | s\"2023-03-15\" | d12.5"));

        const LoadFailure unreadable = failureOf(write(QStringLiteral("broken.xls"), "not a workbook"));
        // The message carries the status, followed by the reason the parser gave, which the next
        // check looks for.
        QVERIFY2(unreadable.message.startsWith(QStringLiteral("Failed to parse .xls (status 400): ")),
                 qPrintable(unreadable.message));
        QVERIFY(unreadable.message.contains(QStringLiteral("The .xls file cannot be read")));
    }

    void xlsRepliesTheParserMayGive_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // The expected message quotes the reply's body word for word after the status.
        QTest::newRow("refused") << 403 << QByteArray(R"({"errorCode":"BR403","message":"Session expired"})")
                                 << int(FileRowsError::Kind::HttpStatus)
                                 << QStringLiteral(R"(Failed to parse .xls (status 403): {"errorCode":"BR403","message":"Session expired"})");
        QTest::newRow("server error") << 500 << QByteArray("oops") << int(FileRowsError::Kind::HttpStatus)
                                      << QStringLiteral("Failed to parse .xls (status 500): oops");
        // Valid JSON with status 200 is not enough; without a "rows" list the reply is refused.
        QTest::newRow("no rows") << 200 << QByteArray(R"({"data":[]})") << int(FileRowsError::Kind::UnexpectedFormat)
                                 << QStringLiteral(R"(Unexpected response format: {"data":[]})");
        QTest::newRow("rows not a list") << 200 << QByteArray(R"({"rows":"none"})")
                                         << int(FileRowsError::Kind::UnexpectedFormat)
                                         << QStringLiteral(R"(Unexpected response format: {"rows":"none"})");
        // The first row is a proper list, the second is the number 2. One bad row refuses the
        // whole reply rather than being skipped.
        QTest::newRow("a row not a list") << 200 << QByteArray(R"({"rows":[[1],2]})")
                                          << int(FileRowsError::Kind::UnexpectedFormat)
                                          << QStringLiteral(R"(Unexpected response format: {"rows":[[1],2]})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << int(FileRowsError::Kind::UnexpectedFormat)
                                  << QStringLiteral("Unexpected response format: <html>");
    }

    void xlsRepliesTheParserMayGive()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, message);
        ScriptedServer server;
        server.setReply(QStringLiteral("/parseXlsFormatFile/"), {status, body});
        // No logout is expected. The route has a reply so that a logout would run its course and
        // show in the count below.
        server.setReply(QStringLiteral("/logoutSession/"), {200, "{}"});
        ApiConstants::setBaseUrl(server.baseUrl());
        // A known cookie, looked for first in the request and then in the shared headers at the
        // end.
        ApiConstants::prodDBHeaders().insert(QStringLiteral("cookie"), QStringLiteral("sessionid=abc"));

        const LoadFailure failure = failureOf(write(QStringLiteral("stock.xls"), "BIFF bytes"));
        QCOMPARE(int(failure.kind.value_or(FileRowsError::Kind(-1))), kind);
        QCOMPARE(failure.message, message);
        QVERIFY(logContains(QStringLiteral("Error in loadRowsForExcel: ") + message));

        // Sent as the upload it is, with the shared headers and "test": "aux".
        QCOMPARE(server.countFor(QStringLiteral("/parseXlsFormatFile/")), 1);
        const RecordedRequest &sent = server.requests().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.header("test"), QByteArray("aux"));
        QCOMPARE(sent.header("cookie"), QByteArray("sessionid=abc"));
        QCOMPARE(sent.header("environment"), QByteArray("prod"));
        QVERIFY(sent.header("content-type").startsWith("multipart/form-data"));
        QVERIFY(sent.body.contains("name=\"file\"; filename=\"stock.xls\""));
        // The file's bytes come unchanged after the blank line that ends the part's headers.
        QVERIFY(sent.body.contains("\r\n\r\nBIFF bytes\r\n"));

        // Outside the response policy: no request log line, no forced logout.
        QTest::qWait(50);
        // These checks matter most for the 403 row, whose reply must end as an ordinary load
        // error. The wait before them gives a logout started late the time to show itself.
        QVERIFY(!SessionUtils::forcedLogoutRunning());
        QCOMPARE(server.countFor(QStringLiteral("/logoutSession/")), 0);
        QVERIFY(!logContains(QStringLiteral("parseXlsFormatFile")));
        QVERIFY(!logContains(QStringLiteral("Handling 403")));
        // The session cookie has to survive the failure.
        QCOMPARE(ApiConstants::prodDBHeaders().value(QStringLiteral("cookie")), QStringLiteral("sessionid=abc"));
    }

    void xlsCellsOfTheReply()
    {
        ScriptedServer server;
        server.setReply(QStringLiteral("/parseXlsFormatFile/"),
                        {200, R"({"rows":[["Crocin",2,7.5,true,null],[],[{"a":1},[1,2]]]})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        const QString path = write(QStringLiteral("stock.xls"), "x");
        // Calls the parser's reader directly, to compare its cells with those loadRowsForExcel
        // makes of the same reply.
        const FileRows service = waitForTask(ReusableMethods::loadXlsDataService(path));
        QCOMPARE(service.at(0).size(), 5);
        // A JSON null is still an invalid QVariant at this stage; the full load below turns it
        // into an empty text.
        QVERIFY(!service.at(0).at(4).isValid());
        const FileRows rows = waitForTask(ReusableMethods::loadRowsForExcel(path));
        // Whole numbers, fractions and booleans keep their types: 2 gives i2, 7.5 gives d7.5, true
        // gives b1. The empty list stays as a row without cells, and objects and lists inside a
        // cell become compact JSON text.
        QCOMPARE(rowsText(rows), QStringLiteral("s\"Crocin\" | i2 | d7.5 | b1 | s\"\"\n<no cells>\n"
                                                "s\"{\"a\":1}\" | s\"[1,2]\""));
    }

    void unreachableParserIsATransportError()
    {
        // The port is borrowed from a server that is destroyed at the end of the block, so the
        // request goes to a port nobody is expected to listen on.
        quint16 port = 0;
        {
            ScriptedServer closed;
            port = closed.port();
        }
        ApiConstants::setBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        const QString path = write(QStringLiteral("stock.xls"), "x");
        // A failed connection keeps its own type and is not turned into a FileRowsError, so
        // callers can tell it from a bad file.
        QVERIFY_THROWS_EXCEPTION(HttpTransportError, waitForTask(ReusableMethods::loadRowsForExcel(path)));
        // It is logged under the same heading as the file errors.
        QVERIFY(logContains(QStringLiteral("Error in loadRowsForExcel: ")));
    }
};

QTEST_MAIN(TestLoadRows)
#include "test_load_rows.moc"

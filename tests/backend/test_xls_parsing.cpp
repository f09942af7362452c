// The stand-in's .xls parser: a multipart "file" read with FreeXL, in a child process of
// its own, into rows; a reader that crashes or runs out of a limit costs the service nothing.
#include "backend/backend_test_client.h"
#include "core/test_rows_biff.h"
#include "support/backend_process.h"

#include <QtEndian>
#include <QtTest>

namespace {

BackendTestClient::UploadFile multipartBody(const QByteArray &field, const QByteArray &fileName, const QByteArray &bytes)
{
    return {field, fileName, bytes, "application/vnd.ms-excel"};
}

QByteArray invoiceXls()
{
    BiffWorkbook wb;
    QList<BiffWorkbook::Cell> cells{{0, 0, QStringLiteral("Name")}, {0, 1, QStringLiteral("Qty")},
                                    {0, 2, QStringLiteral("Expiry")}, {0, 3, QStringLiteral("MRP")}};
    // Enough rows that the stream is stored in ordinary sectors.
    for (quint16 r = 1; r <= 200; ++r) {
        cells.append({r, 0, QStringLiteral("Item %1").arg(r)});
        cells.append({r, 1, int(r)});
        cells.append({r, 2, 45000.0, BiffWorkbook::Format::Date});
        if (r % 2)
            cells.append({r, 3, 12.5});
    }
    wb.addSheet(QStringLiteral("Invoice"), cells);
    wb.addSheet(QStringLiteral("Notes"), {{1, 1, QStringLiteral("second sheet")}});
    return wb.bytes();
}

// A workbook whose first sheet declares rowCount rows of no columns: the size passes any
// bound on cells, and reading it row by row would not end.
QByteArray emptyColumnsXls(quint32 rowCount)
{
    BiffWorkbook wb;
    wb.addSheet(QStringLiteral("Empty"), {});
    QList<BiffWorkbook::Cell> cells;
    for (quint16 r = 0; r < 200; ++r)
        cells.append({r, 0, QStringLiteral("Row %1").arg(r)});
    wb.addSheet(QStringLiteral("Data"), cells);
    QByteArray bytes = wb.bytes();
    // The first DIMENSIONS record is the empty sheet's: first row 0, rows 0, columns 0.
    const QByteArray record = QByteArray::fromHex("00020e00") + QByteArray(14, '\0');
    const qsizetype at = bytes.indexOf(record);
    if (at < 0)
        return {};
    qToLittleEndian(rowCount, bytes.data() + at + 8);
    return bytes;
}

// The stand-in with environment variables of its own, for the reader's limits and faults.
bool startWith(BackendProcess &backend, const QList<QPair<QByteArray, QByteArray>> &env)
{
    for (const auto &[name, value] : env)
        qputenv(name.constData(), value);
    const bool started = backend.start();
    for (const auto &[name, value] : env)
        qunsetenv(name.constData());
    return started;
}

} // namespace

class TestXlsParsing : public QObject {
    Q_OBJECT

private:
    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;

    HttpResult upload(const BackendTestClient::UploadFile &file, const Headers &headers)
    {
        return m_client->postMultipart(QStringLiteral("parseXlsFormatFile/"), {}, {file}, headers);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
    }

    void rowsOfEverySheet()
    {
        const HttpResult r = upload(multipartBody("file", "stock.xls", invoiceXls()),
                                    m_client->sessionHeaders(kDemoPhone, kDemoStore));
        QCOMPARE(r.status, 200);
        const QJsonArray rows = r.object().value(QStringLiteral("rows")).toArray();
        QCOMPARE(rows.size(), 201 + 2);
        QCOMPARE(rows.at(0).toArray(), (QJsonArray{"Name", "Qty", "Expiry", "MRP"}));
        QCOMPARE(rows.at(1).toArray(), (QJsonArray{"Item 1", 1, "2023-03-15", 12.5}));
        // An empty cell is null; every row of a sheet is as wide as the sheet.
        QCOMPARE(rows.at(2).toArray(), (QJsonArray{"Item 2", 2, "2023-03-15", QJsonValue::Null}));
        QCOMPARE(rows.at(201).toArray(), (QJsonArray{QJsonValue::Null, QJsonValue::Null}));
        QCOMPARE(rows.at(202).toArray(), (QJsonArray{QJsonValue::Null, "second sheet"}));
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("Name,Qty\nCrocin,2\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("compound file cut short") << invoiceXls().left(1500);
        QTest::newRow("zip archive") << QByteArray::fromHex("504b0304140000000000") + QByteArray(200, '\0');
    }

    void unreadableFiles()
    {
        QFETCH(QByteArray, bytes);
        const HttpResult r = upload(multipartBody("file", "bad.xls", bytes), m_client->sessionHeaders(kDemoPhone, kDemoStore));
        QCOMPARE(r.status, 400);
        QVERIFY2(r.object().value(QStringLiteral("error")).toString().startsWith(QStringLiteral("The .xls file cannot be read: ")),
                 r.body.constData());
    }

    void sheetOfBillionsOfEmptyRowsRefusedBeforeReading()
    {
        const QByteArray bytes = emptyColumnsXls(4'244'635'648U);
        QVERIFY(!bytes.isEmpty());
        const HttpResult r = upload(multipartBody("file", "rows.xls", bytes), m_client->sessionHeaders(kDemoPhone, kDemoStore));
        QCOMPARE(r.status, 400);
        const QString error = r.object().value(QStringLiteral("error")).toString();
        QVERIFY2(error.startsWith(QStringLiteral("The .xls file cannot be read: ")) && error.contains(QStringLiteral("rows")),
                 r.body.constData());
        // The same file with an honest row count reads.
        const HttpResult sound = upload(multipartBody("file", "rows.xls", emptyColumnsXls(3)),
                                        m_client->sessionHeaders(kDemoPhone, kDemoStore));
        QCOMPARE(sound.status, 200);
        const QJsonArray rows = sound.object().value(QStringLiteral("rows")).toArray();
        QCOMPARE(rows.size(), 3 + 200);
        QCOMPARE(rows.at(0).toArray(), QJsonArray());
        QCOMPARE(rows.at(3).toArray(), (QJsonArray{"Row 0"}));
    }

    // Whatever becomes of the reader, the upload is answered 400 and the service goes on.
    void failingReaderAnswers400AndTheServiceGoesOn_data()
    {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<int>("status");
        // Under the same limits a sound reader reads: the limits leave it room.
        QTest::newRow("none") << QByteArray() << 200;
        QTest::newRow("crash") << QByteArray("abort") << 400;
        QTest::newRow("never ends") << QByteArray("hang") << 400;
        QTest::newRow("nonsense") << QByteArray("garbage") << 400;
        QTest::newRow("memory") << QByteArray("hog") << 400;
    }
    void failingReaderAnswers400AndTheServiceGoesOn()
    {
        QFETCH(QByteArray, fault);
        QFETCH(int, status);
        BackendProcess backend;
        QList<QPair<QByteArray, QByteArray>> env{{"BRIVANA_BACKEND_XLS_READ_MEMORY", "256M"},
                                                 {"BRIVANA_BACKEND_XLS_READ_TIMEOUT", "2"}};
        if (!fault.isEmpty())
            env.append({"BRIVANA_BACKEND_XLS_READER_FAULT", fault});
        QVERIFY2(startWith(backend, env), backend.output().constData());
        BackendTestClient client(backend.baseUrl());
        const Headers session = client.sessionHeaders(kDemoPhone, kDemoStore);

        const HttpResult r = client.postMultipart(QStringLiteral("parseXlsFormatFile/"), {},
                                                  {multipartBody("file", "stock.xls", invoiceXls())}, session);
        QCOMPARE(r.status, status);
        if (status == 200) {
            QCOMPARE(r.object().value(QStringLiteral("rows")).toArray().size(), 201 + 2);
        } else {
            QCOMPARE(r.object().value(QStringLiteral("error")).toString(), QStringLiteral("The file could not be read"));
        }
        // The same process answers the next requests, the signed-in session still valid.
        QCOMPARE(client.get("healthCheck/").status, 200);
        const HttpResult details = client.get("getStoreDetails/", session);
        QCOMPARE(details.status, 200);
        QCOMPARE(details.object().value(QStringLiteral("storeID")).toString(), kDemoStore);
    }

    // Each reading may take the reader's memory: two run at once by default, and an upload past
    // them is answered at once with 503 and when to come back, never queued; a reading that
    // ends gives its place back.
    void readingsPastTheCapAreTurnedAway_data()
    {
        QTest::addColumn<QByteArray>("readers");
        QTest::addColumn<int>("running");
        QTest::newRow("default") << QByteArray() << 2;
        QTest::newRow("setting") << QByteArray("1") << 1;
    }
    void readingsPastTheCapAreTurnedAway()
    {
        QFETCH(QByteArray, readers);
        QFETCH(int, running);
        BackendProcess backend;
        QList<QPair<QByteArray, QByteArray>> env{{"BRIVANA_BACKEND_XLS_READ_TIMEOUT", "3"},
                                                 {"BRIVANA_BACKEND_XLS_READER_FAULT", "hang"}};
        if (!readers.isEmpty())
            env.append({"BRIVANA_BACKEND_XLS_READERS", readers});
        QVERIFY2(startWith(backend, env), backend.output().constData());
        BackendTestClient client(backend.baseUrl());
        const Headers session = client.sessionHeaders(kDemoPhone, kDemoStore);
        const auto file = multipartBody("file", "stock.xls", invoiceXls());

        QList<QNetworkReply *> hanging;
        for (int i = 0; i < running; ++i)
            hanging.append(client.startMultipart(QStringLiteral("parseXlsFormatFile/"), {file}, session));
        // The service has them all and their readers run before the next upload comes.
        QTest::qWait(800);
        QCOMPARE(client.get("healthCheck/").status, 200);
        for (QNetworkReply *reply : hanging)
            QVERIFY(!reply->isFinished());

        const HttpResult turnedAway = client.postMultipart(QStringLiteral("parseXlsFormatFile/"), {}, {file}, session);
        QCOMPARE(turnedAway.status, 503);
        QVERIFY2(turnedAway.object().value(QStringLiteral("error")).toString().contains(QStringLiteral("try again")),
                 turnedAway.body.constData());
        QCOMPARE(turnedAway.header("Retry-After"), QByteArray("3"));
        for (QNetworkReply *reply : hanging)
            QVERIFY(!reply->isFinished());

        // The hanging readers are stopped at their time limit; their places are free again.
        for (QNetworkReply *reply : hanging) {
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 15000);
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
            reply->deleteLater();
        }
        const HttpResult later = client.postMultipart(QStringLiteral("parseXlsFormatFile/"), {}, {file}, session);
        QCOMPARE(later.status, 400);
        QCOMPARE(later.object().value(QStringLiteral("error")).toString(), QStringLiteral("The file could not be read"));
    }

    void needsTheFilePart()
    {
        const Headers session = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        const HttpResult other = upload(multipartBody("document", "stock.xls", invoiceXls()), session);
        QCOMPARE(other.status, 400);
        QCOMPARE(other.object().value(QStringLiteral("error")).toString(), QStringLiteral("The file part \"file\" is required."));
        const HttpResult notMultipart = m_client->postForm(QStringLiteral("parseXlsFormatFile/"), {{"file", "x"}}, session);
        QCOMPARE(notMultipart.status, 400);
    }

    void refusedWithoutSession()
    {
        const HttpResult r = upload(multipartBody("file", "stock.xls", invoiceXls()), {{"storeID", kDemoStore.toUtf8()}});
        QCOMPARE(r.status, 403);
        QCOMPARE(r.object().value(QStringLiteral("errorCode")).toString(), QStringLiteral("BR403"));
        Headers otherStore = m_client->sessionHeaders(kDemoPhone, kOtherStore);
        QCOMPARE(upload(multipartBody("file", "stock.xls", invoiceXls()), otherStore).status, 403);
    }
};

QTEST_MAIN(TestXlsParsing)
#include "test_xls_parsing.moc"

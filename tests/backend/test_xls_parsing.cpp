// The stand-in's .xls parser: a multipart "file" read with FreeXL into rows.
#include "backend/backend_test_client.h"
#include "core/test_rows_biff.h"
#include "support/backend_process.h"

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

// Shared bill links: GET "mybill/<folder as base64url>" answers the bill stored for that
// folder, without a session, and nothing else.
#include "backend/backend_test_client.h"
#include "backend/raw_http_connection.h"
#include "core/network/multipart_request.h"
#include "support/backend_process.h"
#include "support/wait_for.h"

#include <QtTest>

namespace {
const QString kBillBucket = QStringLiteral("brivana_retail_sales_documents");

QByteArray encoded(const QString &folder)
{
    return folder.toUtf8().toBase64(QByteArray::Base64UrlEncoding);
}

QByteArray pdfBytes(const QByteArray &marker)
{
    return "%PDF-1.4\n% " + marker + "\n" + QByteArray(3000, 'x') + "\n%%EOF\n";
}
} // namespace

class TestBillLinks : public QObject {
    Q_OBJECT

private:
    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_owner;
    Headers m_other;

    int uploadDocument(const QString &bucket, const QString &folder, const QString &name, const QByteArray &bytes,
                       const Headers &headers)
    {
        HeaderMap map;
        for (const auto &h : headers)
            map.insert(QString::fromLatin1(h.first), QString::fromUtf8(h.second));
        QList<MultipartField> fields;
        fields << MultipartField{QStringLiteral("file_name"), name.toUtf8()}
               << MultipartField{QStringLiteral("folder_path"), folder.toUtf8()}
               << MultipartField{QStringLiteral("bucket"), bucket.toUtf8()};
        QList<MultipartFile> files;
        files << MultipartFile{QStringLiteral("file"), QStringLiteral("bill.pdf"), bytes, "application/pdf"};
        return waitForTask(MultipartRequest::post(m_backend.baseUrl() + QStringLiteral("uploadDocumentToGCPStorage/"),
                                                  map, fields, files))
            .statusCode;
    }

    RawReply rawGet(const QByteArray &path)
    {
        RawHttpConnection connection;
        if (!connection.connectTo(m_backend.port()))
            return {};
        return connection.exchange(rawRequest("GET", path, {"Connection: close"})).value_or(RawReply{});
    }

    static void verifyNotFound(int status, const QJsonObject &body)
    {
        QCOMPARE(status, 404);
        QVERIFY(!body.value("error").toString().isEmpty());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_other = m_client->sessionHeaders(kOtherPhone, kOtherStore);
    }

    void storedBillIsServedWithoutASession_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("invoice with slashes replaced") << "INV_24_007";
        QTest::newRow("no padding needed") << "INV_24_0070";
        QTest::newRow("url-safe letters") << "~~~???";
        QTest::newRow("non-ASCII") << QString::fromUtf8("बिल_24_1");
        QTest::newRow("spaces and dots") << "RET 24.2";
    }
    void storedBillIsServedWithoutASession()
    {
        QFETCH(QString, folder);
        const QByteArray pdf = pdfBytes(folder.toUtf8());
        QCOMPARE(uploadDocument(kBillBucket, folder, QStringLiteral("bill.pdf"), pdf, m_owner), 200);

        const HttpResult r = m_client->get(QStringLiteral("mybill/") + QString::fromLatin1(encoded(folder)));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.header("Content-Type"), QByteArray("application/pdf"));
        QCOMPARE(r.body, pdf);
    }

    void secondUploadReplacesTheBill()
    {
        QCOMPARE(uploadDocument(kBillBucket, QStringLiteral("INV_9"), QStringLiteral("bill.pdf"), pdfBytes("first"), m_owner), 200);
        QCOMPARE(uploadDocument(kBillBucket, QStringLiteral("INV_9"), QStringLiteral("bill.pdf"), pdfBytes("second"), m_owner), 200);
        const HttpResult r = m_client->get(QStringLiteral("mybill/") + QString::fromLatin1(encoded("INV_9")));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, pdfBytes("second"));
    }

    void anotherBusinessBillIsServedByItsLinkToo()
    {
        // The link is the bill page a customer opens: it needs no session of the store.
        QCOMPARE(uploadDocument(kBillBucket, QStringLiteral("OTHER_1"), QStringLiteral("bill.pdf"), pdfBytes("other"), m_other), 200);
        const HttpResult r = m_client->get(QStringLiteral("mybill/") + QString::fromLatin1(encoded("OTHER_1")), m_owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, pdfBytes("other"));
    }

    void onlyTheBillOfThatBucketIsServed()
    {
        // Same folder, another bucket or another name: nothing behind the link.
        QCOMPARE(uploadDocument(QStringLiteral("brivana_store_documents"), QStringLiteral("ONLY_ELSEWHERE"),
                                QStringLiteral("bill.pdf"), pdfBytes("logo bucket"), m_owner), 200);
        QCOMPARE(uploadDocument(kBillBucket, QStringLiteral("ONLY_ELSEWHERE"), QStringLiteral("other.pdf"),
                                pdfBytes("other name"), m_owner), 200);
        const HttpResult r = m_client->get(QStringLiteral("mybill/") + QString::fromLatin1(encoded("ONLY_ELSEWHERE")));
        verifyNotFound(r.status, r.object());
        // The demo store's logo lives in a folder named after the store.
        const HttpResult logo = m_client->get(QStringLiteral("mybill/") + QString::fromLatin1(encoded(kDemoStore)));
        verifyNotFound(logo.status, logo.object());
    }

    void unknownOrMalformedNamesAreNotFound_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("unknown folder") << ("mybill/" + encoded("NO_SUCH_BILL"));
        QTest::newRow("padding left out") << QByteArray("mybill/SU5WXzI0XzAwNw");
        QTest::newRow("standard alphabet") << ("mybill/" + QByteArray("~~~???").toBase64());
        QTest::newRow("trailing bits set") << QByteArray("mybill/SU5WXzI0XzAwNx==");
        QTest::newRow("padding inside") << QByteArray("mybill/SU==XzI0XzAwNw==");
        QTest::newRow("not UTF-8") << ("mybill/" + QByteArray("\xff\xfe").toBase64(QByteArray::Base64UrlEncoding));
        QTest::newRow("empty") << QByteArray("mybill/");
        QTest::newRow("no slash") << QByteArray("mybill");
        QTest::newRow("trailing slash") << ("mybill/" + encoded("INV_24_007") + "/");
        QTest::newRow("parent folder") << QByteArray("mybill/../getBrivanaConfig/");
        QTest::newRow("parent folder encoded") << ("mybill/" + encoded("../INV_24_007"));
        QTest::newRow("encoded slash") << ("mybill/" + encoded("INV_24_007") + "%2Fbill.pdf");
        QTest::newRow("longer than a folder name") << ("mybill/" + encoded(QString(520, QLatin1Char('a'))));
        QTest::newRow("far too long") << ("mybill/" + encoded(QString(2000, QLatin1Char('a'))));
        QTest::newRow("query kept apart") << ("mybill/" + encoded("NO_SUCH_BILL") + "?folder=INV_24_007");
    }
    void unknownOrMalformedNamesAreNotFound()
    {
        QFETCH(QByteArray, path);
        QCOMPARE(uploadDocument(kBillBucket, QStringLiteral("INV_24_007"), QStringLiteral("bill.pdf"), pdfBytes("kept"), m_owner), 200);
        QCOMPARE(uploadDocument(kBillBucket, QStringLiteral("../INV_24_007"), QStringLiteral("other.pdf"), pdfBytes("x"), m_owner), 200);
        const RawReply r = rawGet(path);
        verifyNotFound(r.status, r.object());
        QVERIFY(!r.body.contains("%PDF"));
    }

    void onlyGet()
    {
        QCOMPARE(uploadDocument(kBillBucket, QStringLiteral("INV_24_007"), QStringLiteral("bill.pdf"), pdfBytes("kept"), m_owner), 200);
        const HttpResult r = m_client->postForm(QStringLiteral("mybill/") + QString::fromLatin1(encoded("INV_24_007")), {});
        QCOMPARE(r.status, 405);
        QVERIFY(!r.body.contains("%PDF"));
    }
};

QTEST_MAIN(TestBillLinks)
#include "test_bill_links.moc"

// Cloud storage, configuration documents and the reference-data sync, against the
// stand-in backend and against scripted replies.
#include "backend/backend_test_client.h"
#include "core/cloud/google_cloud_services.h"
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/brivana_config_service.h"
#include "core/session/session_context.h"
#include "core/utils/data_sync_utils.h"
#include "core/utils/file_handle_api.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "support/rest_targets.h"

#include <QBuffer>
#include <QHttpServerRequest>
#include <QImage>
#include <QTcpServer>
#include <QUrlQuery>
#include <QtTest>

namespace {

// Also keeps the query of each request, which the shared server leaves out.
class QueryRecordingServer : public ScriptedServer {
public:
    // One entry per request, in order of arrival.
    QList<QUrlQuery> queries;

protected:
    // Hands the request on to the base class, so scripted replies and the list of recorded
    // requests work as in the plain server.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        queries << QUrlQuery(request.url());
        return ScriptedServer::handleRequest(request, socket);
    }
};

// Counts log lines, not occurrences: a line holding the text twice counts once. Tests use it to
// show that something was logged exactly once or not at all.
int linesContaining(const QString &needle)
{
    int n = 0;
    for (const QString &line : Logger::bufferedLines())
        n += line.contains(needle) ? 1 : 0;
    return n;
}


// Decodes a form body into its fields; of a repeated field the last one stays, since insert
// replaces.
QMap<QString, QString> formFields(const QByteArray &body)
{
    QMap<QString, QString> out;
    QByteArray plusAsSpace = body;
    // QUrlQuery leaves "+" alone, while in a form it stands for a blank. This must come before the
    // percent decoding: a real plus arrives as %2B and becomes "+" only afterwards, so a sender
    // that left it unescaped shows up as a blank.
    plusAsSpace.replace('+', ' ');
    for (const auto &item : QUrlQuery(QString::fromLatin1(plusAsSpace)).queryItems(QUrl::FullyDecoded))
        out.insert(item.first, item.second);
    return out;
}

const QString kFetchException = QStringLiteral("Exception in fetchFromGoogleCloud : ");

} // namespace

class TestCloudServices : public QObject {
    Q_OBJECT

private:
    // Started once for all tests, so what one test uploads is still stored when the next one runs.
    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    // Made anew for each test, so its recorded requests and queries start out empty.
    std::unique_ptr<QueryRecordingServer> m_server;

    // The shared header map of a signed-in owner on the demo store.
    void signInToBackend()
    {
        // Signs in with the test client, not with the program's own code, and copies the reply
        // into the header map and SessionContext, from where the calls under test take their
        // session.
        BackendTestClient client(m_backend.baseUrl());
        const QJsonObject reply = client.signIn(kDemoPhone, kDemoPassword).object();
        ApiConstants::setBaseUrl(m_backend.baseUrl());
        ApiConstants::prodDBHeaders().insert(QStringLiteral("cookie"), reply.value("cookie").toString());
        ApiConstants::prodDBHeaders().insert(QStringLiteral("storeID"), kDemoStore);
        ApiConstants::prodDBHeaders().insert(QStringLiteral("userID"), reply.value("userID").toString());
        SessionContext::currentStoreID = kDemoStore;
        SessionContext::currentEntityID = reply.value("entityID").toString();
    }
    void useScriptedServer() { ApiConstants::setBaseUrl(m_server->baseUrl()); }

private slots:
    // Without the backend no test can count, so a failed start ends the run and shows the
    // process's output.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<QueryRecordingServer>();
    }
    void cleanup()
    {
        // The reverse of the order in init: the server goes while the fixture still exists.
        m_server.reset();
        m_fixture.reset();
    }

    // The kind must match to the letter: a missing or added blank or another case finds no bucket.
    // Error logs and SKU pictures have one bucket for both environments, the others have one each.
    void buckets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("prod");
        QTest::addColumn<QString>("other");
        QTest::newRow("manual") << "Manual Prescription" << "manual_order_prescriptions_prod" << "manual_order_prescriptions_nov23";
        QTest::newRow("only") << "Only Prescription" << "prescription_order_data_prod" << "prescription_order_data";
        QTest::newRow("logs") << "Error Logs" << "halvestra_user_error_logs" << "halvestra_user_error_logs";
        QTest::newRow("sku") << "SKU Image" << "product_sku_images" << "product_sku_images";
        QTest::newRow("user") << "userProfile" << "brivana_user_profile_prod" << "brivana_user_profile";
        QTest::newRow("spelt apart") << "user Profile" << "" << "";
        QTest::newRow("other case") << "UserProfile" << "" << "";
        QTest::newRow("lower case") << "sku image" << "" << "";
        QTest::newRow("trailing blank") << "SKU Image " << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void buckets()
    {
        QFETCH(QString, kind);
        QFETCH(QString, prod);
        QFETCH(QString, other);
        ApiConstants::prodDBHeaders().insert(QStringLiteral("environment"), QStringLiteral("prod"));
        QCOMPARE(GoogleCloudServices::getBucketName(kind), prod);
        // Changed between two calls in the same test, so the name must follow the environment at
        // the time of the call and not one remembered earlier.
        ApiConstants::prodDBHeaders().insert(QStringLiteral("environment"), QStringLiteral("test"));
        QCOMPARE(GoogleCloudServices::getBucketName(kind), other);
    }

    // Only the exact text "prod" counts; a longer word, another case, a blank or no entry at all
    // means not production.
    void isProd_data()
    {
        QTest::addColumn<QString>("environment"); // "<none>": no such entry
        QTest::addColumn<bool>("prod");
        QTest::newRow("prod") << "prod" << true;
        QTest::newRow("test") << "test" << false;
        QTest::newRow("other case") << "Prod" << false;
        QTest::newRow("longer") << "production" << false;
        QTest::newRow("blank around") << " prod" << false;
        QTest::newRow("absent") << "<none>" << false;
    }
    void isProd()
    {
        QFETCH(QString, environment);
        QFETCH(bool, prod);
        // An absent header is a case of its own, apart from one with another value, so the entry
        // is removed and not set to the marker.
        if (environment == QLatin1String("<none>"))
            ApiConstants::prodDBHeaders().remove(QStringLiteral("environment"));
        else
            ApiConstants::prodDBHeaders().insert(QStringLiteral("environment"), environment);
        QCOMPARE(GoogleCloudServices::isProd(), prod);
    }

    void skuPicturesFromTheBackend()
    {
        signInToBackend();
        const auto reply = waitForTask(GoogleCloudServices::fetchFromGoogleCloud(
            QStringLiteral("SKU-000001"), QStringLiteral("product_sku_images"), m_fixture->pushPage(), true));
        QVERIFY(reply.has_value());
        const QJsonArray pictures = reply->toObject().value("mediaLink").toArray();
        QCOMPARE(pictures.size(), 2);
        // Each link is the picture itself as base64, not an address; it has to decode to a
        // readable PNG.
        QVERIFY(!QImage::fromData(QByteArray::fromBase64(pictures.first().toString().toLatin1()), "PNG").isNull());

        // The ID holding a query of its own is one value: the bucket stays, nothing matches.
        const auto smuggled = waitForTask(GoogleCloudServices::fetchFromGoogleCloud(
            QStringLiteral("SKU-000001&bucket=brivana_store_documents"), QStringLiteral("product_sku_images"),
            m_fixture->pushPage(), true));
        // A search without a match is still an answer: a value with an empty list, not nothing.
        QVERIFY(smuggled.has_value());
        QCOMPARE(smuggled->toObject().value("mediaLink").toArray(), QJsonArray());
    }

    // Writes under USR-0003 in the test bucket and reads it back with the same user and bucket.
    // The text must return unchanged, which covers both the form encoding on the way out and the
    // query on the way in.
    void userPictureRoundTrip()
    {
        signInToBackend();
        ApiConstants::prodDBHeaders().insert(QStringLiteral("environment"), QStringLiteral("test"));
        const QString bucket = GoogleCloudServices::getBucketName(QStringLiteral("userProfile"));
        // A tiny picture encoded in memory, so that the test needs no file.
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // Base64 carries "+", "/" and "=", which the form must keep.
        const QString base64 = QString::fromLatin1(png.toBase64());

        const QJsonObject stored = waitForTask(GoogleCloudServices::uploadToGoogleCloud(
            base64, bucket, m_fixture->pushPage(), QStringLiteral("USR-0003")));
        QCOMPARE(stored.value("status").toString(), QStringLiteral("success"));
        const auto fetched = waitForTask(GoogleCloudServices::fetchFromGoogleCloud(
            QString(), bucket, m_fixture->pushPage(), false, QStringLiteral("USR-0003")));
        QVERIFY(fetched.has_value());
        QCOMPARE(fetched->toObject().value("mediaLink").toString(), base64);
    }

    // Asks for another user and another bucket than userPictureRoundTrip, as that picture stays in
    // the backend. A missing picture is an ordinary case and must not leave an exception line in
    // the log.
    void missingUserPictureIsNullAndQuiet()
    {
        signInToBackend();
        const auto fetched = waitForTask(GoogleCloudServices::fetchFromGoogleCloud(
            QString(), QStringLiteral("brivana_user_profile_prod"), m_fixture->pushPage(), false,
            QStringLiteral("USR-0001")));
        QVERIFY(!fetched.has_value());
        QCOMPARE(linesContaining(kFetchException), 0);
    }

    void fetchQueryKeysAndValues()
    {
        useScriptedServer();
        m_server->setReply(QStringLiteral("/fetchResourceFromGcp/"), {200, R"({"mediaLink":[]})"});
        // Each of these characters would change the query if sent raw: "&" and "=" would start
        // another field, "#" would end the query, and "%2F" would arrive as "/". The decoded value
        // must equal the text given here.
        const QString orderID = QStringLiteral("A&bucket=x+y %2F#z");
        const auto reply = waitForTask(GoogleCloudServices::fetchFromGoogleCloud(
            orderID, QStringLiteral("product_sku_images"), m_fixture->pushPage(), false, QStringLiteral("U=1")));
        QVERIFY(reply.has_value());
        QCOMPARE(m_server->queries.size(), 1);
        const QUrlQuery query = m_server->queries.first();
        QStringList keys;
        for (const auto &item : query.queryItems())
            keys << item.first;
        // The order of the keys counts too, and all four are sent. With the fourth argument false
        // the skuID is the fixed image_0.png.
        QCOMPARE(keys, (QStringList{"orderID", "skuID", "bucket", "userID"}));
        QCOMPARE(query.queryItemValue("orderID", QUrl::FullyDecoded), orderID);
        QCOMPARE(query.queryItemValue("skuID", QUrl::FullyDecoded), QStringLiteral("image_0.png"));
        QCOMPARE(query.queryItemValue("bucket", QUrl::FullyDecoded), QStringLiteral("product_sku_images"));
        QCOMPARE(query.queryItemValue("userID", QUrl::FullyDecoded), QStringLiteral("U=1"));
    }

    // The body is parsed before the status is looked at: 404 with JSON yields nothing quietly,
    // while 404 with plain text logs an exception line. A value comes back only for 200 with valid
    // JSON.
    void fetchReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("yields");
        QTest::addColumn<bool>("exceptionLine");
        QTest::newRow("200 JSON") << 200 << QByteArray(R"({"mediaLink":["aGk="]})") << true << false;
        QTest::newRow("404 JSON") << 404 << QByteArray(R"({"error":"Image not found"})") << false << false;
        QTest::newRow("500 JSON") << 500 << QByteArray("{}") << false << false;
        QTest::newRow("200 not JSON") << 200 << QByteArray("<html>oops</html>") << false << true;
        QTest::newRow("200 empty") << 200 << QByteArray() << false << true;
        QTest::newRow("404 not JSON") << 404 << QByteArray("Not Found") << false << true;
    }
    void fetchReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, yields);
        QFETCH(bool, exceptionLine);
        useScriptedServer();
        m_server->setReply(QStringLiteral("/fetchResourceFromGcp/"), {status, body, "application/json"});
        const auto reply = waitForTask(GoogleCloudServices::fetchFromGoogleCloud(
            QStringLiteral("SKU-1"), QStringLiteral("product_sku_images"), m_fixture->pushPage(), true));
        QCOMPARE(reply.has_value(), yields);
        if (yields)
            QCOMPARE(reply->toObject().value("mediaLink").toArray().first().toString(), QStringLiteral("aGk="));
        // Exactly one line, so a failure is neither swallowed nor logged twice.
        QCOMPARE(linesContaining(kFetchException), exceptionLine ? 1 : 0);
    }

    // A failed connection is caught inside the fetch: the caller gets nothing and the log one
    // line, just as for an unreadable body.
    void fetchWithoutAServer()
    {
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        const auto reply = waitForTask(GoogleCloudServices::fetchFromGoogleCloud(
            QStringLiteral("SKU-1"), QStringLiteral("product_sku_images"), m_fixture->pushPage(), true));
        QVERIFY(!reply.has_value());
        QCOMPARE(linesContaining(kFetchException), 1);
    }

    void uploadPictureRequest()
    {
        useScriptedServer();
        m_server->setReply(QStringLiteral("/uploadResourceToGcp/"), {400, R"({"error":"bad","status":"error"})"});
        const QJsonObject reply = waitForTask(GoogleCloudServices::uploadToGoogleCloud(
            QStringLiteral("a+b/c=="), QStringLiteral("brivana_user_profile"), m_fixture->pushPage(), QStringLiteral("USR-9")));
        // Whatever the status, the reply's object.
        QCOMPARE(reply, (QJsonObject{{"error", "bad"}, {"status", "error"}}));
        QCOMPARE(m_server->requests().size(), 1);
        const RecordedRequest &sent = m_server->requests().first();
        QCOMPARE(sent.header("test"), QByteArray("aux"));
        // The md5Hash field carries the picture's base64 text itself, not a hash. Its "+" must be
        // escaped by the sender, or formFields would read "a b/c==". The orderID and skuID fields
        // are sent as well, although this upload has no value for them.
        QCOMPARE(formFields(sent.body), (QMap<QString, QString>{{"md5Hash", "a+b/c=="},
                                                                 {"orderID", ""},
                                                                 {"skuID", ""},
                                                                 {"userID", "USR-9"},
                                                                 {"bucket", "brivana_user_profile"}}));
    }

    // A list is valid JSON but not an object, so it counts as a failure like unreadable text. The
    // body of the last row is not used, as no server answers.
    void uploadPictureFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("noServer");
        QTest::newRow("not JSON") << QByteArray("busy") << false;
        QTest::newRow("a list") << QByteArray("[1]") << false;
        QTest::newRow("no server") << QByteArray() << true;
    }
    void uploadPictureFailures()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, noServer);
        if (noServer) {
            ApiConstants::setBaseUrl(unreachableBaseUrl());
        } else {
            useScriptedServer();
            m_server->setReply(QStringLiteral("/uploadResourceToGcp/"), {200, body, "application/json"});
        }
        const QJsonObject reply = waitForTask(GoogleCloudServices::uploadToGoogleCloud(
            QStringLiteral("aGk="), QStringLiteral("brivana_user_profile"), m_fixture->pushPage(), QStringLiteral("U")));
        // All three failures look alike to the caller, an empty object and no exception; the log
        // line is the only trace.
        QCOMPARE(reply, QJsonObject());
        QCOMPARE(linesContaining(QStringLiteral("Exception in uploadToGoogleCloud : ")), 1);
    }

    // A known document comes back as its JSON, and a key the backend does not know yields nothing.
    void configFromTheBackend()
    {
        signInToBackend();
        const auto lists = waitForTask(getBrivanaConfigService(QStringLiteral("dropdown_values"), m_fixture->pushPage()));
        QVERIFY(lists.has_value());
        QVERIFY(lists->toObject().value("categories").isObject());
        const auto mail = waitForTask(getBrivanaConfigService(QStringLiteral("mailDetails"), m_fixture->pushPage()));
        QVERIFY(mail.has_value());
        QVERIFY(mail->toObject().contains("recieverMailID"));
        const auto unknown = waitForTask(getBrivanaConfigService(QStringLiteral("no_such_document"), m_fixture->pushPage()));
        QVERIFY(!unknown.has_value());
    }

    // Here the status is looked at first: a reply other than 200 yields nothing and logs no error,
    // even if it is not JSON, unlike fetchReplies. With 200 any single JSON value will do, bare
    // text too, but "1, 2" is not one document and logs an error.
    void configReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QJsonValue>("expected"); // undefined: nothing yielded
        QTest::addColumn<bool>("errorLine");
        QTest::newRow("object") << 200 << QByteArray(R"({"discountPrice":"500"})") << QJsonValue(QJsonObject{{"discountPrice", "500"}}) << false;
        QTest::newRow("bare text") << 200 << QByteArray(R"("Thank you for shopping")") << QJsonValue("Thank you for shopping") << false;
        QTest::newRow("404 with JSON") << 404 << QByteArray(R"({"discountPrice":"1"})") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("400 with JSON") << 400 << QByteArray(R"({"error":"no"})") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("500 not JSON") << 500 << QByteArray("<html/>") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("200 not JSON") << 200 << QByteArray("<html/>") << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("200 two values") << 200 << QByteArray("1, 2") << QJsonValue(QJsonValue::Undefined) << true;
    }
    void configReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QJsonValue, expected);
        QFETCH(bool, errorLine);
        useScriptedServer();
        m_server->setReply(QStringLiteral("/getBrivanaConfig/"), {status, body, "application/json"});
        const auto reply = waitForTask(getBrivanaConfigService(QStringLiteral("referralDiscountPrice"), m_fixture->pushPage()));
        // Undefined stands for nothing yielded, so the row's expected value also tells whether
        // there must be one.
        QCOMPARE(reply.has_value(), !expected.isUndefined());
        if (reply)
            QCOMPARE(*reply, expected);
        // The document's name travels as the only field of the form.
        QCOMPARE(formFields(m_server->requests().first().body), (QMap<QString, QString>{{"key", "referralDiscountPrice"}}));
        QCOMPARE(linesContaining(QStringLiteral("Error in getting config: ")), errorLine ? 1 : 0);
    }

    // As with the fetch, a failed connection is logged once and the caller gets nothing rather
    // than an exception.
    void configWithoutAServer()
    {
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        const auto reply = waitForTask(getBrivanaConfigService(QStringLiteral("mailDetails"), m_fixture->pushPage()));
        QVERIFY(!reply.has_value());
        QCOMPARE(linesContaining(QStringLiteral("Error in getting config: ")), 1);
    }

    void billPdfUploadedThenReadable()
    {
        signInToBackend();
        // A few thousand bytes between a PDF's first and last lines; only their unchanged return
        // matters, not that they can be shown.
        const QByteArray pdf = "%PDF-1.4\n" + QByteArray(5000, 'b') + "\n%%EOF";
        // The upload takes a path and not bytes, so the document has to be saved first.
        const QString path = waitForTask(FileHandleApi::saveDocument(QStringLiteral("INV-2026-77.pdf"), pdf));
        const std::optional<QJsonObject> uploaded = waitForTask(GoogleCloudServices::uploadPdfToGCP(
            QStringLiteral("brivana_sales_bills"), QStringLiteral("bill.pdf"), QStringLiteral("INV_2026_77"), path));
        QVERIFY(uploaded);
        QCOMPARE(uploaded->value("status").toString(), QStringLiteral("success"));
        QCOMPARE(linesContaining(QStringLiteral("PDF uploaded to GCP successfully")), 1);

        // Read back with the test client, independently of the uploading code, by the same file
        // name, bucket and folder path. The session headers are given by hand, as this client does
        // not use the shared header map.
        BackendTestClient client(m_backend.baseUrl());
        const Headers session{{"cookie", ApiConstants::prodDBHeaders().value("cookie").toUtf8()},
                              {"storeID", kDemoStore.toUtf8()}};
        const HttpResult read = client.postForm(
            QStringLiteral("getDocumentFromGCPStorage/"),
            {{"file_name", "bill.pdf"}, {"bucket", "brivana_sales_bills"}, {"folder_path", "INV_2026_77"}}, session);
        QCOMPARE(read.object().value("status").toString(), QStringLiteral("success"));
        // The backend returns the file as base64 text, so it is decoded before the comparison with
        // the original bytes.
        QCOMPARE(QByteArray::fromBase64(read.object().value("content").toString().toLatin1()), pdf);
    }

    // The status alone decides whether the bill is stored. A 200 whose body is not JSON still
    // counts, and gives an empty object.
    void billPdfUploadReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("stored") << 200 << QByteArray(R"({"status":"success"})");
        QTest::newRow("stored with a link") << 200 << QByteArray(R"({"status":"success","link":"mybill/QUJD"})");
        QTest::newRow("stored, no JSON") << 200 << QByteArray("OK");
        QTest::newRow("server error") << 500 << QByteArray("bucket unavailable");
        QTest::newRow("refused") << 403 << QByteArray(R"({"errorCode":"BR403","message":"expired"})");
        QTest::newRow("not found") << 404 << QByteArray(R"({"error":"Request not found"})");
    }
    void billPdfUploadReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        useScriptedServer();
        m_server->setReply(QStringLiteral("/uploadDocumentToGCPStorage/"), {status, body, "text/plain"});
        HeaderMap &headers = ApiConstants::prodDBHeaders();
        headers.insert(QStringLiteral("cookie"), QStringLiteral("sessionid=abc"));
        headers.insert(QStringLiteral("storeID"), QStringLiteral("STR-9"));
        headers.insert(QStringLiteral("userID"), QStringLiteral("USR-9"));
        headers.insert(QStringLiteral("posID"), QStringLiteral("POS-9"));
        // A copy, because headers refers to the shared map itself; the comparison below must be
        // with what stood there before the upload.
        const HeaderMap sentHeaders = headers;
        const QString path = waitForTask(FileHandleApi::saveDocument(QStringLiteral("bill.pdf"), "%PDF-1.4 tiny"));

        const std::optional<QJsonObject> uploaded = waitForTask(GoogleCloudServices::uploadPdfToGCP(
            QStringLiteral("bills"), QStringLiteral("bill.pdf"), QStringLiteral("INV_1"), path));
        QCOMPARE(uploaded.has_value(), status == 200);
        // For the body "OK" the parse on the right gives an empty object too, so the row without
        // JSON expects a present but empty result.
        if (uploaded) // the reply's members, for the caller to read the bill's link from
            QCOMPARE(*uploaded, QJsonDocument::fromJson(body).object());
        QCOMPARE(linesContaining(QStringLiteral("PDF uploaded to GCP successfully")), status == 200 ? 1 : 0);
        // Status and body are logged for each refusal, here for example "Upload failed: 500" and
        // "Response body: bucket unavailable".
        QCOMPARE(linesContaining(QStringLiteral("Upload failed: ") + QString::number(status)), status == 200 ? 0 : 1);
        QCOMPARE(linesContaining(QStringLiteral("Response body: ") + QString::fromUtf8(body)), status == 200 ? 0 : 1);

        const RecordedRequest &sent = m_server->requests().first();
        // Only the start is compared, as the type goes on with the boundary between the parts.
        QVERIFY(sent.header("content-type").startsWith("multipart/form-data"));
        // All entries of the shared map must arrive, the session's cookie and IDs among them,
        // beside the multipart type.
        for (auto it = sentHeaders.cbegin(); it != sentHeaders.cend(); ++it)
            QCOMPARE(QString::fromUtf8(sent.header(it.key().toUtf8())), it.value());
        // Searched for as plain text in the whole body, so neither the order of the parts nor the
        // boundary matters.
        for (const QByteArray &part : {QByteArray("name=\"file\"; filename=\"bill.pdf\""),
                                       QByteArray("Content-Type: application/pdf"), QByteArray("%PDF-1.4 tiny"),
                                       QByteArray("name=\"file_name\""), QByteArray("name=\"folder_path\""),
                                       QByteArray("INV_1"), QByteArray("name=\"bucket\"")})
            QVERIFY2(sent.body.contains(part), part.constData());
        // No response policy: a refusal signs nobody out.
        QTest::qWait(50);
        // The row with 403 and errorCode BR403 is the telling one: the cookie must still be there
        // after the wait, in which a sign-out put off to the event loop would have run.
        QCOMPARE(ApiConstants::prodDBHeaders().value(QStringLiteral("cookie")), QStringLiteral("sessionid=abc"));
    }

    void billPdfThatCannotBeReadIsAnError()
    {
        useScriptedServer();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 waitForTask(GoogleCloudServices::uploadPdfToGCP(
                                     QStringLiteral("bills"), QStringLiteral("bill.pdf"), QStringLiteral("INV_1"),
                                     m_fixture->scratch() + QStringLiteral("/no-such.pdf"))));
        // The file is read before anything is sent, so an unreadable one leads to no request at
        // all.
        QCOMPARE(m_server->requests().size(), 0);
    }

    // Unlike the picture calls, which log and return something empty, the PDF upload lets the
    // transport error through, so its callers must be ready to catch it.
    void billPdfUploadWithoutAServerThrows()
    {
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        const QString path = waitForTask(FileHandleApi::saveDocument(QStringLiteral("bill.pdf"), "%PDF-1.4 tiny"));
        QVERIFY_THROWS_EXCEPTION(HttpTransportError,
                                 waitForTask(GoogleCloudServices::uploadPdfToGCP(
                                     QStringLiteral("bills"), QStringLiteral("bill.pdf"), QStringLiteral("INV_1"), path)));
    }

    // The source is "prod" only for the exact text; "PROD" becomes "test" and is not passed on as
    // it stands.
    void syncBody_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<bool>("increment");
        QTest::addColumn<QString>("source");
        QTest::newRow("prod, increment") << "prod" << true << "prod";
        QTest::newRow("test, full") << "test" << false << "test";
        QTest::newRow("other case is not prod") << "PROD" << true << "test";
    }
    void syncBody()
    {
        QFETCH(QString, environment);
        QFETCH(bool, increment);
        QFETCH(QString, source);
        useScriptedServer();
        // An error status on purpose: the sync hands the reply back as it is and leaves it to the
        // caller to judge the status.
        m_server->setReply(QStringLiteral("/syncReferentialData/"), {502, "{}"});
        ApiConstants::prodDBHeaders().insert(QStringLiteral("environment"), environment);
        SessionContext::currentStoreID = QStringLiteral("STR-7");
        SessionContext::currentEntityID = QStringLiteral("ENT-7");
        // The true rows leave the argument out, which also checks that an increment sync is the
        // default.
        const HttpResponse reply =
            increment ? waitForTask(DataSyncUtils::syncIncrementReferenceData(m_fixture->pushPage()))
                      : waitForTask(DataSyncUtils::syncIncrementReferenceData(m_fixture->pushPage(), false));
        QCOMPARE(reply.statusCode, 502); // as the client returns it
        QCOMPARE(linesContaining(QStringLiteral("Sync started from reference data from splashScreen")), 1);
        const QJsonObject sent = QJsonDocument::fromJson(m_server->requests().first().body).object();
        // The comparison of whole objects also rules out further keys. All fields sit under
        // "data", the target is the fixed "local", and the two IDs come from SessionContext, not
        // from the header map.
        QCOMPARE(sent, (QJsonObject{{"data", QJsonObject{{"source", source},
                                                          {"target", "local"},
                                                          {"storeID", "STR-7"},
                                                          {"entityID", "ENT-7"},
                                                          {"isIncrementSync", increment}}}}));
    }

    // A full sync, with the last argument false, against the backend, which accepts the body
    // checked in syncBody and answers with an empty object.
    void syncAcceptedByTheBackend()
    {
        signInToBackend();
        const HttpResponse reply =
            waitForTask(DataSyncUtils::syncIncrementReferenceData(m_fixture->pushPage(), false));
        QCOMPARE(reply.statusCode, 200);
        QCOMPARE(reply.json()->object(), QJsonObject());
    }

    // A status such as 502 is returned, but with no reply there is nothing to return, so the
    // transport error reaches the caller.
    void syncWithoutAServerThrows()
    {
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        QVERIFY_THROWS_EXCEPTION(HttpTransportError,
                                 waitForTask(DataSyncUtils::syncIncrementReferenceData(m_fixture->pushPage())));
    }
};

QTEST_MAIN(TestCloudServices)
#include "test_cloud_services.moc"

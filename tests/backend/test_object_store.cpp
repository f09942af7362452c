// The stand-in's object store (pictures, bill documents, the logo) and the reference-data
// sync, over HTTP.
#include "backend/backend_test_client.h"
#include "core/network/multipart_request.h"
#include "database.h"
#include "seed_loader.h"
#include "support/backend_process.h"
#include "support/wait_for.h"

#include <QImage>
#include <QUrlQuery>
#include <QtTest>

namespace {
// The bucket is one part of an object's key. It also decides which form fields name the object:
// orderID and skuID for the SKU bucket, userID for the profile bucket.
const QString kLogoBucket = QStringLiteral("brivana_store_documents");
const QString kSkuBucket = QStringLiteral("product_sku_images");
const QString kProfileBucket = QStringLiteral("brivana_user_profile");

// Encodes a one-colour 8 by 8 PNG in memory. The tests call it again with the same colour to get
// the expected bytes, so its output must depend on the colour alone.
QByteArray pngBytes(const QColor &colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes straight into bytes, which therefore holds the whole picture once save()
    // returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds the GET path with each value percent-encoded before QUrlQuery sees it. Otherwise an "&"
// in a value would start a new item and a "+" could be read as a space; encoded first, they travel
// as "%26" and "%2B".
QString fetchPath(const QList<QPair<QString, QString>> &items)
{
    QUrlQuery query;
    for (const auto &item : items)
        query.addQueryItem(item.first, QString::fromLatin1(QUrl::toPercentEncoding(item.second)));
    // FullyEncoded keeps those escapes in the text; a decoded form would bring the delimiters
    // back.
    return QStringLiteral("fetchResourceFromGcp/?") + query.query(QUrl::FullyEncoded);
}
} // namespace

// Runs every test against one backend process and one database, started in initTestCase(). Objects
// written by a test stay there for the tests after it, which Qt Test runs in declaration order, so
// each test keeps to its own keys: SKU-000002 for the business split, SKU-000003 for refused
// uploads, SKU-000004 for the restart. Before adding a test, check that its key is not one that
// another test expects to be empty or unchanged.
class TestObjectStore : public QObject {
    Q_OBJECT

private:
    BackendProcess m_backend;
    // Bound to the base URL of the running backend, so it is made again after a restart.
    std::unique_ptr<BackendTestClient> m_client;
    // A list of name and value pairs with the store ID at index 1. Tests that pretend to be on
    // another store copy the list and overwrite [1].second, so sessionHeaders() must keep that
    // order.
    Headers m_owner;
    Headers m_other; // the owner of another business, on its own store

    // Reads one object by bucket, folder and name. On success the JSON reply holds the bytes as
    // Base64 under "content", which content() below decodes.
    HttpResult document(const QString &bucket, const QString &folder, const QString &name, const Headers &headers)
    {
        return m_client->postForm(QStringLiteral("getDocumentFromGCPStorage/"),
                                  {{"file_name", name}, {"bucket", bucket}, {"folder_path", folder}}, headers);
    }
    // Stores a picture through the form route. Despite its name, the md5Hash field carries the
    // content itself in Base64. Outside the profile bucket, orderID and skuID act as folder and
    // name: the logo test writes with them and reads the same object back through document().
    HttpResult upload(const QString &bucket, const QString &orderID, const QString &skuID, const QString &userID,
                      const QByteArray &content, const Headers &headers)
    {
        return m_client->postForm(QStringLiteral("uploadResourceToGcp/"),
                                  {{"md5Hash", QString::fromLatin1(content.toBase64())},
                                   {"orderID", orderID},
                                   {"skuID", skuID},
                                   {"userID", userID},
                                   {"bucket", bucket}},
                                  headers);
    }
    // The document upload as the app sends it: multipart, the shared headers.
    int uploadDocument(const QString &bucket, const QString &folder, const QString &name, const QByteArray &bytes,
                       const Headers &headers, bool withFile = true)
    {
        // MultipartRequest takes a HeaderMap, so the session pairs are copied over; cookie and
        // store ID thus reach the backend just as they do on the other routes.
        HeaderMap map;
        for (const auto &h : headers)
            map.insert(QString::fromLatin1(h.first), QString::fromUtf8(h.second));
        QList<MultipartField> fields;
        fields << MultipartField{QStringLiteral("file_name"), name.toUtf8()}
               << MultipartField{QStringLiteral("folder_path"), folder.toUtf8()}
               << MultipartField{QStringLiteral("bucket"), bucket.toUtf8()};
        QList<MultipartFile> files;
        // Without the file the three text fields are still sent, which lets a test tell a missing
        // file part from an empty one.
        if (withFile)
            files << MultipartFile{QStringLiteral("file"), QStringLiteral("upload.bin"), bytes, "application/pdf"};
        // Only the status is returned; tests that care about the stored bytes read them back with
        // document().
        return waitForTask(MultipartRequest::post(m_backend.baseUrl() + QStringLiteral("uploadDocumentToGCPStorage/"), map,
                                                  fields, files))
            .statusCode;
    }
    // A missing or non-string member gives empty bytes instead of a failure, so callers compare
    // with known content or check that the picture decodes.
    static QByteArray content(const HttpResult &r, const char *key)
    {
        return QByteArray::fromBase64(r.object().value(QLatin1String(key)).toString().toLatin1());
    }

private slots:
    void initTestCase()
    {
        // The backend has to be up before the client can ask for its URL. On failure its output is
        // printed, and Qt Test skips the tests that follow.
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        // Both sign-ins happen once, and the tests share the sessions.
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_other = m_client->sessionHeaders(kOtherPhone, kOtherStore);
    }

    void seededLogoIsARealPicture()
    {
        const HttpResult r = document(kLogoBucket, kDemoStore, QStringLiteral("bill_logo.png"), m_owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("status").toString(), QStringLiteral("success"));
        // Naming the format makes the decoder accept PNG data only, so text or another picture
        // type stored under the .png name would fail here.
        const QImage logo = QImage::fromData(content(r, "content"), "PNG");
        QVERIFY(!logo.isNull());
        QVERIFY(logo.width() > 0 && logo.height() > 0);
    }

    void missingDocumentIsAnError_data()
    {
        QTest::addColumn<QString>("bucket");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        // The first three rows each change one part of the seeded logo's key and keep the other
        // two.
        QTest::newRow("other name") << kLogoBucket << kDemoStore << "bill_logo.jpg";
        QTest::newRow("other folder") << kLogoBucket << kDemoSecondStore << "bill_logo.png";
        QTest::newRow("other bucket") << kSkuBucket << kDemoStore << "bill_logo.png";
        // The parts are values: spellings of the same path are other keys.
        QTest::newRow("dot folder") << kLogoBucket << (kDemoStore + "/.") << "bill_logo.png";
        QTest::newRow("dot name") << kLogoBucket << kDemoStore << "./bill_logo.png";
        QTest::newRow("folder via parent") << kLogoBucket << ("x/../" + kDemoStore) << "bill_logo.png";
        // Joined together these values spell the logo's path, but the name is empty, so the
        // request is refused as incomplete rather than looked up.
        QTest::newRow("path in the folder") << kLogoBucket << (kDemoStore + "/bill_logo.png") << "";
    }
    void missingDocumentIsAnError()
    {
        QFETCH(QString, bucket);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        const HttpResult r = document(bucket, folder, name, m_owner);
        // The empty name marks the one row that is a bad request; the others are complete keys
        // that match nothing.
        if (name.isEmpty()) {
            QCOMPARE(r.status, 400); // every part of the key is required
            return;
        }
        QCOMPARE(r.status, 500);
        // The whole object is compared, so the reply may not carry a message or any detail of the
        // key beside the status.
        QCOMPARE(r.object(), (QJsonObject{{"status", "error"}}));
    }

    void anotherBusinessCannotReadOrReplaceTheLogo()
    {
        const HttpResult read = document(kLogoBucket, kDemoStore, QStringLiteral("bill_logo.png"), m_other);
        // The same status as for a document that does not exist.
        QCOMPARE(read.status, 500);
        QCOMPARE(read.object().value("status").toString(), QStringLiteral("error"));

        // The same key names the other store's own document: written there, not over the owner's.
        const HttpResult write = upload(kLogoBucket, kDemoStore, QStringLiteral("bill_logo.png"), QString(),
                                        pngBytes(Qt::red), m_other);
        // The upload succeeds instead of being refused, because the caller writes under its own
        // store.
        QCOMPARE(write.status, 200);
        QCOMPARE(content(document(kLogoBucket, kDemoStore, QStringLiteral("bill_logo.png"), m_other), "content"),
                 pngBytes(Qt::red));
        // The owner's logo is untouched.
        const HttpResult again = document(kLogoBucket, kDemoStore, QStringLiteral("bill_logo.png"), m_owner);
        // This check has to come first: a picture that failed to decode has no red pixel either,
        // so the colour test below would pass on an empty reply.
        QVERIFY(!QImage::fromData(content(again, "content")).isNull());
        QVERIFY(QImage::fromData(content(again, "content")).pixelColor(0, 0) != QColor(Qt::red));
    }

    // Another business wrote the bill of the owner's next invoice first: each keeps its own.
    void aBillWrittenFirstByAnotherBusinessTakesNoKey()
    {
        // Both businesses use the same bucket, folder and name. Both writes come before either
        // read, so if one had replaced the other, one of the two reads would return the wrong
        // text.
        const QString folder = QStringLiteral("STR0001-000777");
        QCOMPARE(uploadDocument("brivana_retail_sales_documents", folder, "bill.pdf", "%PDF-1.4 theirs", m_other), 200);
        QCOMPARE(uploadDocument("brivana_retail_sales_documents", folder, "bill.pdf", "%PDF-1.4 ours", m_owner), 200);
        QCOMPARE(content(document("brivana_retail_sales_documents", folder, "bill.pdf", m_owner), "content"),
                 QByteArray("%PDF-1.4 ours"));
        QCOMPARE(content(document("brivana_retail_sales_documents", folder, "bill.pdf", m_other), "content"),
                 QByteArray("%PDF-1.4 theirs"));
    }

    // The catalogue's pictures: another business's upload is its own and changes nothing the
    // demo business sees; a role without "sku_edit" changes none.
    void theCataloguePicturesChangeOnlyForTheirOwnBusiness()
    {
        // No skuID is given: the reply lists the pictures of the SKU.
        const QString path = fetchPath({{"orderID", "SKU-000002"}, {"bucket", kSkuBucket}});
        const QJsonArray seeded = m_client->get(path, m_owner).object().value("mediaLink").toArray();
        // Guards the comparisons below, which would prove little if the seeded list were empty.
        QCOMPARE(seeded.size(), 1);
        QCOMPARE(upload(kSkuBucket, "SKU-000002", "image_0.png", QString(), pngBytes(Qt::magenta), m_other).status, 200);
        QCOMPARE(m_client->get(path, m_owner).object().value("mediaLink").toArray(), seeded);
        // Exactly one entry: for the uploading business its own image_0.png stands in place of the
        // seeded picture, not beside it.
        QCOMPARE(m_client->get(path, m_other).object().value("mediaLink").toArray(),
                 QJsonArray{QString::fromLatin1(pngBytes(Qt::magenta).toBase64())});

        // Same store as the owner but another role, so the refusal below comes from the role and
        // not from the store.
        const Headers cashier = m_client->sessionHeaders(kCashierPhone, kDemoStore);
        const HttpResult refused = upload(kSkuBucket, "SKU-000002", "image_0.png", QString(), pngBytes(Qt::red), cashier);
        QCOMPARE(refused.status, 400);
        // A role refusal is a 400 with its own code, unlike the 403 and BR403 of a request without
        // a session.
        QCOMPARE(refused.object().value("errorCode").toString(), QStringLiteral("BR_ROLE"));
        QCOMPARE(m_client->get(path, m_owner).object().value("mediaLink").toArray(), seeded);
    }

    // A user's picture is written only for a user of the caller's business.
    void anotherBusinessCannotWriteAUsersPicture()
    {
        const HttpResult r = upload(kProfileBucket, QString(), QString(), "USR-0003", pngBytes(Qt::red), m_other);
        // The user exists for the demo business only, so to this caller it is not found.
        QCOMPARE(r.status, 404);
        const QString path = fetchPath({{"bucket", kProfileBucket}, {"userID", "USR-0003"}});
        // The owner finds no picture either, so the refused upload left nothing behind. This
        // relies on no other test giving USR-0003 a picture; the round trip further down uses
        // USR-0002.
        QCOMPARE(m_client->get(path, m_owner).status, 404);
    }

    void documentUploadThenRead()
    {
        // 70021 bytes, more than 64 KiB, with a line near the end that begins like a multipart
        // delimiter. The upload has to arrive whole, neither cut at a buffer's edge nor at those
        // dashes.
        const QByteArray pdf = "%PDF-1.4\n" + QByteArray(70000, 'x') + "\r\n--x\r\n%%EOF";
        QCOMPARE(uploadDocument("brivana_sales_bills", "INV_2026_0001", "bill.pdf", pdf, m_owner), 200);
        const HttpResult r = document("brivana_sales_bills", "INV_2026_0001", "bill.pdf", m_owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(content(r, "content"), pdf);
        // A second upload under the same key replaces it.
        QCOMPARE(uploadDocument("brivana_sales_bills", "INV_2026_0001", "bill.pdf", "%PDF-1.4 v2", m_owner), 200);
        QCOMPARE(content(document("brivana_sales_bills", "INV_2026_0001", "bill.pdf", m_owner), "content"),
                 QByteArray("%PDF-1.4 v2"));
        // The key is the store's: another store, of the business or not, neither reads nor replaces it.
        Headers second = m_owner;
        // Keeps the owner's cookie and changes only the store ID. The request passes the session
        // check, so what it shows is the key's own separation by store.
        second[1].second = kDemoSecondStore.toUtf8();
        // A 500, the status of a missing document, and not the 403 of a store the caller has no
        // session on.
        QCOMPARE(document("brivana_sales_bills", "INV_2026_0001", "bill.pdf", second).status, 500);
        QCOMPARE(document("brivana_sales_bills", "INV_2026_0001", "bill.pdf", m_other).status, 500);
        QCOMPARE(uploadDocument("brivana_sales_bills", "INV_2026_0001", "bill.pdf", "%PDF-1.4 theirs", m_other), 200);
        // The other business has just stored its own text under the same names, and the owner
        // still reads its second version.
        QCOMPARE(content(document("brivana_sales_bills", "INV_2026_0001", "bill.pdf", m_owner), "content"),
                 QByteArray("%PDF-1.4 v2"));
    }

    void badDocumentUploads()
    {
        // The file part is left out here and present but empty in the next call; both are refused.
        QCOMPARE(uploadDocument("b", "f", "n.pdf", "x", m_owner, false), 400); // no file part
        QCOMPARE(uploadDocument("b", "f", "n.pdf", QByteArray(), m_owner), 400);
        // This call and the next two each blank one part of the key, so bucket, folder and name
        // are all shown to be required.
        QCOMPARE(uploadDocument("", "f", "n.pdf", "x", m_owner), 400);
        QCOMPARE(uploadDocument("b", "", "n.pdf", "x", m_owner), 400);
        QCOMPARE(uploadDocument("b", "f", "", "x", m_owner), 400);
        // The right fields, but sent as a plain form instead of multipart.
        const HttpResult form = m_client->postForm(QStringLiteral("uploadDocumentToGCPStorage/"),
                                                   {{"file_name", "n.pdf"}, {"folder_path", "f"}, {"bucket", "b"}}, m_owner);
        QCOMPARE(form.status, 400);
        // Uses the key of the calls that had a complete one, to show that none of them stored an
        // object.
        QCOMPARE(document("b", "f", "n.pdf", m_owner).status, 500);
    }

    void skuPicturesAsAList()
    {
        // Names image_0.png and still expects both pictures: for this bucket skuID does not narrow
        // the list.
        const HttpResult two = m_client->get(fetchPath({{"orderID", "SKU-000001"}, {"skuID", "image_0.png"},
                                                        {"bucket", kSkuBucket}, {"userID", ""}}),
                                             m_owner);
        QCOMPARE(two.status, 200);
        const QJsonArray pictures = two.object().value("mediaLink").toArray();
        QCOMPARE(pictures.size(), 2);
        // Each entry is the Base64 of a whole PNG, not a link, whatever the member is called.
        for (const QJsonValue &picture : pictures)
            QVERIFY(!QImage::fromData(QByteArray::fromBase64(picture.toString().toLatin1()), "PNG").isNull());
        // The catalogue is shared between businesses.
        const HttpResult shared = m_client->get(fetchPath({{"orderID", "SKU-000001"}, {"bucket", kSkuBucket}}), m_other);
        // Holds only while no test uploads to SKU-000001, since an upload would give that business
        // a list of its own.
        QCOMPARE(shared.object().value("mediaLink").toArray(), pictures);

        const HttpResult none = m_client->get(fetchPath({{"orderID", "SKU-000300"}, {"bucket", kSkuBucket}}), m_owner);
        // A SKU without pictures is a success with an empty list, while a user without a picture
        // is a 404.
        QCOMPARE(none.status, 200);
        QCOMPARE(none.object().value("mediaLink").toArray(), QJsonArray());
    }

    void queryValuesAreReadDecoded()
    {
        // An ID holding delimiters stays one value; the bucket is not replaced.
        const HttpResult r = m_client->get(
            fetchPath({{"orderID", "SKU-000001&bucket=x"}, {"bucket", kSkuBucket}, {"userID", ""}}), m_owner);
        QCOMPARE(r.status, 200);
        // SKU-000001 has two pictures, so an empty list shows that the text after "&" stayed in
        // the ID. Had it been split off, the ID would have matched.
        QCOMPARE(r.object().value("mediaLink").toArray(), QJsonArray());

        const QByteArray picture = pngBytes(Qt::green);
        // The ID goes in through a form and comes back through a query, and both must decode to
        // the same key. In the query "+" is sent as "%2B", "%2F" as "%252F" and the accented
        // letter as its two UTF-8 bytes; decoding twice would turn "%2F" into a slash and miss the
        // object.
        QCOMPARE(upload(kSkuBucket, "SKU+1 %2F/é", "image_0.png", QString(), picture, m_owner).status, 200);
        const HttpResult back = m_client->get(fetchPath({{"orderID", "SKU+1 %2F/é"}, {"bucket", kSkuBucket}}), m_owner);
        QCOMPARE(back.object().value("mediaLink").toArray().size(), 1);
        QCOMPARE(QByteArray::fromBase64(back.object().value("mediaLink").toArray().first().toString().toLatin1()), picture);
    }

    void userPictureRoundTripAndReplace()
    {
        const QString userID = QStringLiteral("USR-0002");
        // Sends a skuID although the upload below leaves it empty. The picture is still found,
        // because in this bucket the user ID names it.
        const QString path = fetchPath({{"orderID", ""}, {"skuID", "image_0.png"}, {"bucket", kProfileBucket}, {"userID", userID}});
        const HttpResult before = m_client->get(path, m_owner);
        // The seed data must hold no picture for USR-0002, and no earlier test may store one.
        QCOMPARE(before.status, 404);
        QCOMPARE(before.object().value("error").toString(), QStringLiteral("Image not found")); // quiet in the app

        const HttpResult stored = upload(kProfileBucket, QString(), QString(), userID, pngBytes(Qt::blue), m_owner);
        QCOMPARE(stored.status, 200);
        QCOMPARE(stored.object().value("status").toString(), QStringLiteral("success"));
        // For the profile bucket mediaLink is a single string, which content() can decode; for a
        // SKU it is an array.
        QCOMPARE(content(m_client->get(path, m_owner), "mediaLink"), pngBytes(Qt::blue));

        QCOMPARE(upload(kProfileBucket, QString(), QString(), userID, pngBytes(Qt::yellow), m_owner).status, 200);
        // The second upload replaced the first: a user has one picture, not a growing list.
        QCOMPARE(content(m_client->get(path, m_owner), "mediaLink"), pngBytes(Qt::yellow));
        // The production bucket is another bucket.
        const QString prod = fetchPath({{"bucket", kProfileBucket + "_prod"}, {"userID", userID}});
        QCOMPARE(m_client->get(prod, m_owner).status, 404);
        // Another business does not see it.
        QCOMPARE(m_client->get(path, m_other).status, 404);
    }

    void badUploadsAreRefused_data()
    {
        QTest::addColumn<QString>("bucket");
        QTest::addColumn<QString>("orderID");
        QTest::addColumn<QString>("skuID");
        QTest::addColumn<QString>("userID");
        QTest::addColumn<QString>("md5Hash");
        // A valid picture, so that in the rows using it only the key can be at fault.
        const QString good = QString::fromLatin1(pngBytes(Qt::black).toBase64());
        // The space and the "!" lie outside the Base64 alphabet. A lenient decoder would skip them
        // and store some bytes anyway.
        QTest::newRow("not Base64") << kSkuBucket << "SKU-000003" << "image_0.png" << "" << "not base64!";
        QTest::newRow("empty content") << kSkuBucket << "SKU-000003" << "image_0.png" << "" << "";
        QTest::newRow("no bucket") << "" << "SKU-000003" << "image_0.png" << "" << good;
        QTest::newRow("no SKU") << kSkuBucket << "" << "image_0.png" << "" << good;
        QTest::newRow("no picture name") << kSkuBucket << "SKU-000003" << "" << "" << good;
        // The profile bucket does not need orderID or skuID, so the empty userID is the reason
        // here.
        QTest::newRow("user picture without user") << kProfileBucket << "" << "" << "" << good;
        QTest::newRow("name too long") << kSkuBucket << "SKU-000003" << QString(513, 'n') << "" << good;
    }
    void badUploadsAreRefused()
    {
        QFETCH(QString, bucket);
        QFETCH(QString, orderID);
        QFETCH(QString, skuID);
        QFETCH(QString, userID);
        QFETCH(QString, md5Hash);
        const HttpResult r = m_client->postForm(
            QStringLiteral("uploadResourceToGcp/"),
            {{"md5Hash", md5Hash}, {"orderID", orderID}, {"skuID", skuID}, {"userID", userID}, {"bucket", bucket}}, m_owner);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.object().value("error").toString().isEmpty());
        // Run after each row, this needs SKU-000003 to have no seeded picture and no test to store
        // one for it.
        const HttpResult none = m_client->get(fetchPath({{"orderID", "SKU-000003"}, {"bucket", kSkuBucket}}), m_owner);
        QCOMPARE(none.object().value("mediaLink").toArray(), QJsonArray());
    }

    void pathsNeedASessionOnTheStore_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("fetch") << "fetchResourceFromGcp/";
        QTest::newRow("upload") << "uploadResourceToGcp/";
        QTest::newRow("document upload") << "uploadDocumentToGCPStorage/";
        QTest::newRow("document") << "getDocumentFromGCPStorage/";
        QTest::newRow("sync") << "syncReferentialData/";
    }
    void pathsNeedASessionOnTheStore()
    {
        QFETCH(QString, path);
        // Picks the method each route serves: only the fetch route is a GET, the other four are
        // POST.
        const QByteArray verb = path.startsWith(QLatin1String("fetch")) ? "GET" : "POST";
        // A store ID alone opens nothing; without a cookie the request gets the 403.
        const HttpResult anonymous = m_client->send(verb, path, {}, {}, {{"storeID", kDemoStore.toUtf8()}});
        QCOMPARE(anonymous.status, 403);
        QCOMPARE(anonymous.object().value("errorCode").toString(), QStringLiteral("BR403"));
        // A copy, because m_other is shared by the tests. It pairs a valid cookie with a store
        // that belongs to the other business.
        Headers foreign = m_other;
        foreign[1].second = kDemoStore.toUtf8();
        const HttpResult wrongStore = m_client->send(verb, path, {}, {}, foreign);
        // The request carries no fields at all and still gets 403 rather than 400, so the session
        // is checked before the content.
        QCOMPARE(wrongStore.status, 403);
    }

    void syncBodyShape_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // The accepted body from which most refused rows are made, each by changing one value.
        const QByteArray ok = R"({"data":{"source":"test","target":"local","storeID":"STR-0001","entityID":"ENT-0001","isIncrementSync":true}})";
        QTest::newRow("increment") << ok << 200;
        QTest::newRow("full from prod")
            << QByteArray(R"({"data":{"source":"prod","target":"local","storeID":"STR-0001","entityID":"ENT-0001","isIncrementSync":false}})")
            << 200;
        QTest::newRow("no data") << QByteArray(R"({"source":"test"})") << 400;
        QTest::newRow("data as text") << QByteArray(R"({"data":"{}"})") << 400;
        // replace() edits its object in place, hence the copy of ok. The quotes belong to the
        // search text, so only the whole value matches.
        QTest::newRow("unknown source") << QByteArray(ok).replace("\"test\"", "\"staging\"") << 400;
        QTest::newRow("other target") << QByteArray(ok).replace("\"local\"", "\"cloud\"") << 400;
        // The store and the business in the body have to match the session's; the next row does
        // the same for the business.
        QTest::newRow("another store") << QByteArray(ok).replace("STR-0001", "STR-0002") << 400;
        QTest::newRow("another business") << QByteArray(ok).replace("ENT-0001", "ENT-0002") << 400;
        // Puts quotes around true, which makes the flag a string: the type is checked, not just
        // the look of the value.
        QTest::newRow("flag as text") << QByteArray(ok).replace("true", "\"true\"") << 400;
        QTest::newRow("not JSON") << QByteArray("data=1") << 400;
    }
    void syncBodyShape()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const HttpResult r = m_client->postText(QStringLiteral("syncReferentialData/"), body, m_owner);
        QCOMPARE(r.status, status);
        // A successful sync answers with an empty object, while a refusal has to explain itself
        // under "error".
        if (status == 200)
            QCOMPARE(r.object(), QJsonObject());
        else
            QVERIFY(!r.object().value("error").toString().isEmpty());
    }

    void badSeedEntriesKeepNothing_data()
    {
        QTest::addColumn<QByteArray>("entry");
        // The target really exists, since the test writes secret.txt beside the seed folder. The
        // refusal is therefore about leaving the folder, not about a missing file.
        QTest::newRow("file outside the seed folder")
            << QByteArray(R"({"bucket":"b","folder":"f","name":"n","contentType":"text/plain","file":"../secret.txt"})");
        QTest::newRow("absolute file")
            << QByteArray(R"({"bucket":"b","folder":"f","name":"n","contentType":"text/plain","file":"/etc/hostname"})");
        QTest::newRow("missing file")
            << QByteArray(R"({"bucket":"b","folder":"f","name":"n","contentType":"image/png","file":"objects/none.png"})");
        // The picture is there and the entry is complete; only the store is absent from the seed.
        QTest::newRow("unknown store")
            << QByteArray(R"({"bucket":"b","folder":"f","name":"n","contentType":"image/png","storeID":"STR-9999","file":"objects/bill_logo.png"})");
        QTest::newRow("no name")
            << QByteArray(R"({"bucket":"b","folder":"f","contentType":"image/png","file":"objects/bill_logo.png"})");
    }
    void badSeedEntriesKeepNothing()
    {
        QFETCH(QByteArray, entry);
        // Declared before the database, so the database object is destroyed first and its file is
        // no longer in use when the folder is removed.
        QTemporaryDir dir;
        const QString seed = dir.filePath("seed");
        QVERIFY(QDir().mkpath(seed + "/objects"));
        // The seed is valid apart from the entry under test: real stores, real users and a real
        // picture. Without them the load could fail for a reason the row does not mean.
        for (const char *file : {"stores.json", "users.json", "objects/bill_logo.png"})
            QVERIFY(QFile::copy(QStringLiteral(BRIVANA_SEED_DIR "/") + file, seed + "/" + file));
        QFile secret(dir.filePath("secret.txt"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("not for the store");
        // Closing flushes the text to disk before the loader runs; the same holds for the entry
        // file below.
        secret.close();
        QFile objects(seed + "/stored_objects.json");
        QVERIFY(objects.open(QIODevice::WriteOnly));
        objects.write("[" + entry + "]");
        objects.close();

        Database db;
        db.open(dir.filePath("db.sqlite3"));
        QVERIFY_THROWS_EXCEPTION(SeedError, SeedLoader::load(db, seed));
        QVERIFY(!db.object("b", "f", "n"));
        // Stronger than the line above: the good stores and users must be gone too, so a failed
        // load leaves the database empty and a later one can start afresh.
        QVERIFY(SeedLoader::isEmpty(db));
    }

    void documentsSurviveARestart()
    {
        const QByteArray picture = pngBytes(Qt::cyan);
        QCOMPARE(upload(kSkuBucket, "SKU-000004", "image_0.png", QString(), picture, m_owner).status, 200);
        // The backend is stopped before it starts again on the same database file, so the picture
        // can only come back from disk.
        m_backend.stop();
        QVERIFY(m_backend.start(m_backend.dbPath()));
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        // The owner signs in again on the new process. m_other is not renewed, so a test placed
        // after this one should sign it in first.
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        const HttpResult r = m_client->get(fetchPath({{"orderID", "SKU-000004"}, {"bucket", kSkuBucket}}), m_owner);
        QCOMPARE(r.object().value("mediaLink").toArray(), QJsonArray{QString::fromLatin1(picture.toBase64())});
    }
};

QTEST_MAIN(TestObjectStore)
#include "test_object_store.moc"

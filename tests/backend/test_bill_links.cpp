// Shared bill links: the upload of a bill answers "mybill/<token>", a random token that only
// that link carries; GET of the link answers the bill without a session, and a link made from
// the bill's folder (its invoice number) or any guessed token finds nothing.
#include "backend/backend_test_client.h"
#include "backend/raw_http_connection.h"
#include "core/network/multipart_request.h"
#include "database.h"
#include "support/backend_process.h"
#include "support/wait_for.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QtTest>

namespace {
// This bucket together with the file name "bill.pdf" is the pair for which the tests expect a link
// in the upload's answer.
const QString kBillBucket = QStringLiteral("brivana_retail_sales_documents");

// The link a client could make up from the invoice number alone.
QByteArray folderLink(const QString &folder)
{
    // Encoded the same way as a real token, so that only the bytes inside differ: "INV_9" gives
    // "mybill/SU5WXzk=".
    return "mybill/" + folder.toUtf8().toBase64(QByteArray::Base64UrlEncoding);
}

// Takes raw bytes of any length, so a test can build a well-formed link around a wrong token.
// Padding is kept: 32 bytes give 43 letters and one "=".
QByteArray tokenLink(const QByteArray &token)
{
    return "mybill/" + token.toBase64(QByteArray::Base64UrlEncoding);
}

QByteArray pdfBytes(const QByteArray &marker)
{
    // The marker makes each body distinct, so comparing whole bodies tells which upload was
    // served. The tests of refused links search their replies for the leading "%PDF".
    return "%PDF-1.4\n% " + marker + "\n" + QByteArray(3000, 'x') + "\n%%EOF\n";
}

struct Upload {
    int status = 0;
    QJsonObject reply;
    // Gives an empty string when the answer has no link. A test that must tell a missing link from
    // an empty one looks in reply itself.
    QString link() const { return reply.value(QStringLiteral("link")).toString(); }
};
} // namespace

// All tests share one backend process and its data, so bills uploaded by one test are still there
// for the next. Each test uploads under the session of one of two stores, then reads through the
// client or a raw connection. QtTest runs the slots in the order they are declared, which is why
// the one that restarts the process stands at the end.
class TestBillLinks : public QObject {
    Q_OBJECT

private:
    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_owner;
    Headers m_other;

    Upload uploadDocument(const QString &bucket, const QString &folder, const QString &name, const QByteArray &bytes,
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
        // The name of the file part is fixed; a test varies only the file_name field above.
        files << MultipartFile{QStringLiteral("file"), QStringLiteral("bill.pdf"), bytes, "application/pdf"};
        const HttpResponse reply = waitForTask(MultipartRequest::post(
            m_backend.baseUrl() + QStringLiteral("uploadDocumentToGCPStorage/"), map, fields, files));
        // A body that is not a JSON object becomes an empty one, so parsing never stops the test
        // here; the status and link checks of the caller must catch it.
        return Upload{reply.statusCode, QJsonDocument::fromJson(reply.body).object()};
    }

    Upload uploadBill(const QString &folder, const QByteArray &bytes, const Headers &headers)
    {
        return uploadDocument(kBillBucket, folder, QStringLiteral("bill.pdf"), bytes, headers);
    }

    // A failed connection or exchange is not reported here but comes back as a default RawReply,
    // so callers have to check the status before they conclude anything from the body.
    RawReply rawGet(const QByteArray &path)
    {
        RawHttpConnection connection;
        if (!connection.connectTo(m_backend.port()))
            return {};
        return connection.exchange(rawRequest("GET", path, {"Connection: close"})).value_or(RawReply{});
    }

    // A failing check returns from this helper only: the test is marked as failed, but its caller
    // carries on with the next line.
    static void verifyNotFound(int status, const QJsonObject &body)
    {
        QCOMPARE(status, 404);
        QVERIFY(!body.value("error").toString().isEmpty());
    }

    // Needs a running backend, as it asks for its address and opens both sessions. It is called
    // again after a restart, so nothing from the earlier process is reused. Within this class the
    // name hides QObject::connect.
    void connect()
    {
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_other = m_client->sessionHeaders(kOtherPhone, kOtherStore);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        connect();
    }

    void storedBillIsServedByItsLinkWithoutASession_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("invoice with slashes replaced") << "INV_24_007";
        QTest::newRow("no padding needed") << "INV_24_0070";
        // Encodes to "fn5-Pz8_", so the folder's base64url text contains both letters that differ
        // from standard base64.
        QTest::newRow("url-safe letters") << "~~~???";
        QTest::newRow("non-ASCII") << QString::fromUtf8("बिल_24_1");
        QTest::newRow("spaces and dots") << "RET 24.2";
    }
    void storedBillIsServedByItsLinkWithoutASession()
    {
        QFETCH(QString, folder);
        const QByteArray pdf = pdfBytes(folder.toUtf8());
        const Upload upload = uploadBill(folder, pdf, m_owner);
        QCOMPARE(upload.status, 200);
        // "mybill/" and 32 random bytes as padded base64url: nothing of the folder in it.
        QVERIFY2(QRegularExpression("^mybill/[A-Za-z0-9_-]{43}=$").match(upload.link()).hasMatch(),
                 qPrintable(upload.link()));
        // Drops the seven characters of "mybill/" so that the encoded folder is looked for
        // anywhere in the link, not just as the whole of it.
        QVERIFY(!upload.link().toUtf8().contains(folderLink(folder).mid(7)));

        // No headers are passed, so the link alone has to be enough.
        const HttpResult r = m_client->get(upload.link());
        QCOMPARE(r.status, 200);
        QCOMPARE(r.header("Content-Type"), QByteArray("application/pdf"));
        QCOMPARE(r.body, pdf);
    }

    // The link of the old form is the invoice number in base64url: anyone could walk the numbers.
    void linkMadeFromTheInvoiceNumberFindsNothing_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("a bill just uploaded") << "INV_24_007";
        QTest::newRow("another business's bill") << "OTHER_GUESS_1";
    }
    void linkMadeFromTheInvoiceNumberFindsNothing()
    {
        QFETCH(QString, folder);
        const Headers &owner = folder.startsWith("OTHER") ? m_other : m_owner;
        // The bill is stored first, so that the 404 below comes from the link and not from a
        // missing bill.
        QCOMPARE(uploadBill(folder, pdfBytes("private"), owner).status, 200);
        const RawReply r = rawGet(folderLink(folder));
        verifyNotFound(r.status, r.object());
        QVERIFY(!r.body.contains("%PDF"));
    }

    void eachUploadGivesItsOwnLinkToTheBillAsItNowIs()
    {
        const Upload first = uploadBill(QStringLiteral("INV_9"), pdfBytes("first"), m_owner);
        const Upload second = uploadBill(QStringLiteral("INV_9"), pdfBytes("second"), m_owner);
        QCOMPARE(first.status, 200);
        QCOMPARE(second.status, 200);
        // Without this, an empty first link would pass the next check simply by being different.
        QVERIFY(!first.link().isEmpty());
        QVERIFY(first.link() != second.link());
        // A customer who got the first link still gets the bill, as it now is.
        for (const QString &link : {first.link(), second.link()}) {
            const HttpResult r = m_client->get(link);
            QCOMPARE(r.status, 200);
            QCOMPARE(r.body, pdfBytes("second"));
        }
    }

    void anotherBusinessBillIsServedByItsLinkToo()
    {
        // The link is the bill page a customer opens: it needs no session of the store.
        const Upload upload = uploadBill(QStringLiteral("OTHER_1"), pdfBytes("other"), m_other);
        QCOMPARE(upload.status, 200);
        // Uploaded by one store and read with the session of the other, which must not get in the
        // way.
        const HttpResult r = m_client->get(upload.link(), m_owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, pdfBytes("other"));
    }

    void onlyTheBillOfThatBucketGetsALink()
    {
        // Same folder, another bucket or another name: no link is given, none of the old form works.
        const Upload logo = uploadDocument(QStringLiteral("brivana_store_documents"), QStringLiteral("ONLY_ELSEWHERE"),
                                           QStringLiteral("bill.pdf"), pdfBytes("logo bucket"), m_owner);
        // Each of the two uploads differs from a bill in one thing only: the first in its bucket,
        // this one in its file name.
        const Upload otherName = uploadDocument(kBillBucket, QStringLiteral("ONLY_ELSEWHERE"),
                                                QStringLiteral("other.pdf"), pdfBytes("other name"), m_owner);
        for (const Upload &upload : {logo, otherName}) {
            QCOMPARE(upload.status, 200);
            QCOMPARE(upload.reply.value("status").toString(), QStringLiteral("success"));
            QVERIFY(!upload.reply.contains("link"));
        }
        const HttpResult r = m_client->get(QString::fromLatin1(folderLink(QStringLiteral("ONLY_ELSEWHERE"))));
        verifyNotFound(r.status, r.object());
        // The demo store's logo lives in a folder named after the store.
        const HttpResult seededLogo = m_client->get(QString::fromLatin1(folderLink(kDemoStore)));
        verifyNotFound(seededLogo.status, seededLogo.object());
    }

    void guessedOrMalformedLinksAreNotFound_data()
    {
        // QtTest calls this after initTestCase, so the backend is up. The rows need a live link,
        // since most of them are small changes to it.
        const Upload kept = uploadBill(QStringLiteral("INV_24_007"), pdfBytes("kept"), m_owner);
        QCOMPARE(kept.status, 200);
        const QByteArray link = kept.link().toLatin1();
        const QByteArray token = QByteArray::fromBase64(link.mid(7), QByteArray::Base64UrlEncoding);
        QCOMPARE(token.size(), 32);
        QByteArray flipped = token;
        flipped[5] = char(flipped[5] ^ 0x01);

        QTest::addColumn<QByteArray>("path");
        QTest::newRow("another token") << tokenLink(QByteArray(32, '\x5a'));
        QTest::newRow("one bit of the token changed") << tokenLink(flipped);
        // 31 bytes encode to 42 letters and "==", and the 33 bytes of the next row to 44 letters,
        // so both are as long as a real link. The length of the text alone cannot refuse them.
        QTest::newRow("token cut short") << tokenLink(token.left(31));
        QTest::newRow("token with a byte more") << tokenLink(token + 'x');
        // Qt's decoder also accepts text without its padding, so decoding this would still give
        // the right token.
        QTest::newRow("padding left out") << link.left(link.size() - 1);
        QTest::newRow("standard alphabet") << ("mybill/" + QByteArray("\xfb\xff\xfe").repeated(10).left(32).toBase64());
        // The last letter before "=" carries two bits past the token, which must be 0.
        static const QByteArray alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
        // 43 letters hold 258 bits and the token 256, so the last letter's index is a multiple of
        // 4. Setting its lowest bit always changes it: "A" (0) becomes "B" (1).
        const QByteArray trailingBits = link.left(link.size() - 2) + alphabet.at(alphabet.indexOf(link.at(link.size() - 2)) | 1) + '=';
        // Proves that the altered text still decodes to the real token, so the expected 404
        // depends on the exact spelling of the link.
        QCOMPARE(QByteArray::fromBase64(trailingBits.mid(7), QByteArray::Base64UrlEncoding), token);
        QTest::newRow("trailing bits set") << trailingBits;
        // The database keeps this hash, in hex; presented as a token it must open nothing.
        QTest::newRow("the token's hash") << ("mybill/" + QCryptographicHash::hash(token, QCryptographicHash::Sha256)
                                                             .toBase64(QByteArray::Base64UrlEncoding));
        QTest::newRow("invoice number") << folderLink(QStringLiteral("INV_24_007"));
        QTest::newRow("empty") << QByteArray("mybill/");
        QTest::newRow("no slash") << QByteArray("mybill");
        QTest::newRow("trailing slash") << link + "/";
        QTest::newRow("parent folder") << QByteArray("mybill/../getBrivanaConfig/");
        QTest::newRow("encoded slash") << link + "%2Fbill.pdf";
        QTest::newRow("far too long") << folderLink(QString(2000, QLatin1Char('a')));
        // The path holds a well-formed but unknown token and the live link stands only in the
        // query, which must not be used for the lookup.
        QTest::newRow("query kept apart") << (tokenLink(QByteArray(32, '\x01')) + "?link=" + link);
    }
    void guessedOrMalformedLinksAreNotFound()
    {
        QFETCH(QByteArray, path);
        const RawReply r = rawGet(path);
        verifyNotFound(r.status, r.object());
        QVERIFY(!r.body.contains("%PDF"));
    }

    void onlyGet()
    {
        // The link is live, so the 405 below is due to the method alone.
        const Upload upload = uploadBill(QStringLiteral("INV_24_008"), pdfBytes("kept"), m_owner);
        const HttpResult r = m_client->postForm(upload.link(), {});
        QCOMPARE(r.status, 405);
        QVERIFY(!r.body.contains("%PDF"));
    }

    // Last: it restarts the service to read the file.
    void linkOutlivesARestartAndItsTokenIsNotKept()
    {
        const Upload upload = uploadBill(QStringLiteral("INV_24_RESTART"), pdfBytes("restart"), m_owner);
        QCOMPARE(upload.status, 200);
        const QByteArray token = QByteArray::fromBase64(upload.link().toLatin1().mid(7), QByteArray::Base64UrlEncoding);
        // Read before the stop, so that the same file can be inspected and then handed to the new
        // process.
        const QString path = m_backend.dbPath();
        m_backend.stop();
        {
            // The block closes and destroys this connection before the backend opens the file
            // again.
            Database db;
            db.open(path);
            // The folder is kept under the store's own keys.
            const auto rows = db.select(QStringLiteral("SELECT * FROM bill_links WHERE folder LIKE ?"),
                                        {QStringLiteral("%:INV_24_RESTART")});
            QCOMPARE(rows.size(), 1);
            // Only the token's SHA-256: whoever reads the file cannot open the link.
            const QString hash = QString::fromLatin1(QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex());
            QCOMPARE(rows.first().value("token_hash").toString(), hash);
            // Goes through every column of the row, looking for the token both as raw bytes and as
            // the text used in the link.
            for (const QVariant &value : rows.first()) {
                const QByteArray text = value.toByteArray();
                QVERIFY(!text.contains(token));
                QVERIFY(!text.contains(upload.link().toLatin1().mid(7)));
            }
            db.close();
        }
        QVERIFY2(m_backend.start(path), m_backend.output().constData());
        connect();
        // This link was given out before the restart, so it can only work from what the file kept.
        const HttpResult r = m_client->get(upload.link());
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, pdfBytes("restart"));
    }
};

// Q_OBJECT is used in a .cpp file here, so the moc output has to be included below, after the
// class.
QTEST_MAIN(TestBillLinks)
#include "test_bill_links.moc"

// Bill upload for sharing: the folder of a bill, the link the upload answers for it, the
// stored PDF that its link serves from the stand-in, and the empty text when nothing was
// stored or no link came with it.
#include "core/network/api_constants.h"
#include "core/utils/app_paths.h"
#include "printing/models/sales_bill_model.h"
#include "printing/pdf/bill_file_name.h"
#include "printing/services/bill_services.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/fake_platform_services.h"
#include "support/log_lines.h"
#include "support/print_model_fixtures.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

using print_fixtures::Kind;

namespace {
// The wording every successful share starts with. Tests cut the link out of a message by this
// text's length plus the length of the base URL, so a change in the wording of the message has to
// be made here too.
const QString kMessageStart = QStringLiteral("Hello! Your bill is ready: Click here to download - ");

// Gives an empty array when the file cannot be opened, the same as for an empty file. A test that
// compares two contents should therefore first check for the "%PDF-" start, or two empty arrays
// would pass as equal.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the path from the party name and invoice id the model has at the time of the call. After
// a change of the customer's name it points to a different file.
QString billPath(const AbstractPrintDataModel &model)
{
    return bill_file_name::documentsFilePath(
        bill_file_name::a4BillFileName(model.getCounterPartyName(), model.getInvoiceId()));
}

// BRIVANA_BILL_PAGE_URL for one test, put back afterwards.
class BillPageSetting {
public:
    // The old value is read in the initialiser list, before the body changes the environment.
    // m_had is kept beside it because an unset variable and an empty one both read as an empty
    // array, and the destructor has to tell them apart.
    explicit BillPageSetting(const QString &value)
        : m_had(qEnvironmentVariableIsSet("BRIVANA_BILL_PAGE_URL")), m_old(qgetenv("BRIVANA_BILL_PAGE_URL"))
    {
        // Tests for null and not for empty: QString() removes the variable, while "" goes through
        // qputenv. The table of billPageIsASetting has a row for each.
        if (value.isNull())
            qunsetenv("BRIVANA_BILL_PAGE_URL");
        else
            qputenv("BRIVANA_BILL_PAGE_URL", value.toUtf8());
    }
    // Runs also when a failed QCOMPARE or QVERIFY returns early from the test. The environment
    // belongs to the whole process, so a value left behind would change the links that later tests
    // expect.
    ~BillPageSetting()
    {
        if (m_had)
            qputenv("BRIVANA_BILL_PAGE_URL", m_old);
        else
            qunsetenv("BRIVANA_BILL_PAGE_URL");
    }

private:
    bool m_had;
    QByteArray m_old;
};
} // namespace

// Qt Test calls init and cleanup around each data row, so a row starts with its own fixture,
// platform fakes and scripted server. The backend process alone lives as long as the class. Tests
// that need a real store and a served link use the backend; those that need a chosen reply, or
// must show that no request went out, point the base URL at m_server.
class TestBillSharing : public QObject {
    Q_OBJECT

private:
    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    // Kept after install() so that a test can change what the fakes report, such as
    // connectivity->online.
    FakePlatform m_platform;

    // Pushes a new page for each call and runs the upload to its end. Only the text comes back;
    // tests that also need the failed flag call BillServices::uploadBill themselves.
    QString upload(const std::shared_ptr<AbstractPrintDataModel> &model, const QString &billType)
    {
        return waitForTask(BillServices::uploadBillToCloud(m_fixture->pushPage(), model, billType));
    }

private slots:
    // If this check fails, Qt Test skips the tests of the class, and the backend's own output is
    // shown as the reason.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        m_server = std::make_unique<ScriptedServer>();
    }
    void cleanup()
    {
        // Takes down in the reverse order of init, so the fixture, set up first, goes last.
        m_server.reset();
        PlatformServices::clear();
        m_fixture.reset();
    }

    void folder_data()
    {
        QTest::addColumn<QString>("invoiceId");
        QTest::addColumn<QString>("folder");
        // Both slashes are replaced, not just the first: INV/24/007 becomes INV_24_007.
        QTest::newRow("slashes") << "INV/24/007" << "INV_24_007";
        QTest::newRow("no slash, unchanged") << "INV-24-7" << "INV-24-7";
        QTest::newRow("non-ASCII kept") << QString::fromUtf8("बिल/1") << QString::fromUtf8("बिल_1");
        // In C++ escapes this is A\B/C. Only the forward slash is turned into an underscore.
        QTest::newRow("backslash kept") << "A\\B/C" << "A\\B_C";
    }
    void folder()
    {
        QFETCH(QString, invoiceId);
        QFETCH(QString, folder);
        QCOMPARE(BillServices::billFolder(invoiceId), folder);
    }

    void billPageIsASetting_data()
    {
        QTest::addColumn<QString>("setting"); // null: not set
        QTest::addColumn<QString>("base");
        // A null setting and an empty one both fall back to the REST base URL.
        QTest::newRow("not set: the REST service") << QString() << "http://rest.example/";
        QTest::newRow("empty: the REST service") << "" << "http://rest.example/";
        QTest::newRow("with slash") << "https://bills.example/b/" << "https://bills.example/b/";
        QTest::newRow("slash added") << "https://bills.example/b" << "https://bills.example/b/";
        QTest::newRow("blanks dropped") << "  https://bills.example/ " << "https://bills.example/";
    }
    void billPageIsASetting()
    {
        QFETCH(QString, setting);
        QFETCH(QString, base);
        // Has to stand before the calls below, and lives to the end of the test, so both read the
        // same setting.
        const BillPageSetting page(setting);
        ApiConstants::setBaseUrl(QStringLiteral("http://rest.example"));
        QCOMPARE(BillServices::billPageBaseUrl(), base);
        const QString path = QStringLiteral("mybill/3q2-7wAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
        // Base and path are joined with nothing between them, which is why the base must end in a
        // slash.
        QCOMPARE(BillServices::billLink(path), base + path);
    }

    void storedUploadServedByItsLink_data()
    {
        // The four kinds that can be uploaded. A purchase return cannot, and is covered by
        // nothingUploaded.
        QTest::addColumn<int>("kind");
        QTest::newRow("sale") << int(Kind::Sale);
        QTest::newRow("auxiliary sale") << int(Kind::AuxSale);
        QTest::newRow("sales return") << int(Kind::SaleReturn);
        QTest::newRow("auxiliary return") << int(Kind::AuxReturn);
    }
    void storedUploadServedByItsLink()
    {
        QFETCH(int, kind);
        // Braces are needed here: with round brackets, unset(QString()) would declare a function
        // and leave the environment as it was. With the variable unset, the link starts with the
        // REST service's own address.
        const BillPageSetting unset{QString()};
        // Must come before the upload, since the expected link starts with the backend's base URL.
        QVERIFY(useStandInSession(m_backend));
        const auto model = print_fixtures::model(Kind(kind), 3);
        const QString folder = BillServices::billFolder(model->getInvoiceId());

        // The pattern below escapes the message and the address, whose dots would otherwise match
        // any character. The token is 32 bytes in URL-safe Base64: ten groups of 3 bytes give 40
        // characters, the last 2 bytes give 3 more and one "=", so 43 characters and the padding.
        const QString text = upload(model, print_fixtures::billTypeOf(Kind(kind)));
        // The link the store gave out: its own token, not the invoice number anyone could write.
        QVERIFY2(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(kMessageStart + m_backend.baseUrl()) +
                                    QStringLiteral("mybill/[A-Za-z0-9_-]{43}=$"))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        QVERIFY(!text.contains(QString::fromLatin1(folder.toUtf8().toBase64(QByteArray::Base64UrlEncoding))));
        QVERIFY(logContains(QStringLiteral("PRINT      |  generating pdf bill...")));
        QVERIFY(logContains(QStringLiteral("PRINT      |  pdf bill file:") + billPath(*model)));

        // The written file is what the store keeps and what the link serves, to anyone.
        const QByteArray written = fileBytes(billPath(*model));
        // Shows that the file was really written; without it, a missing file and an empty answer
        // would compare as equal below.
        QVERIFY(written.startsWith("%PDF-"));
        BackendTestClient client(m_backend.baseUrl());
        // Asks the store for the file by folder, with session headers. The content comes back as
        // Base64 inside JSON, so it is decoded before the comparison.
        const HttpResult stored = client.postForm(
            QStringLiteral("getDocumentFromGCPStorage/"),
            {{"file_name", "bill.pdf"}, {"bucket", "brivana_retail_sales_documents"}, {"folder_path", folder}},
            client.sessionHeaders(kDemoPhone, kDemoStore));
        QCOMPARE(QByteArray::fromBase64(stored.object().value("content").toString().toLatin1()), written);
        // Dropping the message start and the base URL leaves the path "mybill/...", which the
        // client adds to its own base. No session headers are passed, so the link has to work
        // without a login.
        const HttpResult served = client.get(text.mid(kMessageStart.size() + m_backend.baseUrl().size()));
        QCOMPARE(served.status, 200);
        QCOMPARE(served.header("Content-Type"), QByteArray("application/pdf"));
        QCOMPARE(served.body, written);
    }

    void secondUploadGoesToTheSameBill()
    {
        QVERIFY(useStandInSession(m_backend));
        const auto model = print_fixtures::sale(2);
        const QString first = upload(model, QStringLiteral("GST INVOICE"));
        // The folder depends on the invoice id alone, so it stays the same, while the name of the
        // written PDF changes with the customer.
        model->customerData->name = QStringLiteral("Asha Verma Rao");
        const QString second = upload(model, QStringLiteral("GST INVOICE"));
        QVERIFY(!first.isEmpty());
        QVERIFY(!second.isEmpty());
        // Both links, the one sent first included, serve the bill as it now is.
        BackendTestClient client(m_backend.baseUrl());
        for (const QString &text : {first, second}) {
            const HttpResult served = client.get(text.mid(kMessageStart.size() + m_backend.baseUrl().size()));
            QCOMPARE(served.status, 200);
            // billPath reads the new name here, so both links are compared with the second PDF.
            // The first link must therefore serve the replaced content, not the one it was given
            // out for.
            QCOMPARE(served.body, fileBytes(billPath(*model)));
        }
    }

    // The service keeps the bill but its reply has no link of the bill page's form: nothing is
    // made up in its place, as a link of the invoice number could be guessed.
    void storedWithoutALinkGivesNoLink_data()
    {
        // Each row is sent with status 200, so the upload itself succeeds and only the link in the
        // reply is at fault.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no link") << QByteArray(R"({"status":"success","message":"File uploaded successfully"})");
        QTest::newRow("not JSON") << QByteArray("OK");
        // In JSON "\/" is just a slash, so this parses to a full address on another host.
        QTest::newRow("link elsewhere")
            << QByteArray("{\"status\":\"success\",\"link\":\"https:\\/\\/evil.example\\/mybill\\/QUJDREVGR0hJSktMTU5PUFFS\"}");
        // Starts with "mybill/" as a good link does, then leaves it through "..", so a check of
        // the beginning alone would let it pass.
        QTest::newRow("path out of the bill page") << QByteArray(R"({"status":"success","link":"mybill/../getStoreDetails/"})");
        QTest::newRow("link not a text") << QByteArray(R"({"status":"success","link":42})");
    }
    void storedWithoutALinkGivesNoLink()
    {
        QFETCH(QByteArray, body);
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_server->setReply(QStringLiteral("/uploadDocumentToGCPStorage/"), {200, body, "application/json"});
        const auto model = print_fixtures::sale(2);
        // Calls uploadBill directly because an empty text alone does not show whether the upload
        // was marked as failed.
        const BillUpload result =
            waitForTask(BillServices::uploadBill(m_fixture->pushPage(), model, QStringLiteral("GST INVOICE")));
        QCOMPARE(result.message, QString());
        // Failed is set although the server answered 200: a stored bill without a usable link
        // counts as a failed share.
        QVERIFY(result.failed);
        QCOMPARE(logCount(QStringLiteral("PRINT      |  bill INV_24_007 was stored without a link, so no link is shared.")), 1);
        // One request only, so a reply without a link does not lead to another try.
        QCOMPARE(m_server->countFor(QStringLiteral("/uploadDocumentToGCPStorage/")), 1);
    }

    void linkFromTheReplyIsShared()
    {
        const BillPageSetting page(QStringLiteral("https://bills.example/b/"));
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // Builds a link of the accepted form: 32 equal bytes encode to 43 characters and one "=".
        // A shorter token might be refused and give an empty text.
        const QByteArray link = "mybill/" + QByteArray(32, '\x07').toBase64(QByteArray::Base64UrlEncoding);
        const QByteArray reply = QJsonDocument(QJsonObject{{"status", "success"}, {"link", QString::fromLatin1(link)}})
                                     .toJson(QJsonDocument::Compact);
        m_server->setReply(QStringLiteral("/uploadDocumentToGCPStorage/"), {200, reply, "application/json"});
        const QString text = upload(print_fixtures::sale(2), QStringLiteral("GST INVOICE"));
        // The path from the reply is put after the bill page setting, not after the address the
        // bill was uploaded to.
        QCOMPARE(text, kMessageStart + QStringLiteral("https://bills.example/b/") + QString::fromLatin1(link));
    }

    void nothingUploaded_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("line");
        QTest::newRow("purchase return") << int(Kind::PurchaseReturn) << true
                                         << "PRINT      |  model does not support cloud upload.";
        // Offline, the line logged is still the one about the model, so the model is checked
        // before the connection.
        QTest::newRow("purchase return offline") << int(Kind::PurchaseReturn) << false
                                                 << "PRINT      |  model does not support cloud upload.";
        QTest::newRow("offline sale") << int(Kind::Sale) << false << "Internet not there so this feature will not work";
    }
    void nothingUploaded()
    {
        QFETCH(int, kind);
        QFETCH(bool, online);
        QFETCH(QString, line);
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_platform.connectivity->online = online;
        const auto model = print_fixtures::model(Kind(kind), 2);
        QCOMPARE(upload(model, print_fixtures::billTypeOf(Kind(kind))), QString());
        QVERIFY(logContains(line));
        // Both refusals come before any work: no request is made and no PDF is written. The check
        // on the file needs a documents folder without a bill of the same name from another test.
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(!QFile::exists(billPath(*model))); // not even written
    }

    // A link to a bill the store did not keep would be a dead link.
    void failedUploadGivesNoLink_data()
    {
        QTest::addColumn<int>("status"); // 0: nobody listening
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"bucket unavailable"})");
        QTest::newRow("refused") << 403 << QByteArray(R"({"errorCode":"BR403","message":"expired"})");
        QTest::newRow("bad request") << 400 << QByteArray(R"({"error":"The file is empty."})");
        // Only 200 counts as stored; 201 is refused even though its body says success.
        QTest::newRow("created is not 200") << 201 << QByteArray(R"({"status":"success"})");
        QTest::newRow("no server") << 0 << QByteArray();
    }
    void failedUploadGivesNoLink()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        if (status == 0) {
            // Here no HTTP reply arrives at all, a different path from an error status, as the log
            // counts below show.
            ApiConstants::setBaseUrl(unreachableBaseUrl());
        } else {
            ApiConstants::setBaseUrl(m_server->baseUrl());
            m_server->setReply(QStringLiteral("/uploadDocumentToGCPStorage/"), {status, body, "application/json"});
        }
        const auto model = print_fixtures::sale(2);
        const BillUpload result = waitForTask(
            BillServices::uploadBill(m_fixture->pushPage(), model, QStringLiteral("GST INVOICE")));
        QCOMPARE(result.message, QString());
        QVERIFY(result.failed);
        // Second upload of the same bill, this time through the text-only call. It is the reason
        // why the counts below are 2 and not 1.
        QCOMPARE(upload(model, QStringLiteral("GST INVOICE")), QString());
        QCOMPARE(logCount(QStringLiteral("PRINT      |  bill INV_24_007 was not uploaded, so no link is shared.")), 2);
        // This line is logged only when the request itself breaks down. An answered error such as
        // 500 gives just the "was not uploaded" line.
        QCOMPARE(logCount(QStringLiteral("PRINT      |  Error in uploading bill INV_24_007: ")), status == 0 ? 2 : 0);
        if (status != 0)
            QCOMPARE(m_server->countFor(QStringLiteral("/uploadDocumentToGCPStorage/")), 2);
        QVERIFY(fileBytes(billPath(*model)).startsWith("%PDF-")); // the bill itself was written
    }

    void stoppedWhenThePdfCannotBeWritten()
    {
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // The documents folder is a plain file, so nothing can be written into it.
        const QString blocked = m_fixture->scratch() + QStringLiteral("/not-a-folder");
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        AppPaths::setDocumentsDirOverride(blocked);
        // A PDF that cannot be written throws out of the task, unlike a failed upload, which
        // returns an empty text. As the PDF comes first, the server sees no request.
        QVERIFY_THROWS_EXCEPTION(std::exception, upload(print_fixtures::sale(1), QStringLiteral("GST INVOICE")));
        QVERIFY(m_server->requests().isEmpty());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestBillSharing)
#include "test_bill_sharing.moc"

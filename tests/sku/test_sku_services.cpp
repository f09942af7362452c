/*
 * Runs the SKU services against servers on this machine whose replies the tests choose, then looks
 * at the request that arrived, the result and the log. The tables name a service by a Call value:
 * run() makes the call, pathOf() says where its reply must be set, and failureLogOf() which line a
 * failure leaves. init() points the base address at a new scripted server before each test, and
 * tests that need another server or none change it again. The last test sends nothing: it fills
 * the shared drop-down values and asks restrictSellLoose().
 */
#include "core/models/drop_down_list_values.h"
#include "core/network/api_constants.h"
#include "sku/services/sku_services.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "sku/held_reply_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>

namespace {
const QString kUploadPath = QStringLiteral("/uploadOrRequestNewSku/");

// Check and Delete are one service with a different flag. A new value needs a case in run(),
// pathOf() and failureLogOf(), and rows in the tables.
enum class Call { Search, Upload, StoreDetails, Check, Delete, MarkDuplicate };

// Runs one service; true when it gave a result.
bool run(Call call, QWidget *context)
{
    // The arguments here are the ones the table in requestsCarryTheirBodies_data() expects to find
    // in the bodies; change both together.
    switch (call) {
    case Call::Search:
        return waitForTask(searchProductBySKUService(QStringLiteral("pyre"), context)).has_value();
    case Call::Upload:
        return waitForTask(uploadOrRequestNewSku(QJsonObject{}, context)).has_value();
    case Call::StoreDetails:
        return waitForTask(getStoreSpecificDetailsService(QStringLiteral("SKU-1"), context)).has_value();
    case Call::Check:
        // The third argument asks for the check alone and arrives as "onlyCheck": true.
        return waitForTask(deleteSkuService(QStringLiteral("SKU-1"), context, true)).has_value();
    case Call::Delete:
        // Without the third argument the same service really deletes: "onlyCheck" must arrive as
        // false.
        return waitForTask(deleteSkuService(QStringLiteral("SKU-1"), context)).has_value();
    case Call::MarkDuplicate:
        return waitForTask(markSkuDuplicateService(QStringLiteral("SKU-1"), QStringLiteral("SKU-2"),
                                                   QStringLiteral("Pyrexol 650"), context))
            .has_value();
    }
    // Reached only by a value outside the enum; each named case returns above.
    return false;
}

// Check and Delete share one address, so only the body tells them apart on the server.
QString pathOf(Call call)
{
    switch (call) {
    case Call::Search:
        return QStringLiteral("/searchProductForSku/");
    case Call::Upload:
        return kUploadPath;
    case Call::StoreDetails:
        return QStringLiteral("/getStoreSpecificDetails/");
    case Call::Check:
    case Call::Delete:
        return QStringLiteral("/checkAndDeleteSku/");
    case Call::MarkDuplicate:
        return QStringLiteral("/markSkuDuplicate/");
    }
    return {};
}

// The start of the line a service logs on failure, blanks included.
QString failureLogOf(Call call)
{
    switch (call) {
    case Call::Search:
        return QStringLiteral("Error in searchProductBySKUName ");
    case Call::Upload:
        return QStringLiteral("Error in uploading sku: ");
    case Call::StoreDetails:
        return QStringLiteral("Error in getting sku: ");
    case Call::Check:
    case Call::Delete:
    // Marking a duplicate logs the same words as deleting, so this line alone does not say which
    // of the two failed.
    case Call::MarkDuplicate:
        return QStringLiteral("Error in deleting sku: ");
    }
    return {};
}

} // namespace

// Lets Call be a column of the data tables. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Call)

// The SKU services against a scripted service: what each sends, what it
// gives, and how each failure ends.
class TestSkuServices : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        // A new server has no recorded requests, which the count of exactly one in
        // requestsCarryTheirBodies() needs.
        m_server = std::make_unique<ScriptedServer>();
        // Set before a service is called, as the tests rely on the call reaching this server.
        ApiConstants::setBaseUrl(m_server->baseUrl());
    }
    void cleanup()
    {
        m_server.reset();
        m_fixture.reset();
    }

    void uploadSendsJsonTextAndGivesTheReply()
    {
        // The reply has to be in place before the call, which is answered from it.
        m_server->setReply(kUploadPath, {200, R"({"skuID":"SKU-000400","gst":12})"});
        // The create-SKU dialog's shorter object goes as it is, without "skuID".
        const QJsonObject sku{{QStringLiteral("skuName"), QStringLiteral("Pyrexol 650 15 Tablets")},
                              {QStringLiteral("product_name"), QStringLiteral("Pyrexol 650")},
                              {QStringLiteral("pack"), QStringLiteral("15 Tablets")},
                              {QStringLiteral("prescription_req"), QString()},
                              {QStringLiteral("hsn"), QStringLiteral("30049099")}};
        const auto reply = waitForTask(uploadOrRequestNewSku(sku, m_fixture->pushPage()));
        QVERIFY(reply);
        QCOMPARE(reply->value(QStringLiteral("skuID")).toString(), QStringLiteral("SKU-000400"));
        const RecordedRequest &sent = m_server->requests().last();
        QCOMPARE(sent.path, kUploadPath);
        QCOMPARE(sent.method, QByteArray("POST"));
        // Only the start is compared, because a charset may follow. The body is JSON although it
        // is labelled as plain text.
        QVERIFY(sent.header("content-type").startsWith("text/plain"));
        // Compared as objects, so spacing and key order do not matter, but an added "skuID" would
        // make them differ.
        QCOMPARE(QJsonDocument::fromJson(sent.body).object(), sku);
    }

    void requestsCarryTheirBodies_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QJsonObject>("body"); // a JSON text body; empty for form fields
        QTest::addColumn<QString>("form");
        // The counts are the text "10", not numbers; a number would not compare equal.
        QTest::newRow("search") << Call::Search
                                << QJsonObject{{"search_data", "pyre"}, {"resultCount", "10"}, {"requestID", "10"}}
                                << QString();
        // The one service here that sends form fields, so its object stays empty and the form
        // column is filled.
        QTest::newRow("store details") << Call::StoreDetails << QJsonObject{} << QStringLiteral("skuID=SKU-1");
        QTest::newRow("check") << Call::Check << QJsonObject{{"skuID", "SKU-1"}, {"onlyCheck", true}} << QString();
        QTest::newRow("delete") << Call::Delete << QJsonObject{{"skuID", "SKU-1"}, {"onlyCheck", false}} << QString();
        // The first id of the call goes as "skuID", the second as "aliasSkuID"; swapping them
        // would turn the request round.
        QTest::newRow("duplicate") << Call::MarkDuplicate
                                   << QJsonObject{{"skuID", "SKU-1"}, {"aliasSkuID", "SKU-2"}, {"skuName", "Pyrexol 650"}}
                                   << QString();
    }
    void requestsCarryTheirBodies()
    {
        QFETCH(Call, call);
        QFETCH(QJsonObject, body);
        QFETCH(QString, form);
        // One reply that suits each call: the list for the search, an object for the others.
        m_server->setReply(pathOf(call), {200, R"({"result":[],"canDelete":true})"});
        QVERIFY(run(call, m_fixture->pushPage()));
        // One call makes one request, and pushing the page adds none.
        QCOMPARE(m_server->requests().size(), 1);
        const RecordedRequest &sent = m_server->requests().last();
        QCOMPARE(sent.path, pathOf(call));
        QCOMPARE(sent.method, QByteArray("POST"));
        // An empty form text marks a row with a JSON body.
        if (form.isEmpty()) {
            QJsonParseError error{};
            const QJsonDocument sentBody = QJsonDocument::fromJson(sent.body, &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            // "onlyCheck" is a truth value, not the text "true".
            QCOMPARE(sentBody.object(), body);
        } else {
            // The form body is compared as it stands, not parsed, so an extra field would show.
            QCOMPARE(QString::fromUtf8(sent.body), form);
        }
    }

    void searchGivesTheResultList()
    {
        m_server->setReply(QStringLiteral("/searchProductForSku/"),
                           {200, R"({"result":[{"skuID":"SKU-1","medicine_name":"Pyrexol 650"},
                                              {"skuID":"SKU-2","medicine_name":"Pyrexol 500"}],"requestID":"10"})"});
        const auto found = waitForTask(searchProductBySKUService(QStringLiteral("pyre"), m_fixture->pushPage()));
        QVERIFY(found);
        QCOMPARE(found->size(), 2);
        QCOMPARE(found->at(1).toObject().value(QStringLiteral("skuID")).toString(), QStringLiteral("SKU-2"));
        // The search logs how many records it found, two here.
        QVERIFY(logContains(QStringLiteral("searchResult : 2")));
    }

    // Replies are never dropped as stale: each search gives its own, in the order they arrive.
    void overlappingSearchesBothDeliver()
    {
        // Giving no reply makes the server hold each request until release() answers it, so the
        // test decides the order.
        HeldReplyServer held([](const RecordedRequest &) -> std::optional<ScriptedReply> { return std::nullopt; });
        // Takes the place of the address set in init(); m_server gets nothing in this test.
        ApiConstants::setBaseUrl(held.baseUrl());
        QWidget *page = m_fixture->pushPage();
        QStringList arrived;
        // The text is taken by value so that the coroutine has its own copy after the call
        // returns. The captured list and the lambda itself must outlive both tasks, which is why
        // they are awaited at the end.
        const auto run = [&arrived](QString text, QWidget *context) -> QCoro::Task<void> {
            const auto found = co_await searchProductBySKUService(text, context);
            // A search that failed would add an empty text, so it would show up in the comparison
            // instead of being passed over.
            arrived << (found ? found->first().toObject().value(QStringLiteral("skuID")).toString() : QString());
        };
        // Both tasks start at once and run up to their wait for the reply, so the two requests are
        // under way together.
        QCoro::Task<void> first = run(QStringLiteral("pyre"), page);
        QCoro::Task<void> second = run(QStringLiteral("pyrexol"), page);
        // Both must have arrived before one is answered, or the searches would not overlap.
        QTRY_COMPARE(held.heldCount(), 2);
        // Sends the search text back as the "skuID", so the entry in the list shows which search
        // got which reply.
        const auto answerFor = [](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            const QString text = QJsonDocument::fromJson(request.body).object().value("search_data").toString();
            const QJsonObject reply{{"result", QJsonArray{QJsonObject{{"skuID", text}}}}, {"requestID", "10"}};
            return ScriptedReply{200, QJsonDocument(reply).toJson(QJsonDocument::Compact)};
        };
        // Picks a held request by its search text. The pointer is kept in the inner lambda, which
        // is fine for the literals passed here.
        const auto isText = [](const char *text) {
            return [text](const RecordedRequest &request) {
                return QJsonDocument::fromJson(request.body).object().value("search_data").toString()
                       == QLatin1String(text);
            };
        };
        // The later search is answered first: the list must read "pyrexol" and then "pyre", the
        // order of the replies and not of the calls.
        held.release(isText("pyrexol"), answerFor);
        QTRY_COMPARE(arrived, QStringList{"pyrexol"});
        held.release(isText("pyre"), answerFor);
        QTRY_COMPARE(arrived, (QStringList{"pyrexol", "pyre"}));
        // Both are finished by now; awaiting them makes sure that neither still uses the locals
        // when the test returns.
        waitForTask(std::move(first));
        waitForTask(std::move(second));
    }

    // The search reads whatever body came back; the others give nothing for
    // a refusal and log only what they could not read.
    void failures_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("logged");
        // The search is missing here because it takes a list whatever the status; it has its own
        // rows below the loop.
        const std::pair<const char *, Call> calls[] = {{"upload", Call::Upload},
                                                       {"store details", Call::StoreDetails},
                                                       {"check", Call::Check},
                                                       {"delete", Call::Delete},
                                                       {"duplicate", Call::MarkDuplicate}};
        for (const auto &[name, call] : calls) {
            const QByteArray n(name);
            // A refusal that can be read gives nothing and leaves no line.
            QTest::newRow(n + ", refused with JSON") << call << 400 << QByteArray(R"({"error":"no"})") << false << false;
            QTest::newRow(n + ", server error") << call << 500 << QByteArray(R"({"error":"down"})") << false << false;
            // The status is good but the body cannot be read: nothing is given, and this time it
            // is logged.
            QTest::newRow(n + ", not JSON") << call << 200 << QByteArray("ok") << false << true;
            // The same refusal as above but for the body: the unreadable text, not the status,
            // brings the log line.
            QTest::newRow(n + ", refused, not JSON") << call << 502 << QByteArray("<html>gateway</html>") << false
                                                     << true;
            // Valid JSON, but a list where these services need an object, so it counts as
            // unreadable.
            QTest::newRow(n + ", a list") << call << 200 << QByteArray(R"([{"skuID":"SKU-1"}])") << false << true;
        }
        // A 500 with a "result" list still gives that list.
        QTest::newRow("search, refused with a list") << Call::Search << 500 << QByteArray(R"({"result":[{}]})")
                                                     << true << false;
        // "result" is there but is a text, so the search fails and logs it.
        QTest::newRow("search, no list") << Call::Search << 200 << QByteArray(R"({"result":"none"})") << false
                                         << true;
        QTest::newRow("search, not JSON") << Call::Search << 200 << QByteArray("ok") << false << true;
    }
    void failures()
    {
        QFETCH(Call, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, result);
        QFETCH(bool, logged);
        m_server->setReply(pathOf(call), {status, body});
        QCOMPARE(run(call, m_fixture->pushPage()), result);
        // Compared both ways: rows with false also require that the line is absent.
        QCOMPARE(logContains(failureLogOf(call)), logged);
    }

    void unreachableServiceIsLogged_data()
    {
        QTest::addColumn<Call>("call");
        // The check has no row of its own, since it runs the same service as the delete.
        QTest::newRow("search") << Call::Search;
        QTest::newRow("upload") << Call::Upload;
        QTest::newRow("store details") << Call::StoreDetails;
        QTest::newRow("delete") << Call::Delete;
        QTest::newRow("duplicate") << Call::MarkDuplicate;
    }
    void unreachableServiceIsLogged()
    {
        QFETCH(Call, call);
        // Replaces the address from init(), so the call finds nobody to answer.
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        QVERIFY(!run(call, m_fixture->pushPage()));
        QVERIFY(logContains(failureLogOf(call)));
    }

    void restrictSellLooseByPackagingAndPack_data()
    {
        QTest::addColumn<QByteArray>("restrictions");
        QTest::addColumn<QString>("packagingType");
        QTest::addColumn<QString>("pack");
        QTest::addColumn<bool>("restricted");
        // The packaging type stands in the list exactly as given, which is enough to restrict it.
        QTest::newRow("packaging listed") << QByteArray(R"({"packagingType":["P"]})") << "P" << "100 ml" << true;
        // Case counts: "p" does not match "P".
        QTest::newRow("packaging in other letters") << QByteArray(R"({"packagingType":["p"]})") << "P" << "100 ml"
                                                    << false;
        // A pack is matched by a part of it: "100 ml" contains "ml".
        QTest::newRow("pack fragment") << QByteArray(R"({"pack":["ml"]})") << "P" << "100 ml" << true;
        QTest::newRow("pack fragment in other letters") << QByteArray(R"({"pack":["ML"]})") << "P" << "100 ml"
                                                        << false;
        // "Strip" is not "Bottle" and "10 Tablets" does not contain "ml", so neither list
        // restricts it.
        QTest::newRow("both lists, neither matches")
            << QByteArray(R"({"packagingType":["Bottle"],"pack":["ml"]})") << "Strip" << "10 Tablets" << false;
        QTest::newRow("no restrictions") << QByteArray("{}") << "P" << "100 ml" << false;
        // A list where an object belongs restricts nothing.
        QTest::newRow("restrictions not an object") << QByteArray("[]") << "P" << "100 ml" << false;
    }
    void restrictSellLooseByPackagingAndPack()
    {
        QFETCH(QByteArray, restrictions);
        QFETCH(QString, packagingType);
        QFETCH(QString, pack);
        QFETCH(bool, restricted);
        // The row's restrictions are put in as the last value and the brace closes the document.
        // The outer "packagingType" is the empty list of choices, not the one inside the
        // restrictions.
        const QByteArray document = R"({"categories":{},"variant":[],"formList":[],"packs":[],"temperatures":[],
            "drugType":[],"trades":[],"sellingStatus":[],"skuNameParameters":[],"packagingType":[],"gst":[],
            "strength":[],"sellLooseRestrictions":)" + restrictions + "}";
        // The values are held in one shared instance, so each row fills it again before asking; a
        // result here would mean the document was not taken.
        QVERIFY(!DropDownListValues::instance()->fillInOrder(document));
        QCOMPARE(restrictSellLoose(packagingType, pack), restricted);
    }
};

QTEST_MAIN(TestSkuServices)
#include "test_sku_services.moc"

// The inventory service functions: what each gives its caller when the service refuses,
// fails or answers nothing, the return-to-supplier messages, the month summary parser, the
// status names, SKU IDs kept whole in paths and queries, and the same functions against the
// stand-in.
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "inventory/services/inventory_services.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QComboBox>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// What a call gave its caller, in words a table can hold.
using Call = std::function<QCoro::Task<QString>(QWidget *)>;

// The status code goes into the text, so a function that hands a 500 back ("response 500") reads
// differently from one that gives up on it ("null").
QString describe(const std::optional<HttpResponse> &response)
{
    return response ? QStringLiteral("response %1").arg(response->statusCode) : QStringLiteral("null");
}

// Tells whether there is a value and nothing about it: an optional that holds a JSON null still
// reads "value".
QString describe(const std::optional<QJsonValue> &value)
{
    return value ? QStringLiteral("value") : QStringLiteral("null");
}

// The "id " prefix keeps an ID that is present but empty apart from no ID at all, which reads
// "null".
QString describe(const std::optional<QString> &text)
{
    return text ? QStringLiteral("id ") + *text : QStringLiteral("null");
}

// A plain object cannot be absent, so emptiness is the sign of a failure here; an error body that
// was decoded and passed on, such as {"error": "refused"}, reads "map".
QString describe(const QJsonObject &object)
{
    return object.isEmpty() ? QStringLiteral("{}") : QStringLiteral("map");
}

// One entry per service function, keyed by the name that kPaths and the test tables also use. The
// lambdas are coroutines and capture nothing: captures would live in the lambda object and not in
// the coroutine frame, so a task that outlasts the table could not rely on them. What a call needs
// is passed as a parameter or made as a local, both kept in the frame while it is suspended.
QHash<QString, Call> calls()
{
    return {
        {"getInventoryByskuID",
         [](QWidget *c) -> QCoro::Task<QString> {
             // The result is an item with no empty state to describe, so "item" means no more than
             // that the call did not throw. A failure shows as the exception that outcomeOf turns
             // into "error".
             co_await InventoryServices::getInventoryByskuID("SKU-1", c);
             co_return QStringLiteral("item");
         }},
        {"getInventoryByskuIDList",
         [](QWidget *c) -> QCoro::Task<QString> {
             const QStringList ids{"SKU-1"};
             co_return describe(co_await InventoryServices::getInventoryByskuIDList(ids, c, false));
         }},
        {"getSkuDetailsBySkuId",
         [](QWidget *c) -> QCoro::Task<QString> {
             // The ID has to be the one written into this function's path in kPaths. With another
             // ID the request would miss the scripted reply and the count in failureRules.
             co_return describe(co_await InventoryServices::getSkuDetailsBySkuId(c, "SKU-1"));
         }},
        {"changeInventoryStatus",
         [](QWidget *c) -> QCoro::Task<QString> {
             // Status 7 is the code that statusNames expects to read as "Deleted".
             const QJsonArray rows{QJsonObject{{"inventoryID", "INV-1"}, {"inventoryStatus", 7}}};
             co_return describe(co_await InventoryServices::changeInventoryStatus(rows, c));
         }},
        {"editInventory",
         [](QWidget *c) -> QCoro::Task<QString> {
             // The second argument is the list of adjustments to negative stock;
             // aSavedBatchNamesItsID checks where each of the two lists ends up in the request
             // body.
             const QJsonArray rows{QJsonObject{{"inventoryID", "INV-1"}}};
             co_return describe(co_await InventoryServices::editInventory(rows, QJsonArray(), c));
         }},
        {"upsertInventory",
         [](QWidget *c) -> QCoro::Task<QString> {
             const QJsonArray rows{QJsonObject{{"skuID", "SKU-1"}}};
             co_return describe(co_await InventoryServices::upsertInventory(rows, QJsonArray(), "DRF-1", c));
         }},
        {"updateDiscountDetails",
         [](QWidget *c) -> QCoro::Task<QString> {
             const QJsonObject body{{"data", QJsonArray()}};
             co_return describe(co_await InventoryServices::updateDiscountDetails(c, body));
         }},
        {"savePurchaseDraftFromInventoryService",
         [](QWidget *c) -> QCoro::Task<QString> {
             const QJsonObject draft{{"lineItems", QJsonArray()}};
             co_return describe(co_await InventoryServices::savePurchaseDraftFromInventoryService(draft, c));
         }},
        {"updateReturnListBatch",
         [](QWidget *c) -> QCoro::Task<QString> {
             const QJsonObject request{{"items", QJsonArray()}};
             // The caller gets a bare bool. What went wrong is told to the user in the flash bar,
             // which returnShownToTheUser covers.
             co_return (co_await InventoryServices::updateReturnListBatch(request, c)) ? QStringLiteral("true")
                                                                                       : QStringLiteral("false");
         }},
        {"searchProductForInventory",
         [](QWidget *c) -> QCoro::Task<QString> {
             co_return describe(co_await InventoryServices::searchProductForInventory("par", 1, c));
         }},
        {"getTotalInventory",
         [](QWidget *c) -> QCoro::Task<QString> { co_return describe(co_await InventoryServices::getTotalInventory(c)); }},
        {"getExpiredInventoryDetails",
         [](QWidget *c) -> QCoro::Task<QString> {
             co_return describe(co_await InventoryServices::getExpiredInventoryDetails(c));
         }},
        {"getSlowMovingInventoryDetails",
         [](QWidget *c) -> QCoro::Task<QString> {
             co_return describe(co_await InventoryServices::getSlowMovingInventoryDetails(c));
         }},
        {"getInventoryByExpiry",
         [](QWidget *c) -> QCoro::Task<QString> {
             // A failed request and a reply without months look the same to the caller: both are
             // an empty list.
             const QList<InventoryItem> months = co_await InventoryServices::getInventoryByExpiry(c);
             co_return months.isEmpty() ? QStringLiteral("[]") : QStringLiteral("%1 months").arg(months.size());
         }},
        {"fetchCurrentNegativeInventory",
         [](QWidget *c) -> QCoro::Task<QString> {
             const QStringList ids{"SKU-1"};
             const QJsonArray records = co_await InventoryServices::fetchCurrentNegativeInventory(c, ids);
             co_return records.isEmpty() ? QStringLiteral("[]") : QStringLiteral("list");
         }},
    };
}

// The path each function calls.
const QHash<QString, QString> kPaths{
    {"getInventoryByskuID", "/getTotalInventoryByskuID/"},
    {"getInventoryByskuIDList", "/getTotalInventoryByskuIDList/"},
    {"getSkuDetailsBySkuId", "/getSkuDetailsBySkuId/SKU-1/"},
    {"changeInventoryStatus", "/changeInventoryStatus/"},
    {"editInventory", "/editInventory/"},
    {"upsertInventory", "/addInventory/"},
    {"updateDiscountDetails", "/updateDiscountDetails/"},
    {"savePurchaseDraftFromInventoryService", "/savePurchaseDraftFromInventory/"},
    {"updateReturnListBatch", "/handlePurchaseReturnFromInventory/"},
    {"searchProductForInventory", "/searchProductForSales/"},
    {"getTotalInventory", "/getTotalInventoryDetails/"},
    {"getExpiredInventoryDetails", "/getExpiredInventory/"},
    {"getSlowMovingInventoryDetails", "/getSlowMovingInventory/"},
    {"getInventoryByExpiry", "/getInventoryByExpiry/"},
    {"fetchCurrentNegativeInventory", "/getCurrentNegativeInventory/"},
};

// Runs one function to its end and puts what it gave, or that it threw, into one string the tables
// can compare. The name must be a key of calls(): an unknown one yields an empty std::function,
// whose call throws std::bad_function_call and so also reads "error".
QString outcomeOf(const QString &function, QWidget *context)
{
    try {
        // The table and the copied function are temporaries that last until the end of this
        // statement, thus until waitForTask has returned the finished result.
        return waitForTask(calls().value(function)(context));
    } catch (const std::exception &) {
        return QStringLiteral("error");
    }
}

} // namespace

class TestInventoryServices : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

    // Gives an empty string when no bar is up, so a comparison with the expected text fails with a
    // readable message and no null pointer is followed.
    QString lastFlash() const
    {
        FlashBar *bar = FlashBar::current(m_fixture->window());
        return bar ? bar->text() : QString();
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each row of its table, so rows
    // do not share a window or its pages.
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    // Runs after the test function has returned, when a server that was local to it is already
    // gone.
    void cleanup() { m_fixture.reset(); }

    // Each function's rule for a refusal, a failure and a 200 without a body.
    void failureRules_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        const QByteArray refused = R"({"error": "refused"})";
        // Each rule becomes three rows (403, 500 and empty), so the 15 functions give 45. A
        // function added to calls() needs a line here and a path in kPaths to be covered.
        const struct {
            const char *function;
            const char *refused; // 403 and 500 with an error body
            const char *empty;   // 200 with no body
        } rules[] = {
            {"getInventoryByskuID", "error", "error"},
            {"getInventoryByskuIDList", "error", "error"},
            {"getSkuDetailsBySkuId", "null", "null"},
            {"changeInventoryStatus", "null", "response 200"},
            {"editInventory", "null", "null"},
            {"upsertInventory", nullptr, "response 200"}, // the response whatever its status
            {"updateDiscountDetails", "null", "null"},
            {"savePurchaseDraftFromInventoryService", "null", "null"},
            {"updateReturnListBatch", "false", "false"},
            {"searchProductForInventory", "map", "{}"}, // the decoded reply whatever its status
            {"getTotalInventory", "{}", "{}"},
            {"getExpiredInventoryDetails", "{}", "{}"},
            {"getSlowMovingInventoryDetails", "{}", "{}"},
            {"getInventoryByExpiry", "[]", "[]"},
            {"fetchCurrentNegativeInventory", "[]", "[]"},
        };
        for (const auto &rule : rules) {
            for (const int status : {403, 500}) {
                // A null `refused` marks a function that returns the response itself, so the
                // expected text depends on the status: "response 403" in one row and "response
                // 500" in the next.
                const QString outcome =
                    rule.refused ? QString::fromLatin1(rule.refused) : QStringLiteral("response %1").arg(status);
                // Both statuses carry the same error body, so a function that treated 403 and 500
                // differently would fail one of its two rows. The plain C strings are stored as
                // QString, as the columns ask.
                QTest::addRow("%s %d", rule.function, status) << rule.function << status << refused << outcome;
            }
            // Here the status says success and only the body is missing. changeInventoryStatus
            // still hands over its response, while editInventory reports null.
            QTest::addRow("%s empty", rule.function) << rule.function << 200 << QByteArray() << rule.empty;
        }
    }
    void failureRules()
    {
        QFETCH(QString, function);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        // The server has to exist before its address is set as the base URL, and the base URL has
        // to be set before the call is made.
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply(kPaths.value(function), {status, body});
        QCOMPARE(outcomeOf(function, m_fixture->pushPage()), outcome);
        // Exactly one request means that the function did reach its own path, so the outcome comes
        // from the scripted reply, and that it did not try again after a refusal.
        QCOMPARE(server.countFor(kPaths.value(function)), 1);
    }

    // The same functions when nothing answers at all.
    void unreachableService_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("stock of SKUs") << "getInventoryByskuIDList" << "error";
        QTest::newRow("SKU details") << "getSkuDetailsBySkuId" << "null";
        QTest::newRow("status") << "changeInventoryStatus" << "null";
        QTest::newRow("edit") << "editInventory" << "null";
        // Differs from failureRules, where a 500 comes back as "response 500": with no answer
        // there is no response to hand over, so the caller gets null.
        QTest::newRow("upload") << "upsertInventory" << "null";
        QTest::newRow("return") << "updateReturnListBatch" << "false";
        QTest::newRow("months") << "getInventoryByExpiry" << "[]";
        QTest::newRow("total") << "getTotalInventory" << "{}";
    }
    // No server runs here, so there are no requests to count and the outcome is the whole check. A
    // function that throws on a refusal is expected to throw here too, and the others keep their
    // empty values.
    void unreachableService()
    {
        QFETCH(QString, function);
        QFETCH(QString, outcome);
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        QCOMPARE(outcomeOf(function, m_fixture->pushPage()), outcome);
    }

    void aSavedBatchNamesItsID()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/editInventory/", {200, R"({"inventoryID": "INV-000042"})"});
        const QJsonArray rows{QJsonObject{{"inventoryID", ""}, {"skuID", "SKU-1"}}};
        const QJsonArray adjustments{QJsonObject{{"skuID", "SKU-1"}, {"quantityAdjusting", 1}}};
        // The ID in the reply is the result: the caller learns which batch was stored without
        // asking for the stock again.
        QCOMPARE(waitForTask(InventoryServices::editInventory(rows, adjustments, m_fixture->pushPage())),
                 std::optional<QString>("INV-000042"));
        // The whole body is compared, so both lists must arrive unchanged under their two keys,
        // and any further key at the top level would fail the test.
        QCOMPARE(QJsonDocument::fromJson(server.requests().first().body).object(),
                 (QJsonObject{{"data", rows}, {"negativeInventoryToAdjust", adjustments}}));
        // A 200 that names no batch saved none the caller can use.
        server.setReply("/editInventory/", {200, R"({"message": "ok"})"});
        // The status is still 200, so success is decided by the presence of "inventoryID" and not
        // by the status alone.
        QCOMPARE(waitForTask(InventoryServices::editInventory(rows, {}, m_fixture->pushPage())), std::nullopt);
    }

    void theListQueryAndBody()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        const QJsonObject result{{"SKU-1", QJsonObject{{"total_quantity", 3}}}};
        // The reply wraps the summary in "result"; the function is expected to return the inner
        // object, keyed by SKU ID.
        server.setReply("/getTotalInventoryByskuIDList/", {200, QJsonDocument(QJsonObject{{"result", result}}).toJson()});
        QCOMPARE(waitForTask(InventoryServices::getInventoryByskuIDList({"SKU-1", "SKU-2"}, m_fixture->pushPage(), true)),
                 result);
        const RecordedRequest &sent = server.requests().first();
        // The last argument was true in this call; with it the query carries both this flag and
        // the one below, written as "1" and as "true".
        QCOMPARE(QUrlQuery(sent.query).queryItemValue("reportableInventory"), QStringLiteral("1"));
        QCOMPARE(QUrlQuery(sent.query).queryItemValue("isAllInventory"), QStringLiteral("true"));
        // The IDs travel in the body and not in the query. JSON arrays compare by position, so the
        // order the caller gave must be kept.
        QCOMPARE(QJsonDocument::fromJson(sent.body).object(), (QJsonObject{{"skuID_list", QJsonArray{"SKU-1", "SKU-2"}}}));
    }

    // "/", "?", "&" and "#" in a SKU ID stay inside its one segment or value.
    void skuIDsStayWhole_data()
    {
        QTest::addColumn<QString>("skuID");
        // Put into the URL as it stands, this would add segments, and resolving ".." would drop
        // SKU-1 and leave getExpiredInventory in its place.
        QTest::newRow("slash") << "SKU-1/../getExpiredInventory";
        QTest::newRow("question mark") << "SKU-1?skuID=SKU-2";
        // An ampersand is allowed in a path segment, so the test accepts it bare or encoded as
        // long as it decodes to the same ID.
        QTest::newRow("ampersand") << "SKU-1&x=1";
        // Left bare, "#top" would begin a fragment, which is not sent to a server: the request
        // would ask for SKU-1.
        QTest::newRow("hash") << "SKU-1#top";
        // The ID itself contains a percent sign, so it has to travel as "SKU%252F1". Sent
        // unchanged it would decode to "SKU/1", which is another ID.
        QTest::newRow("percent") << "SKU%2F1";
    }
    void skuIDsStayWhole()
    {
        QFETCH(QString, skuID);
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        // The path differs from row to row, so the reply is set as the default and not for one
        // path.
        server.setDefaultReply({200, R"({"result": {"skuID": "x"}})"});
        waitForTask(InventoryServices::getSkuDetailsBySkuId(m_fixture->pushPage(), skuID));
        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest &sent = server.requests().first();
        // A bare "?" in the ID would have moved the rest of it into the query.
        QVERIFY2(sent.query.isEmpty(), qPrintable(sent.query));
        // The encoded form is needed: once decoded, an escaped "%2F" could no longer be told from
        // a real separator.
        const QString path = sent.encodedPath;
        QVERIFY2(path.startsWith("/getSkuDetailsBySkuId/") && path.endsWith('/'), qPrintable(path));
        // Cuts off the fixed prefix and the closing slash: "/getSkuDetailsBySkuId/SKU-1%23top/"
        // leaves "SKU-1%23top".
        const QString segment = path.mid(QStringLiteral("/getSkuDetailsBySkuId/").size()).chopped(1);
        QVERIFY2(!segment.contains('/'), qPrintable(path));
        // Decoding once must give back the ID exactly, so an ID encoded twice fails as surely as
        // one not encoded.
        QCOMPARE(QUrl::fromPercentEncoding(segment.toUtf8()), skuID);
    }

    // The messages of "handlePurchaseReturnFromInventory/" as the user reads them.
    void returnMessages_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("warning");
        QTest::newRow("two put on return")
            << QJsonObject{{"success", true}, {"processed", 2}} << true << "2 item(s) successfully added to return." << "";
        // The lines come in a fixed order: processed, drafts, failed, skipped. The drafts are
        // counted from the length of "draftsCreated", the others are numbers in the reply, and in
        // the row above, where three of them are missing, their lines are left out.
        QTest::newRow("four lines")
            << QJsonObject{{"success", true}, {"processed", 2}, {"failed", 1}, {"skippedCount", 1},
                           {"draftsCreated", QJsonArray{"PRD-1"}}}
            << true
            << "2 item(s) successfully added to return.\n1 draft(s) created/updated.\n1 item(s) failed.\n"
               "1 item(s) skipped (already in draft)."
            << "";
        // Three is the most that are listed, so exactly three end without dots; the next row has a
        // fourth, which is dropped and replaced by "...".
        QTest::newRow("three warnings")
            << QJsonObject{{"success", true}, {"processed", 1}, {"inventoryUpdateWarnings", QJsonArray{"a", "b", "c"}}}
            << true << "1 item(s) successfully added to return." << "Warnings: a, b, c";
        QTest::newRow("four warnings")
            << QJsonObject{{"success", true}, {"processed", 1}, {"inventoryUpdateWarnings", QJsonArray{"a", "b", "c", "d"}}}
            << true << "1 item(s) successfully added to return." << "Warnings: a, b, c...";
        // The reply's own "success" is not enough: with 0 processed the outcome is a failure and
        // the reply's message is what the user reads.
        QTest::newRow("success with none processed")
            << QJsonObject{{"success", true}, {"processed", 0}, {"message", "Nothing to return"}} << false
            << "Nothing to return" << "";
        QTest::newRow("no message") << QJsonObject{{"success", false}} << false << "Failed to process return" << "";
        // Errors follow the same limit as warnings, the first three and then dots, but they are
        // added to the message on a line of their own, while warnings are kept in a separate
        // field.
        QTest::newRow("four errors")
            << QJsonObject{{"success", false}, {"message", "Refused"}, {"errors", QJsonArray{"e1", "e2", "e3", "e4"}}}
            << false << "Refused\nErrors: e1, e2, e3..." << "";
        // Missing fields are accepted and fall back to defaults. That differs from fields of the
        // wrong type, which returnRepliesOfTheWrongKind expects to throw.
        QTest::newRow("empty reply") << QJsonObject{} << false << "Failed to process return" << "";
    }
    void returnMessages()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, success);
        QFETCH(QString, message);
        QFETCH(QString, warning);
        // Works on the reply alone, without a page or a request, so the wording can be tested here
        // apart from the network.
        const ReturnListOutcome outcome = InventoryServices::returnListOutcome(reply);
        QCOMPARE(outcome.success, success);
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.warning, warning);
    }

    void returnRepliesOfTheWrongKind_data()
    {
        // Each row has one field of an unexpected type. Such a reply must not be read as zero,
        // false or empty, because a half-understood answer could then pass for a plain failure or
        // a success.
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("success as text") << QJsonObject{{"success", "yes"}, {"processed", 1}};
        QTest::newRow("processed as text") << QJsonObject{{"success", true}, {"processed", "2"}};
        // A number, but not a count: 1.5 must be refused and not rounded to 1 or 2.
        QTest::newRow("processed not whole") << QJsonObject{{"success", true}, {"processed", 1.5}};
        QTest::newRow("errors not a list") << QJsonObject{{"success", false}, {"errors", "bad"}};
        QTest::newRow("message a number") << QJsonObject{{"success", false}, {"message", 3}};
    }
    void returnRepliesOfTheWrongKind()
    {
        QFETCH(QJsonObject, reply);
        // Within updateReturnListBatch this case ends in the text "Unable to process return -
        // Invalid response", as the table of returnShownToTheUser shows for a count sent as text.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, InventoryServices::returnListOutcome(reply));
    }

    // What the user is shown for each kind of answer.
    void returnShownToTheUser_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("shown");
        // The user sees the status and not the "error" text of the body.
        QTest::newRow("refused") << 500 << QByteArray(R"({"error": "x"})") << false
                                 << "ERROR: Failed to process return (Status: 500)";
        // A 200 without a body is told the same way as a refusal, with its status, and not as an
        // invalid response.
        QTest::newRow("200 without a body") << 200 << QByteArray() << false
                                            << "ERROR: Failed to process return (Status: 200)";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << false
                                  << "ERROR: Unable to process return - Invalid response";
        QTest::newRow("a count of the wrong kind") << 200 << QByteArray(R"({"success": true, "processed": "x"})") << false
                                                   << "ERROR: Unable to process return - Invalid response";
        QTest::newRow("failed") << 200 << QByteArray(R"({"success": false, "message": "Batch held"})") << false
                                << "ERROR: Batch held";
        // The bar shows the message alone; the warning is expected in the log.
        QTest::newRow("put on return, with a warning")
            << 200 << QByteArray(R"({"success": true, "processed": 1, "inventoryUpdateWarnings": ["w"]})") << true
            << "1 item(s) successfully added to return.";
    }
    void returnShownToTheUser()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, result);
        QFETCH(QString, shown);
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/handlePurchaseReturnFromInventory/", {status, body});
        const QJsonObject request{{"items", QJsonArray{QJsonObject{{"inventoryID", "INV-1"}, {"quantityReturning", 1}}}}};
        // The call has to finish before the bar is read, since the bar is how the function
        // reports.
        QCOMPARE(waitForTask(InventoryServices::updateReturnListBatch(request, m_fixture->pushPage())), result);
        QCOMPARE(lastFlash(), shown);
        // Had there been no bar, lastFlash would have been empty and the comparison above would
        // have left the function, so the pointer is not null here. Failures use the Warning kind
        // although their text begins with "ERROR:".
        QCOMPARE(FlashBar::current(m_fixture->window())->kind(), result ? FlashBar::Kind::Success : FlashBar::Kind::Warning);
        if (result)
            QVERIFY(logContains(QStringLiteral("INVENTORY  |  Warnings: w")));
    }

    void aNetworkFailureIsTold()
    {
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        QVERIFY(!waitForTask(InventoryServices::updateReturnListBatch(QJsonObject{{"items", QJsonArray()}},
                                                                      m_fixture->pushPage())));
        // Only the beginning is compared, because what follows describes the network error and its
        // wording is left open.
        QVERIFY2(lastFlash().startsWith(QStringLiteral("ERROR: Network error - ")), qPrintable(lastFlash()));
    }

    // The supplier's name and GST number go with the entry; the stored entry reaches the list.
    void thePurchaseListEntry()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        // Differs on purpose from the item sent below: it has no supplierID or medicine_name, so
        // the list can match it only if it was given the server's entry and not the one that was
        // sent.
        const QJsonObject stored{{"skuID", "SKU-1"}, {"buyingQuantity", 2}, {"supplierName", "Medorra"}};
        server.setReply("/updatePurchaseList/", {200, QJsonDocument(stored).toJson()});
        for (const bool known : {true, false}) {
            // Both passes share one server; without this, first() further down would still find
            // the request of the first pass.
            server.clearRequests();
            QList<QJsonObject> listed;
            QJsonObject asked;
            // The hooks refer to locals of this pass, so each pass has to set its own before the
            // call. The supplier hook is a coroutine with captures, but it has no co_await and
            // reads them before it returns to its caller.
            InventoryServices::setPurchaseHooks(
                {[&asked, known](QJsonObject query, QWidget *) -> QCoro::Task<QJsonObject> {
                     asked = query;
                     // An empty object stands for a supplier that was not found.
                     co_return known ? QJsonObject{{"gst", "29AAA"}, {"entityName", "Medorra"}} : QJsonObject();
                 },
                 [&listed](const QJsonObject &entry) { listed.append(entry); },
                 {}});
            const QJsonObject item{{"supplierID", "SUP-2"}, {"skuID", "SKU-1"}, {"medicine_name", "Parsanvo"},
                                   {"buyingQuantity", 2}, {"supplierName", "typed"}};
            waitForTask(InventoryServices::updatePurchaseList(item, m_fixture->pushPage()));
            // The supplier is looked up by its ID alone; nothing else of the item goes into the
            // query.
            QCOMPARE(asked, (QJsonObject{{"supplierID", "SUP-2"}}));
            const QJsonObject sent = QJsonDocument::fromJson(server.requests().first().body).object();
            // toString() on a missing key is empty as well, so for an unknown supplier the key may
            // be absent or blank.
            QCOMPARE(sent.value("supplierGST").toString(), known ? QStringLiteral("29AAA") : QString());
            // A known supplier's name replaces the one typed in the item; for an unknown one the
            // typed name is kept.
            QCOMPARE(sent.value("supplierName").toString(), known ? QStringLiteral("Medorra") : QStringLiteral("typed"));
            QCOMPARE(listed, QList<QJsonObject>{stored});
        }
        // A refused entry leaves the list as it was.
        QList<QJsonObject> listed;
        // The supplier hook is left empty, and the item sent below carries no supplierID.
        InventoryServices::setPurchaseHooks({{}, [&listed](const QJsonObject &entry) { listed.append(entry); }, {}});
        server.setReply("/updatePurchaseList/", {500, R"({"error": "x"})"});
        waitForTask(InventoryServices::updatePurchaseList(QJsonObject{{"skuID", "SKU-1"}}, m_fixture->pushPage()));
        QVERIFY(listed.isEmpty());
        QVERIFY(logContains(QStringLiteral("Request failed with status: 500")));
    }

    void monthSummaries()
    {
        // Entry "1" is a number where an object belongs, and entry "0" has no "total_tablets"; the
        // two cover the skipped entry and the missing field.
        const QByteArray reply = R"({"result": {
            "0": {"month": "Before Aug'26", "inventoryDetails": [{"batchNo": "B0"}], "total_value": 10.5, "total_skus": 1},
            "1": 7,
            "2": {"month": "Sep'26", "inventoryDetails": [], "total_value": 0, "total_skus": 0, "total_tablets": 4}}})";
        QStringList skipped;
        const QList<InventoryItem> months = InventoryServices::parseInventoryData(reply, &skipped);
        // One bad entry costs only itself: three go in, two come out, and "Sep'26" moves up to
        // index 1.
        QCOMPARE(months.size(), 2);
        QCOMPARE(months.at(0).month, QStringLiteral("Before Aug'26"));
        QCOMPARE(months.at(0).totalValue, QStringLiteral("10.5"));
        // The quantity of a month is filled from "total_skus", so it counts SKUs here and not
        // packs. Numbers reach the item as text.
        QCOMPARE(months.at(0).totalQuantity, QStringLiteral("1"));
        // A missing total stays empty and does not become "0", so it can be told from a count of
        // zero.
        QCOMPARE(months.at(0).totalTablets, QString());
        QCOMPARE(months.at(0).inventoryDetails.size(), 1);
        QCOMPARE(months.at(1).month, QStringLiteral("Sep'26"));
        QCOMPARE(months.at(1).totalTablets, QStringLiteral("4"));
        // The caller gets the skipped entry in text form, which is what the log line checked below
        // repeats.
        QCOMPARE(skipped, QStringList{"7"});
        // The second argument may be left out. A reply that is not JSON, or whose "result" is a
        // list and not an object, throws as a whole, unlike a single bad entry.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, InventoryServices::parseInventoryData("<html>"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, InventoryServices::parseInventoryData(R"({"result": []})"));

        // Through the request: the skipped entry is logged, the others arrive.
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/getInventoryByExpiry/", {200, reply});
        QCOMPARE(waitForTask(InventoryServices::getInventoryByExpiry(m_fixture->pushPage())), months);
        QVERIFY(logContains(QStringLiteral("Unexpected data structure in map: 7")));
    }

    void statusNames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << "0" << "Banned";
        QTest::newRow("2") << "2" << "Hold";
        QTest::newRow("5") << "5" << "Being Returned";
        QTest::newRow("7") << "7" << "Deleted";
        // A code without a name gives an empty string and no error.
        QTest::newRow("8") << "8" << "";
        QTest::newRow("empty") << "" << "";
        // The code is matched as a whole: "10" does not take the name of "1" or "0".
        QTest::newRow("two digits") << "10" << "";
    }
    void statusNames()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(InventoryServices::getTextForValue(code), name);
    }

    void theStatusChoice()
    {
        // Declared before the box so that it is destroyed after it; the callback inside the box
        // holds a reference to this list.
        QStringList chosen;
        // No parent is passed, so the test owns the widget and frees it through the pointer.
        std::unique_ptr<QWidget> box(InventoryServices::buildCustomDropdown(
            {"1", "2", "3"}, [&chosen](const QString &code) { chosen.append(code); }, QString()));
        QCOMPARE(box->width(), 300);
        auto *choice = box->findChild<QComboBox *>();
        QVERIFY(choice);
        // With an empty current code nothing is preselected, so the first status is not shown as
        // if it had been chosen.
        QCOMPARE(choice->currentIndex(), -1);
        QCOMPARE(choice->itemText(1), QStringLiteral("Hold"));
        // Emitting the signal does not move the combo box by itself, so the text "Hold" checked
        // below shows that the widget's own handler sets the selection.
        emit choice->activated(1);
        // The callback gets the status code "2", neither the index 1 nor the shown name.
        QCOMPARE(chosen, QStringList{"2"});
        QCOMPARE(choice->currentText(), QStringLiteral("Hold"));
    }

    // The functions against the stand-in, on the demo store.
    void againstTheStandIn()
    {
        // The steps below share one store and build on each other: the batch added first is
        // priced, then deleted, and the return made later must already be in the draft when it is
        // repeated. Their order matters.
        BackendProcess backend;
        // On a failed start the output of the process becomes the failure message.
        QVERIFY2(backend.start(), backend.output().constData());
        QVERIFY(useStandInSession(backend));
        QWidget *page = m_fixture->pushPage();

        const auto sku = waitForTask(InventoryServices::getSkuDetailsBySkuId(page, "SKU-000001"));
        QVERIFY(sku);
        QCOMPARE(sku->toObject().value("skuID").toString(), QStringLiteral("SKU-000001"));
        // An ID that would reach another path or the known SKU by its first part is none.
        QCOMPARE(waitForTask(InventoryServices::getSkuDetailsBySkuId(page, "SKU-000001/")), std::nullopt);
        QCOMPARE(waitForTask(InventoryServices::getSkuDetailsBySkuId(page, "SKU-000001?x=1")), std::nullopt);
        QCOMPARE(waitForTask(InventoryServices::getSkuDetailsBySkuId(page, "SKU-999999")), std::nullopt);

        // A new batch comes in, shows in the SKU's stock and the several-SKU summary.
        const InventoryItem before = waitForTask(InventoryServices::getInventoryByskuID("SKU-000001", page));
        const QJsonArray newBatch{QJsonObject{{"inventoryID", ""}, {"skuID", "SKU-000001"}, {"batchNo", "NEW-1"},
                                              {"pack", "10 Tablets"}, {"expDate", "2030-01-31"}, {"quantity", 4},
                                              {"tablets", 0}, {"mrp", 30.0}, {"effectivePurchasePrice", 20.0}}};
        const auto id = waitForTask(InventoryServices::editInventory(newBatch, {}, page));
        QVERIFY(id);
        const InventoryItem after = waitForTask(InventoryServices::getInventoryByskuID("SKU-000001", page));
        // Totals are text, so they are converted before adding: a "20" before must read "24"
        // after.
        QCOMPARE(after.totalQuantity.toLongLong(), before.totalQuantity.toLongLong() + 4);
        const QJsonObject listed = waitForTask(InventoryServices::getInventoryByskuIDList({"SKU-000001"}, page, false));
        // The summary for several SKUs is a separate request and must agree with the one for a
        // single SKU.
        QCOMPARE(listed.value("SKU-000001").toObject().value("total_quantity").toInteger(), after.totalQuantity.toLongLong());

        // A date the stand-in cannot read is refused and stores nothing.
        QJsonObject badDate = newBatch.first().toObject();
        badDate.insert("batchNo", "NEW-2");
        badDate.insert("expDate", "31/01/2030");
        QCOMPARE(waitForTask(InventoryServices::editInventory({badDate}, {}, page)), std::nullopt);

        // Discounts and prices are kept.
        const QJsonObject discounts{
            {"data", QJsonArray{QJsonObject{{"inventoryID", *id},
                                            {"aux", 0},
                                            {"updatedDiscounts", QJsonObject{{"regularBulk", 10.0}}},
                                            {"updatedSalesPrices", QJsonObject{{"regularBulk", 27.0}}}}}}};
        QVERIFY(waitForTask(InventoryServices::updateDiscountDetails(page, discounts)));
        // Stays empty if the batch is not found; both values would then read 0 and the comparisons
        // below would fail.
        QJsonObject stored;
        for (const QJsonValue &b : waitForTask(InventoryServices::getInventoryByskuID("SKU-000001", page)).inventoryDetails)
            if (b.toObject().value("inventoryID").toString() == *id)
                stored = b.toObject();
        // The names differ between request and stock: "regularBulk" comes back as "regBD" for the
        // discount and as "Reg_Bulk_S_Price" for the price.
        QCOMPARE(stored.value("regBD").toDouble(), 10.0);
        QCOMPARE(stored.value("Reg_Bulk_S_Price").toDouble(), 27.0);

        // Deleted, the batch leaves the stock.
        const auto changed = waitForTask(InventoryServices::changeInventoryStatus(
            {QJsonObject{{"inventoryID", *id}, {"inventoryStatus", 7}}}, page));
        QVERIFY(changed);
        QCOMPARE(changed->statusCode, 200);
        // Back to the starting total. This also shows that the batch with the unreadable date
        // added nothing, since its 4 would still be counted.
        QCOMPARE(waitForTask(InventoryServices::getInventoryByskuID("SKU-000001", page)).totalQuantity,
                 before.totalQuantity);

        // The home's summaries.
        const QJsonObject total = waitForTask(InventoryServices::getTotalInventory(page));
        QVERIFY(total.value("inventory_value").toDouble() > 0);
        QVERIFY(!total.value("inventory_details").toArray().isEmpty());
        QVERIFY(waitForTask(InventoryServices::getExpiredInventoryDetails(page)).contains("expired_inventory_value"));
        QVERIFY(waitForTask(InventoryServices::getSlowMovingInventoryDetails(page)).contains("slow_moving_inventory_value"));
        const QList<InventoryItem> months = waitForTask(InventoryServices::getInventoryByExpiry(page));
        // The list has fixed places: index 0 gathers what lies before the first month, index 5 is
        // the current month and index 8 is a span with a dash in its name.
        QCOMPARE(months.size(), 9);
        const QDate today = QDate::currentDate();
        // The doubled quote in the format prints one apostrophe, as in "Sep'26". The English
        // locale keeps the month name independent of the machine's language.
        QCOMPARE(months.at(5).month, QLocale(QLocale::English).toString(today, "MMM''yy"));
        QVERIFY(months.at(0).month.startsWith("Before "));
        QVERIFY(months.at(8).month.contains('-'));

        // A return to the supplier packs the batch into a draft; asking more than it holds fails.
        const QJsonObject tooMuch{{"items", QJsonArray{QJsonObject{{"inventoryID", "INV-000001"}, {"supplierID", "SUP-0002"},
                                                                   {"quantityReturning", 100000}}}}};
        QVERIFY(!waitForTask(InventoryServices::updateReturnListBatch(tooMuch, page)));
        const QJsonObject one{{"items", QJsonArray{QJsonObject{{"inventoryID", "INV-000001"}, {"supplierID", "SUP-0002"},
                                                               {"skuName", "Parsanvo"}, {"skuID", "SKU-000001"},
                                                               {"quantityReturning", 1}, {"batchNo", "MH20001"}}}}};
        QVERIFY(waitForTask(InventoryServices::updateReturnListBatch(one, page)));
        QCOMPARE(lastFlash(), QStringLiteral("1 item(s) successfully added to return.\n1 draft(s) created/updated."));
        // Already in the draft: skipped, so nothing more is put on return.
        QVERIFY(!waitForTask(InventoryServices::updateReturnListBatch(one, page)));

        // The purchase list through the root's hook: the stand-in's supplier names the entry.
        QList<QJsonObject> entries;
        // Setting the hooks replaces all three, so the two that are to stay are read back and
        // passed in again. Only the one that receives the stored entry is changed.
        InventoryServices::setPurchaseHooks({InventoryServices::purchaseHooks().getSupplierByID,
                                             [&entries](const QJsonObject &entry) { entries.append(entry); },
                                             InventoryServices::purchaseHooks().getSuppliersService});
        waitForTask(InventoryServices::updatePurchaseList(
            QJsonObject{{"supplierID", "SUP-0002"}, {"skuID", "SKU-000001"}, {"medicine_name", "Parsanvo"},
                        {"buyingQuantity", 3}},
            page));
        QCOMPARE(entries.size(), 1);
        // The item sent above has no supplier name, so this one was found through its supplierID.
        QCOMPARE(entries.first().value("supplierName").toString(), QStringLiteral("Medorra Medical Agencies"));
        QCOMPARE(entries.first().value("buyingQuantity").toInteger(), 3);

        const auto draft = waitForTask(InventoryServices::savePurchaseDraftFromInventoryService(
            QJsonObject{{"invoiceNo", "added from inventory"},
                        {"supplierID", "SUP-0002"},
                        {"lineItems", QJsonArray{QJsonObject{{"skuID", "SKU-000001"}, {"purchasedQuantity", 2}}}}},
            page));
        QVERIFY(draft);
        // A draft without an ID could not be opened again, so a present value alone is not enough.
        QVERIFY(!draft->toObject().value("draftID").toString().isEmpty());
    }
};

// Creates the QApplication that the widgets need and runs the slots. The include below is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestInventoryServices)
#include "test_inventory_services.moc"

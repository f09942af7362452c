// The purchase REST functions: what each sends, and its result or fixed
// failure value for a 200, another status, a body that is not JSON, a reply
// of the wrong kind and an unreachable service.
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "purchase/services/purchase_invoice_services.h"
#include "purchase/services/purchase_request.h"
#include "purchase/services/purchase_services.h"
#include "support/rest_targets.h"
#include "support/scripted_rest.h"

#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>
#include <functional>
#include <type_traits>
#include <memory>

namespace {

// A call's result as one text: "none", or its JSON on one line.
using Call = std::function<QCoro::Task<QString>(QWidget *)>;

// A QJsonDocument takes only an object or an array at its top, so the value is wrapped in an array
// and the two outer brackets are cut off again: [{"a":1}] becomes {"a":1}. A JSON null gives
// "null" and so stays distinct from "none". QJsonObject sorts its keys, which is why the expected
// texts list them alphabetically.
QString textOf(const std::optional<QJsonValue> &value)
{
    if (!value)
        return QStringLiteral("none");
    return QString::fromUtf8(QJsonDocument(QJsonArray{*value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Brings the different return types to one signature, so a single table and a single test body
// serve them all. T has to be named at the call, as it cannot be deduced from a lambda.
template <class T>
Call wrap(std::function<QCoro::Task<T>(QWidget *)> call)
{
    // The coroutine reads the captured call from this closure, so the Call object must live until
    // the task has ended. In run() it does, because the wait happens while the caller still holds
    // it.
    return [call](QWidget *context) -> QCoro::Task<QString> {
        // The branch that fits T is picked at compile time. A raw response becomes status and
        // body, such as "400 {...}", and the last branch takes the optional JSON value.
        const T result = co_await call(context);
        if constexpr (std::is_same_v<T, QJsonObject>)
            co_return textOf(QJsonValue(result));
        else if constexpr (std::is_same_v<T, QJsonArray>)
            co_return textOf(QJsonValue(result));
        else if constexpr (std::is_same_v<T, std::optional<HttpResponse>>)
            co_return result ? QString(QString::number(result->statusCode) + QLatin1Char(' ')
                                       + QString::fromUtf8(result->body))
                             : QStringLiteral("none");
        else if constexpr (std::is_same_v<T, std::optional<QJsonObject>>)
            co_return result ? textOf(QJsonValue(*result)) : QStringLiteral("none");
        else
            co_return textOf(result);
    };
}

// The path is where the scripted server is given its reply and counts requests; the call is the
// function with fixed arguments.
struct Function {
    QString path;
    Call call;
};

// Maps each function's name, as used in the data rows, to its path and call. Some paths occur
// twice, for example /getSupplierByGst/, which is no conflict because a test row runs one function
// against a new server. An unknown name yields an entry with an empty call, which replies() checks
// for.
QHash<QString, Function> functions()
{
    using Opt = std::optional<QJsonValue>;
    using Resp = std::optional<HttpResponse>;
    // The lambdas below capture this object by value, so their copies remain after the table is
    // returned.
    const PurchaseInvoiceServices s;
    return {
        {"getSuppliersService", {"/get_suppliers/", wrap<Opt>([](QWidget *c) { return getSuppliersService(c); })}},
        {"getSupplierByIDService",
         {"/getSupplierByID/", wrap<QJsonObject>([](QWidget *c) {
              return getSupplierByIDService(QJsonObject{{"supplierID", "S1"}}, c);
          })}},
        {"getSupplierByGSTService",
         {"/getSupplierByGst/",
          wrap<Opt>([](QWidget *c) { return getSupplierByGSTService(QJsonObject{{"gst", "29AB"}}, c); })}},
        {"getTopSuppliersService",
         {"/getTopSuppliers/", wrap<Opt>([](QWidget *c) { return getTopSuppliersService(c); })}},
        {"getPurchaseDraftsService",
         {"/getPurchaseDrafts/", wrap<Opt>([](QWidget *c) { return getPurchaseDraftsService(c); })}},
        {"savePurchaseDraftService",
         {"/savePurchaseDraft/",
          wrap<Opt>([](QWidget *c) { return savePurchaseDraftService(QJsonObject{{"a", 1}}, c); })}},
        {"searchProductForPurchases",
         {"/searchProductForPurchases/",
          wrap<QJsonObject>([](QWidget *c) { return searchProductForPurchases("dol", 7, c); })}},
        {"checkDuplicateInvoice",
         {"/checkDuplicatePurchaseInvoice/", wrap<QJsonObject>([s](QWidget *c) {
              return s.checkDuplicateInvoice(QJsonObject{{"supplierID", "S1"}, {"invoiceNo", "7"}}, c);
          })}},
        {"getLatestPurchaseService",
         {"/getLatestPurchaseForSkuID/",
          wrap<Opt>([s](QWidget *c) { return s.getLatestPurchaseService(QJsonObject{{"supplierID", "S1"}}, c); })}},
        {"deleteCompletePurchaseService",
         {"/deleteCompletePurchase/",
          wrap<Resp>([s](QWidget *c) { return s.deleteCompletePurchaseService(QJsonObject{{"purchaseID", "P"}}, c); })}},
        {"getSupplierBySupplierID",
         {"/getSupplierByID/", wrap<QJsonObject>([s](QWidget *c) { return s.getSupplierBySupplierID("S1", c); })}},
        {"checkGstExistsService",
         {"/getSupplierByGst/", wrap<QJsonObject>([s](QWidget *c) { return s.checkGstExistsService(" 29ab ", c); })}},
        {"getEntitiesByGSTService",
         {"/getEntitiesByGST/", wrap<QJsonArray>([s](QWidget *c) { return s.getEntitiesByGSTService("29ab", c); })}},
        {"getPurchaseDraftById",
         {"/getPurchaseDraftById/", wrap<std::optional<QJsonObject>>([](QWidget *c) {
              // The draft type is empty here; draftTypeChoosesTheService() covers what other types
              // do.
              return getPurchaseDraftById("PD-1", QString(), c);
          })}},
        {"getDiscountsFromLastPurchase",
         {"/getLatestPurchaseForSkuID/", wrap<QJsonArray>([](QWidget *c) {
              return getDiscountsFromLastPurchase(QJsonArray{QJsonObject{{"skuID", "K1"}}}, "S1", c);
          })}},
    };
}

} // namespace

class TestPurchaseRestFunctions : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;

    // The error a refused registration passes on, caught inside a coroutine.
    static QCoro::Task<QString> registerError(QWidget *page)
    {
        // The exception is turned into its text here, so the test can compare it like any other
        // result.
        try {
            co_await registerSupplierService(QJsonObject(), page);
        } catch (const std::exception &error) {
            co_return QString::fromUtf8(error.what());
        }
        // Reached when nothing was thrown; the empty text then fails the comparison with the
        // expected message.
        co_return QString();
    }

    // Blocks until the task is done while events keep running, which the request and its reply
    // need.
    QString run(const Call &call) { return QCoro::waitFor(call(m_rest->page())); }

    // Reads the newest request, so at least one must have been received. A body that is not a JSON
    // object gives an empty object.
    QJsonObject sentJson() const { return QJsonDocument::fromJson(m_rest->server->requests().last().body).object(); }

private Q_SLOTS:
    // Runs before every data row too, so request counts and scripted replies never carry over from
    // one row to the next.
    void init() { m_rest = std::make_unique<ScriptedRest>(); }
    void cleanup() { m_rest.reset(); }

    // Each row scripts one status and body and names the text that textOf() or wrap() must make of
    // the result. The rows differ by function because the functions treat a failing status and a
    // wrong kind of JSON differently.
    void replies_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // The fixed answers of the two checks when they get nothing usable; callers receive the
        // full set of keys and not an empty object.
        const QString noDup = R"({"isDuplicate":false,"message":""})";
        const QString noGst = R"({"entityName":"","exists":false})";
        QTest::newRow("suppliers 200") << "getSuppliersService" << 200 << QByteArray(R"([{"supplierID":"S1"}])")
                                       << R"([{"supplierID":"S1"}])";
        // The supplier list passes on JSON whatever the status, so the caller sees the error body.
        // Compare the drafts further down, where a 500 gives none.
        QTest::newRow("suppliers 500 map") << "getSuppliersService" << 500 << QByteArray(R"({"message":"down"})")
                                           << R"({"message":"down"})";
        QTest::newRow("suppliers not JSON") << "getSuppliersService" << 200 << QByteArray("<html>") << "none";
        QTest::newRow("supplier by ID 404") << "getSupplierByIDService" << 404 << QByteArray("{}") << "{}";
        // This function promises an object, so a list becomes the empty object even with status
        // 200.
        QTest::newRow("supplier by ID list") << "getSupplierByIDService" << 200 << QByteArray("[1]") << "{}";
        QTest::newRow("by GST 200") << "getSupplierByGSTService" << 200 << QByteArray(R"({"entityName":"Z"})")
                                    << R"({"entityName":"Z"})";
        // The body is good JSON, yet the status alone makes the result none.
        QTest::newRow("by GST 400") << "getSupplierByGSTService" << 400 << QByteArray(R"({"entityName":"Z"})")
                                    << "none";
        // Top suppliers go by the JSON as the supplier list does: a 500 with an empty list gives
        // that list and not none.
        QTest::newRow("top suppliers 500 list") << "getTopSuppliersService" << 500 << QByteArray("[]") << "[]";
        QTest::newRow("drafts 200") << "getPurchaseDraftsService" << 200 << QByteArray(R"({"drafts":[]})")
                                    << R"({"drafts":[]})";
        QTest::newRow("drafts 500") << "getPurchaseDraftsService" << 500 << QByteArray(R"({"drafts":[]})") << "none";
        QTest::newRow("save draft not JSON") << "savePurchaseDraftService" << 200 << QByteArray("ok") << "none";
        QTest::newRow("search 200") << "searchProductForPurchases" << 200
                                    << QByteArray(R"({"requestID":"7","result":[]})") << R"({"requestID":"7","result":[]})";
        // For the search the kind of the body decides: a list is refused with status 200, while
        // the next row accepts an object with status 500.
        QTest::newRow("search list") << "searchProductForPurchases" << 200 << QByteArray("[]") << "{}";
        QTest::newRow("search 500 map") << "searchProductForPurchases" << 500 << QByteArray(R"({"result":[]})")
                                        << R"({"result":[]})";
        QTest::newRow("duplicate 200") << "checkDuplicateInvoice" << 200
                                       << QByteArray(R"({"isDuplicate":true,"message":"Booked"})")
                                       << R"({"isDuplicate":true,"message":"Booked"})";
        // The body says duplicate, but with a 404 it is not used and the answer stays false.
        QTest::newRow("duplicate 404") << "checkDuplicateInvoice" << 404 << QByteArray(R"({"isDuplicate":true})")
                                       << noDup;
        QTest::newRow("duplicate list") << "checkDuplicateInvoice" << 200 << QByteArray("[true]") << noDup;
        QTest::newRow("latest 200") << "getLatestPurchaseService" << 200 << QByteArray(R"([{"skuID":"K1"}])")
                                    << R"([{"skuID":"K1"}])";
        // Deleting hands back status and body untouched, so the caller can read the errors itself.
        QTest::newRow("delete 400 as it is") << "deleteCompletePurchaseService" << 400
                                             << QByteArray(R"({"errors":["x"]})") << R"(400 {"errors":["x"]})";
        // A JSON null, here with blanks around it, is a valid reply and still becomes the empty
        // object.
        QTest::newRow("supplier null") << "getSupplierBySupplierID" << 200 << QByteArray(" null ") << "{}";
        // A list of categories is joined with commas, so A and B become "A,B"; the next row shows
        // that a text stays as it is.
        QTest::newRow("supplier categories") << "getSupplierBySupplierID" << 200
                                             << QByteArray(R"({"supplierCategory":["A","B"]})")
                                             << R"({"supplierCategory":"A,B"})";
        QTest::newRow("supplier category text") << "getSupplierBySupplierID" << 200
                                                << QByteArray(R"({"supplierCategory":"A"})")
                                                << R"({"supplierCategory":"A"})";
        QTest::newRow("supplier list") << "getSupplierBySupplierID" << 200 << QByteArray("[]") << "{}";
        // The reply's own fields are kept and exists is added to them.
        QTest::newRow("gst found") << "checkGstExistsService" << 200 << QByteArray(R"({"entityName":"Z","gst":"G"})")
                                   << R"({"entityName":"Z","exists":true,"gst":"G"})";
        // Without an entity name the GST number counts as not found, and the gst field is dropped
        // as well.
        QTest::newRow("gst without name") << "checkGstExistsService" << 200 << QByteArray(R"({"gst":"G"})") << noGst;
        QTest::newRow("gst 500") << "checkGstExistsService" << 500 << QByteArray(R"({"entityName":"Z"})") << noGst;
        // The list may sit inside data or, as in the next row, at the top. Each entry is reduced
        // to three text fields: the number 5 becomes "5", the missing address becomes empty, and
        // the 7 is skipped because it is no object.
        QTest::newRow("entities nested") << "getEntitiesByGSTService" << 200
                                         << QByteArray(R"({"data":{"entities":[{"entityID":5,"entityName":"Z"},7]}})")
                                         << R"([{"address":"","entityID":"5","entityName":"Z"}])";
        QTest::newRow("entities flat") << "getEntitiesByGSTService" << 200
                                       << QByteArray(R"({"entities":[{"address":"Pune"}]})")
                                       << R"([{"address":"Pune","entityID":"","entityName":""}])";
        // The key is there but holds a number, which is treated like an empty list.
        QTest::newRow("entities no list") << "getEntitiesByGSTService" << 200 << QByteArray(R"({"entities":1})")
                                          << "[]";
        QTest::newRow("draft by id 200") << "getPurchaseDraftById" << 200 << QByteArray(R"({"draftID":"PD-1"})")
                                         << R"({"draftID":"PD-1"})";
        // A draft has to be an object, so a list gives none although the status is 200.
        QTest::newRow("draft by id list") << "getPurchaseDraftById" << 200 << QByteArray("[]") << "none";
        QTest::newRow("draft by id 404") << "getPurchaseDraftById" << 404 << QByteArray("{}") << "none";
        // The discounts come as a list; an object in its place gives the empty list.
        QTest::newRow("last discounts map") << "getDiscountsFromLastPurchase" << 200 << QByteArray("{}") << "[]";
    }
    void replies()
    {
        QFETCH(QString, function);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const Function f = functions().value(function);
        // Catches a row whose function name is not in the table, since calling an empty function
        // would throw.
        QVERIFY(f.call);
        m_rest->server->setReply(f.path, {status, body});
        QCOMPARE(run(f.call), expected);
        // Exactly one request on the listed path shows that the function used this address and did
        // not try again, not even after a failure status.
        QCOMPARE(m_rest->server->countFor(f.path), 1);
    }

    void unreachableGivesTheFailureValue_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("expected");
        QTest::newRow("suppliers") << "getSuppliersService" << "none";
        QTest::newRow("supplier by ID") << "getSupplierByIDService" << "{}";
        QTest::newRow("search") << "searchProductForPurchases" << "{}";
        QTest::newRow("duplicate") << "checkDuplicateInvoice" << R"({"isDuplicate":false,"message":""})";
        // No response at all gives none, which keeps it apart from a refusal such as the 400
        // above, where status and body come back.
        QTest::newRow("delete") << "deleteCompletePurchaseService" << "none";
        QTest::newRow("gst") << "checkGstExistsService" << R"({"entityName":"","exists":false})";
        QTest::newRow("entities") << "getEntitiesByGSTService" << "[]";
        QTest::newRow("draft by id") << "getPurchaseDraftById" << "none";
        QTest::newRow("last discounts") << "getDiscountsFromLastPurchase" << "[]";
    }
    void unreachableGivesTheFailureValue()
    {
        QFETCH(QString, function);
        QFETCH(QString, expected);
        // Set before the call, so the request goes to an address where nobody answers. Each
        // function must then return its listed value instead of passing an error on.
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        QCOMPARE(run(functions().value(function).call), expected);
    }

    void searchSendsTextsAndLogs()
    {
        m_rest->server->setReply("/searchProductForPurchases/", {200, R"({"requestID":"12","result":[]})"});
        // The reply carries request ID 12 although 7 was sent, and it comes back unchanged; the
        // function does not match the two.
        QCOMPARE(run(functions().value("searchProductForPurchases").call), R"({"requestID":"12","result":[]})");
        // Both numbers travel as text: the 7 passed in is sent as "7", and the result count as
        // "10".
        QCOMPARE(sentJson(), (QJsonObject{{"search_data", "dol"}, {"resultCount", "10"}, {"requestID", "7"}}));
        QVERIFY(Logger::bufferedLines().join('\n').contains("PURCHASE   |  searching text dol with request id 7"));
        m_rest->server->setReply("/searchProductForPurchases/", {200, "[]"});
        run(functions().value("searchProductForPurchases").call);
        // A list is not what the search expects, so the empty result is accompanied by an error
        // line, which must be the newest one in the log.
        QVERIFY(Logger::bufferedLines().last().contains("PURCHASE   |  error while searching text dol with request id 7 is "));
    }

    // Both functions are called with small letters, the first also with blanks around them, and
    // both must send 29AB.
    void gstIsSentTrimmedInCapitals()
    {
        m_rest->server->setReply("/getSupplierByGst/", {200, "{}"});
        run(functions().value("checkGstExistsService").call);
        // This request carries its fields as a form, so the body is read as a query; the entity
        // look-up below sends JSON.
        QCOMPARE(QUrlQuery(QString::fromUtf8(m_rest->server->requests().last().body)).queryItemValue("gst"),
                 QStringLiteral("29AB"));
        m_rest->server->setReply("/getEntitiesByGST/", {200, "{}"});
        run(functions().value("getEntitiesByGSTService").call);
        QCOMPARE(sentJson(), (QJsonObject{{"gstin", "29AB"}, {"onlySuppliers", true}}));
    }

    // The expected bodies are raw bytes, because the order of the keys is part of the check and a
    // parsed object would lose it.
    void addressLookUpKeyOrder_data()
    {
        QTest::addColumn<bool>("hasCity");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QByteArray>("body");
        const QByteArray plain = R"({"entityName":"Zen","area":"MG","onlySuppliers":true)";
        QTest::newRow("no city") << false << QString() << plain + "}";
        // An empty city is left out just like a missing one, but the blank city in the next row is
        // sent as an empty text. So emptiness is judged before the blanks are trimmed.
        QTest::newRow("empty city") << true << QString() << plain + "}";
        QTest::newRow("blank city") << true << QStringLiteral("  ") << plain + R"(,"city":""})";
        QTest::newRow("city") << true << QStringLiteral(" Pune ") << plain + R"(,"city":"Pune"})";
    }
    void addressLookUpKeyOrder()
    {
        QFETCH(bool, hasCity);
        QFETCH(QString, city);
        QFETCH(QByteArray, body);
        m_rest->server->setReply("/getEntitiesByAddress/", {200, R"({"entities":[]})"});
        // Keeps no city and an empty city apart on the way in, although both lead to the same
        // body.
        const std::optional<QString> given = hasCity ? std::optional<QString>(city) : std::nullopt;
        const QJsonArray result = QCoro::waitFor(
            PurchaseInvoiceServices().getEntitiesByAddressService(" Zen ", "MG ", given, m_rest->page()));
        QVERIFY(result.isEmpty());
        // Compares the bytes as sent. It also shows the trimming of the other two fields: " Zen "
        // goes out as "Zen" and "MG " as "MG".
        QCOMPARE(m_rest->server->requests().last().body, body);
    }

    // Only the exact text aiUpload leads to the online service; another type, an empty one or
    // another case goes to the store's own.
    void draftTypeChoosesTheService_data()
    {
        QTest::addColumn<QString>("draftType");
        QTest::addColumn<bool>("online");
        QTest::newRow("uploaded") << "aiUpload" << true;
        QTest::newRow("custom save") << "purchaseCustomSave" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("other case") << "AIUPLOAD" << false;
    }
    void draftTypeChoosesTheService()
    {
        QFETCH(QString, draftType);
        QFETCH(bool, online);
        // One address today: the store's own service stands apart here.
        ScriptedServer own;
        // Both servers give the same good reply, so a request that goes to the wrong one still
        // succeeds and is noticed by the counts alone.
        own.setDefaultReply({200, R"({"draftID":"PD-1"})"});
        m_rest->server->setDefaultReply({200, R"({"draftID":"PD-1"})"});
        ApiConstants::setLocalUrl(own.baseUrl());
        // Bound by reference, so the counts read further down include the requests made after this
        // line.
        ScriptedServer &expected = online ? *m_rest->server : own;
        const ScriptedServer &other = online ? own : *m_rest->server;
        QWidget *page = m_rest->page();
        QVERIFY(QCoro::waitFor(getPurchaseDraftById("PD-1", draftType, page)));
        QVERIFY(QCoro::waitFor(savePurchaseDraftService(QJsonObject{{"a", 1}}, page, draftType)));
        QVERIFY(QCoro::waitFor(changePurchaseDraftStatus("PD-1", "INV-1", page, draftType)));
        // All three draft calls, reading, saving and changing the status, must follow the draft
        // type in the same way.
        QCOMPARE(expected.countFor("/getPurchaseDraftById/"), 1);
        QCOMPARE(expected.countFor("/savePurchaseDraft/"), 1);
        QCOMPARE(expected.countFor("/updatePurchaseDraftStatus/"), 1);
        // Checked before the draft list is fetched, because that request goes to the store's own
        // server, which is the other one in the aiUpload row.
        QCOMPARE(other.requests().size(), 0);
        // The draft list takes no draft type and goes to the store's own service in every row.
        QVERIFY(QCoro::waitFor(getPurchaseDraftsService(page)));
        QCOMPARE(own.countFor("/getPurchaseDrafts/"), 1);
        // The address is kept outside this test and would otherwise still point at a server that
        // ends with this function.
        ApiConstants::setLocalUrl(QString());
    }

    void historyQueryIsEscaped()
    {
        // The store ID is not an argument of the address function; it is taken from these shared
        // headers and must show up in the query.
        ApiConstants::prodDBHeaders().insert("storeID", "ST1");
        // Both IDs hold characters with a meaning in an address. Unescaped, K&1 would end at K and
        // start a new item, and S#2 would be cut at the fragment sign.
        const QUrl address(purchaseHistoryAddress("K&1", "S#2", false));
        const QUrlQuery query(address);
        QCOMPARE(address.path(), QStringLiteral("/getPurchaseHistory/"));
        QCOMPARE(query.queryItemValue("skuID", QUrl::FullyDecoded), QStringLiteral("K&1"));
        QCOMPARE(query.queryItemValue("supplierID", QUrl::FullyDecoded), QStringLiteral("S#2"));
        QCOMPARE(query.queryItemValue("isExpiryReturn"), QStringLiteral("false"));
        QCOMPARE(query.queryItemValue("storeID"), QStringLiteral("ST1"));
        // A fifth item would mean that an unescaped & had split a value.
        QCOMPARE(query.queryItems().size(), 4);
        m_rest->server->setReply("/getPurchaseHistory/", {200, "[]"});
        QCOMPARE(textOf(QCoro::waitFor(getPurchaseHistoryService("K&1", "S#2", m_rest->page(), true))),
                 QStringLiteral("[]"));
        // The same check on what the server received, so the escaping is shown to last through the
        // real request and not just in the built address.
        QCOMPARE(QUrlQuery(m_rest->server->requests().last().query).queryItemValue("skuID", QUrl::FullyDecoded),
                 QStringLiteral("K&1"));
    }

    void registerSupplierPassesFailuresOn()
    {
        // A 400 is an answer for the user: its body comes back as the result. The 500 below raises
        // an error instead.
        m_rest->server->setReply("/registerSupplier/", {400, R"({"errors":["GSTIN taken"]})"});
        QWidget *page = m_rest->page();
        QCOMPARE(QCoro::waitFor(registerSupplierService(QJsonObject{{"entityName", "Z"}}, page)).toObject(),
                 (QJsonObject{{"errors", QJsonArray{"GSTIN taken"}}}));
        m_rest->server->setReply("/registerSupplier/", {500, R"({"message":"down"})"});
        // The error text is fixed, and the "down" from the reply does not appear in it.
        QCOMPARE(QCoro::waitFor(registerError(page)), QStringLiteral("Failed to register supplier"));
    }

    void skuIDsOfADraft()
    {
        // The empty SKU ID is kept, so the result has as many entries as the draft has rows and
        // entry n belongs to row n.
        const QJsonArray rows{QJsonObject{{"skuID", "K1"}}, QJsonObject{{"skuID", ""}}, QJsonObject{{"skuID", "K3"}}};
        QCOMPARE(getSkuIDListFromDraft(rows), (QStringList{"K1", "", "K3"}));
    }

    void orderedJsonKeepsTheOrder()
    {
        // The keys are deliberately not alphabetical, since a QJsonObject would put a first. The
        // values cover what needs care when JSON is written by hand: the quote in x"y is escaped,
        // the array keeps its number and its text apart, and a default QJsonValue is written as
        // null.
        QCOMPARE(PurchaseRequest::orderedJson({{"z", 1}, {"a", "x\"y"}, {"m", QJsonArray{1, "2"}}, {"n", QJsonValue()}}),
                 QStringLiteral("{\"z\":1,\"a\":\"x\\\"y\",\"m\":[1,\"2\"],\"n\":null}"));
    }
};

// The test class is declared in this source, so its moc output is included after it.
QTEST_MAIN(TestPurchaseRestFunctions)
#include "test_purchase_rest_functions.moc"

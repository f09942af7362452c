// The add-inventory page's REST functions (column formats, drafts, the item search)
// for each kind of answer; the numbered item search that drops stale replies and ends
// with "+ Create New Sku"; choosing an item, also through the create-new-SKU dialog;
// the store's suppliers and the supplier search; saving and loading the draft.
#include "core/calculations/calculation_clock.h"
#include "core/network/api_constants.h"
#include "core/state/search_request_counter.h"
#include "core/views/flash_bar.h"
#include "inventory/add/controllers/add_inventory_dialog_runner.h"
#include "inventory/add/controllers/add_inventory_drafts.h"
#include "inventory/add/controllers/add_inventory_item_search.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/add/models/excel_format_model.h"
#include "inventory/add/services/add_inventory_services.h"
#include "inventory/controllers/add_inventory_controllers.h"
#include "inventory/controllers/add_inventory_provider.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_rest.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>
#include <functional>
#include <memory>

using namespace InventoryAdd;

namespace {

// These paths key the scripted replies, the held requests and the counts on the test server, so
// each must equal the path its service function requests.
const QString kSearch = QStringLiteral("/searchProductForSales/");
const QString kSaveDraft = QStringLiteral("/saveInventoryDraft/");
const QString kDrafts = QStringLiteral("/getInventoryDrafts/");

using Call = std::function<QCoro::Task<QString>(QWidget *)>;

// Turns the reply into a word the data tables can hold. It looks only at whether there is a value,
// so an empty JSON object also counts as "record".
QString describe(const std::optional<QJsonObject> &reply)
{
    return reply ? QStringLiteral("record") : QStringLiteral("null");
}

// Each REST function with its path, method, and what the caller got, in words.
struct Service {
    // The path is used both to script the reply and to find the request afterwards, and the method
    // is compared with the recorded one. The call gets the page widget as its context and runs as
    // a coroutine.
    QString path;
    QByteArray method;
    Call call;
};

// The key is the function's name, which answers_data uses to pick its row. QHash iterates in no
// fixed order, so a test that runs all the entries must not depend on the order in which the
// requests arrive.
QHash<QString, Service> services()
{
    return {
        {"saveExcelFormatsService",
         {"/saveExcelLocalFormat/", "POST",
          [](QWidget *c) -> QCoro::Task<QString> {
              // Just two fields are set. requestBodies relies on this: it expects "Apex" and "B"
              // in the record and empty strings for the ID and the start row.
              ExcelFormatModel format;
              format.formatName = QStringLiteral("Apex");
              format.skuNameIndex = QStringLiteral("B");
              co_return describe(co_await AddInventoryServices::saveExcelFormatsService(format.toRecord(), c));
          }}},
        {"getExcelFormatsService",
         {"/getExcelFormat/", "GET",
          [](QWidget *c) -> QCoro::Task<QString> {
              co_return describe(co_await AddInventoryServices::getExcelFormatsService(c));
          }}},
        {"saveInventoryDraftService",
         {kSaveDraft, "POST",
          [](QWidget *c) -> QCoro::Task<QString> {
              // The draft is handed over as finished JSON text, and requestBodies expects the same
              // bytes in the request.
              co_return describe(co_await AddInventoryServices::saveInventoryDraftService(
                  QStringLiteral(R"({"inventoryData":[],"skuIDsList":[]})"), c));
          }}},
        {"getInventoryDraftsService",
         {kDrafts, "POST",
          [](QWidget *c) -> QCoro::Task<QString> {
              co_return describe(co_await AddInventoryServices::getInventoryDraftsService(c));
          }}},
        {"searchProductForInventoryService",
         {kSearch, "POST",
          [](QWidget *c) -> QCoro::Task<QString> {
              // The search returns a plain object and not an optional, so an empty object is the
              // one sign of failure. An error record such as {"error": "bad"} is not empty and
              // counts as "record". The number 7 is repeated in the expected body of
              // requestBodies.
              const QJsonObject reply = co_await AddInventoryServices::searchProductForInventoryService("pars", 7, c);
              co_return reply.isEmpty() ? QStringLiteral("{}") : QStringLiteral("record");
          }}},
    };
}

// One search result with the keys the server uses. gst is filled so that choosingASuggestion can
// tell that the row's selectedItem ends up without it.
QJsonObject hit(const QString &skuID, const QString &name)
{
    return QJsonObject{{"skuID", skuID}, {"medicine_name", name}, {"pack", "10 Tablets"}, {"category", "Tablet"},
                       {"packagingType", "Strip"}, {"sellLoose", true}, {"gst", "12"}, {"hsn", "3004"}};
}

// Builds the search's answer. The request number goes in as a string, the same form in which the
// request carries it, and it must be the number of the running search for the hits to be shown.
QByteArray searchReply(const QJsonArray &hits, qint64 requestID)
{
    return QJsonDocument(QJsonObject{{"result", hits}, {"requestID", QString::number(requestID)}}).toJson();
}

// A filled row whose SKU is the one difference between calls. Its quantity of 4 gives
// noDraftGivesOneEmptyRow a total above 0 to start from.
InventoryRowData rowWithSku(const QString &skuID)
{
    InventoryRowData row;
    row.skuID = skuID;
    row.itemName = QStringLiteral("Parsanvo 500");
    row.pack = QStringLiteral("10 Tablets");
    row.quantityBulk = QStringLiteral("4");
    row.mrp = QStringLiteral("100");
    row.effectivePurchasePrice = QStringLiteral("60");
    row.expiry = QStringLiteral("03/27");
    return row;
}

// Without a bar the text is empty, so a missing message fails the comparison instead of reading
// through a null pointer.
QString flashText(QWidget *window)
{
    FlashBar *bar = FlashBar::current(window);
    return bar ? bar->text() : QString();
}

} // namespace

// Runs the add-inventory services and controllers against a scripted server. init gives each case,
// and each data row, its own server and page model. A case scripts a reply by path, drives the
// coroutine to its end with waitForTask, then checks the model, the recorded requests, the flash
// bar or the log. The clock, the dialog runner, the base URL and the request counter are reached
// through static functions, so a case must not count on their starting values beyond what init
// sets.
class TestAddInventoryServices : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    // Owned by the test and passed to the controllers as a raw pointer, so a started task has to
    // finish before cleanup deletes the model.
    std::unique_ptr<AddInventoryModel> m_page;

    // Valid just between init and cleanup, because the server belongs to m_rest.
    ScriptedServer &server() { return *m_rest->server; }
    QWidget *window() { return m_rest->fixture->window(); }

    // Each matching request overwrites the one before, so the result is the body of the latest
    // request to the path. savingTheDraft depends on this after its second save. With no match, or
    // a body that is no JSON object, the result is an empty object.
    QJsonObject bodyOf(const QString &path) const
    {
        QJsonObject body;
        for (const RecordedRequest &r : m_rest->server->requests())
            if (r.path == path)
                body = QJsonDocument::fromJson(r.body).object();
        return body;
    }

private Q_SLOTS:
    void init()
    {
        // The fixed date decides which batches have expired: on 17 December 2026 an expiry of 25
        // October 2026 is past and one of 25 March 2027 is not.
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); });
        m_rest = std::make_unique<ScriptedRest>();
        m_page = std::make_unique<AddInventoryModel>();
        // The runner is shared by the whole process, so it starts empty here and a case that needs
        // a dialog has to install its own.
        AddInventoryDialogRunner::set({});
    }
    void cleanup()
    {
        // The scripted dialog captures locals of the case that set it, so it has to be gone before
        // another case could call it. Qt Test also runs cleanup after a failed check, so nothing
        // set here leaks into the next case.
        AddInventoryDialogRunner::set({});
        m_page.reset();
        m_rest.reset();
        CalculationClock::reset();
    }

    void answers_data()
    {
        // For unreachable rows the status and body are placeholders that the test doesn't use. The
        // result column holds the word the entry in services() produces.
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        const QStringList names{"saveExcelFormatsService", "getExcelFormatsService", "saveInventoryDraftService",
                                "getInventoryDraftsService"};
        for (const QString &name : names) {
            const QByteArray tag = name.toLatin1();
            // One body serves all four functions, since just the presence of an object is checked
            // here and not what it contains.
            QTest::newRow(tag + ": 200") << name << true << 200 << QByteArray(R"({"draftID": "DR-1"})") << "record";
            QTest::newRow(tag + ": refused") << name << true << 400 << QByteArray(R"({"error": "bad"})") << "null";
            // Status 200 is not enough: the body must also parse as JSON.
            QTest::newRow(tag + ": not JSON") << name << true << 200 << QByteArray("<html>busy</html>") << "null";
            // Valid JSON, but its top level is an array, which these functions do not accept as a
            // record.
            QTest::newRow(tag + ": a list") << name << true << 200 << QByteArray(R"([{"draftID": "DR-1"}])") << "null";
            QTest::newRow(tag + ": unreachable") << name << false << 0 << QByteArray() << "null";
        }
        // The search gives the reply whatever its status, an empty map on failure.
        const QString search = QStringLiteral("searchProductForInventoryService");
        // The reply names request 7, the number the search entry in services() sends.
        QTest::newRow("search: 200") << search << true << 200 << searchReply({hit("S", "P")}, 7) << "record";
        QTest::newRow("search: refused") << search << true << 400 << QByteArray(R"({"error": "bad"})") << "record";
        QTest::newRow("search: not JSON") << search << true << 200 << QByteArray("busy") << "{}";
        QTest::newRow("search: a list") << search << true << 200 << QByteArray("[1, 2]") << "{}";
        QTest::newRow("search: unreachable") << search << false << 0 << QByteArray() << "{}";
    }
    void answers()
    {
        QFETCH(QString, service);
        QFETCH(bool, reachable);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // An unknown name would give a default Service whose call is empty, and invoking that
        // throws. The names in answers_data must therefore match the keys of services() exactly.
        const Service s = services().value(service);
        if (reachable)
            server().setReply(s.path, {status, body, "application/json"});
        else
            ApiConstants::setBaseUrl(unreachableBaseUrl());
        const QString result = waitForTask(s.call(m_rest->page()));
        QTEST(result, "result");
        // With the unreachable address nothing arrives at the scripted server, so there is no
        // request to look at.
        if (reachable) {
            // Exactly one request: a failed answer must not lead to a repeat. The count also
            // ensures that the list is not empty before last() is read below.
            QCOMPARE(server().countFor(s.path), 1);
            QCOMPARE(server().requests().last().method, s.method);
        }
    }

    // What each request carries: the format record and the search as JSON text in
    // their key order, the draft list with no form fields.
    void requestBodies()
    {
        // No reply is scripted, because the case is about what is sent and ignores what comes
        // back.
        for (const Service &s : services())
            waitForTask(s.call(m_rest->page()));
        // Collected by path, as the order of the calls follows the hash and is not fixed.
        QHash<QString, QByteArray> bodies;
        for (const RecordedRequest &r : server().requests())
            bodies.insert(r.path, r.body);
        // Compared as raw text on purpose. Parsing into a QJsonObject would sort the keys, and a
        // change in their order would go unnoticed.
        QVERIFY(bodies.value("/saveExcelLocalFormat/")
                    .startsWith(R"({"inventoryExcelFormatID":"","formatName":"Apex","rowStartIndex":"","skuNameIndex":"B",)"));
        // Both numbers travel as strings, "10" and "7". Sending them as JSON numbers would fail
        // this comparison.
        QCOMPARE(QJsonDocument::fromJson(bodies.value(kSearch)).object(),
                 (QJsonObject{{"search_data", "pars"}, {"resultCount", "10"}, {"requestID", "7"}}));
        QCOMPARE(bodies.value(kDrafts), QByteArray());
        QCOMPARE(bodies.value(kSaveDraft), QByteArray(R"({"inventoryData":[],"skuIDsList":[]})"));
        // The spelling is that of the logged message, so the two have to be changed together.
        QVERIFY(logContains(QStringLiteral("INVENTORY  |  searchaing text pars with request id 7")));
        // The text stops before the count, which depends on the reply.
        QVERIFY(logContains(QStringLiteral("INVENTORY  |  for search result count for pars with request id 7 is ")));
    }

    // The reply column holds a keyword and not a body. The body must carry the number of the
    // search, which is known only once the case runs.
    void suggestions_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("count");
        QJsonArray ten;
        for (int i = 0; i < 10; ++i)
            ten.append(hit(QStringLiteral("SKU-%1").arg(i), QStringLiteral("Parsanvo %1").arg(i)));
        // Ten hits plus the closing create entry make 11.
        QTest::newRow("ten hits and the create entry") << QByteArray("ten") << 11;
        QTest::newRow("no hits: the create entry alone") << QByteArray("none") << 1;
        // A missing result differs from an empty one: the create entry is left out too.
        QTest::newRow("no result: nothing") << QByteArray("missing") << 0;
        QTest::newRow("a result that is no list: nothing") << QByteArray("text") << 0;
    }
    void suggestions()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, count);
        // Read before the search starts, because the reply has to be scripted with the number the
        // search is about to take. If the counter stands at 41, the reply must say 42. The counter
        // is static and may have been raised by earlier cases, so no fixed number would do.
        const qint64 next = SearchRequestCounter::current() + 1;
        QJsonArray ten;
        for (int i = 0; i < 10; ++i)
            ten.append(hit(QStringLiteral("SKU-%1").arg(i), QStringLiteral("Parsanvo %1").arg(i)));
        QByteArray body;
        if (reply == "ten")
            body = searchReply(ten, next);
        else if (reply == "none")
            body = searchReply({}, next);
        else if (reply == "missing")
            body = QJsonDocument(QJsonObject{{"requestID", QString::number(next)}}).toJson();
        else
            body = QJsonDocument(QJsonObject{{"result", "none"}, {"requestID", QString::number(next)}}).toJson();
        server().setReply(kSearch, {200, body});
        // Puts an old entry in the list first. The expected 0 then shows that the list was
        // emptied, and the expected 1 for "none" shows that the old entry was replaced and not
        // added to.
        m_page->inventoryItemSearchList.append(InventoryItemSearchModel::createNewSkuEntry());
        waitForTask(AddInventoryItemSearch::startItemSearch(m_page.get(), "pars", m_rest->page()));
        QCOMPARE(m_page->inventoryItemSearchList.size(), count);
        if (count > 0)
            QVERIFY(m_page->inventoryItemSearchList.last().isCreateNewSku());
        // The hits keep the server's order, so the first of the ten is "Parsanvo 0".
        if (count == 11) {
            QCOMPARE(m_page->inventoryItemSearchList.first().medicineName, QStringLiteral("Parsanvo 0"));
            QCOMPARE(m_page->inventoryItemSearchList.first().category, QStringLiteral("Tablet"));
        }
    }

    // The first search's reply, arriving after a second search began, is dropped even
    // when it arrives last.
    void aStaleReplyIsDropped()
    {
        // Requests to this path now wait at the server until they are released, which lets the
        // case choose the order of the answers.
        server().hold(kSearch);
        // A QCoro task starts running when it is called, so the search has already taken its
        // number when the counter is read on the next line.
        QCoro::Task<void> first = AddInventoryItemSearch::startItemSearch(m_page.get(), "par", m_rest->page());
        const qint64 firstNumber = SearchRequestCounter::current();
        // The first request must have arrived before the second search starts. Otherwise the two
        // could be held in either order, and releaseNewest might answer the wrong one.
        QTRY_COMPARE(server().heldCount(kSearch), 1);
        QCoro::Task<void> second = AddInventoryItemSearch::startItemSearch(m_page.get(), "pars", m_rest->page());
        const qint64 secondNumber = SearchRequestCounter::current();
        QTRY_COMPARE(server().heldCount(kSearch), 2);
        // Both searches use one path, so each reply is set just before its own request is
        // released.
        server().setReply(kSearch, {200, searchReply({hit("SKU-2", "Parsanvo 650")}, secondNumber)});
        QVERIFY(server().releaseNewest(kSearch));
        // The task is moved because it can't be copied.
        waitForTask(std::move(second));
        // This reply carries the correct number for its own search. It is dropped because a newer
        // search has begun: with numbers 5 and 6, the reply to 5 arrives after the reply to 6 and
        // changes nothing.
        server().setReply(kSearch, {200, searchReply({hit("SKU-1", "Parsanvo 500")}, firstNumber)});
        QVERIFY(server().release(kSearch));
        waitForTask(std::move(first));
        // The second search's single hit and the create entry.
        QCOMPARE(m_page->inventoryItemSearchList.size(), 2);
        QCOMPARE(m_page->inventoryItemSearchList.first().skuID, QStringLiteral("SKU-2"));
    }

    void choosingASuggestion()
    {
        // Two empty rows, so that both positions can be tried: a row with another after it, and
        // the last one.
        m_page->setItemsList({InventoryRowData(), InventoryRowData()});
        const InventoryItemSearchModel chosen = InventoryItemSearchModel::setItemsSearchDateToModel(hit("SKU-1", "Parsanvo 500"));
        // An earlier row: no new row.
        waitForTask(AddInventoryItemSearch::onSelectItemController(m_page.get(), m_page->itemsList().at(0).rowKey, chosen,
                                                                   m_rest->page()));
        QCOMPARE(m_page->rowCount(), 2);
        // This reference is read only before the next choice, which adds a row to the list.
        const InventoryRowData &row = m_page->itemsList().first();
        QCOMPARE(row.itemName, QStringLiteral("Parsanvo 500"));
        QCOMPARE(row.skuID, QStringLiteral("SKU-1"));
        QCOMPARE(row.packagingType, QStringLiteral("Strip"));
        QVERIFY(row.sellLoose);
        QCOMPARE(row.selectedItem.category, QStringLiteral("Tablet"));
        // The hit had a gst of "12", so the empty value shows that selectedItem does not carry
        // every field of the chosen item, though it does keep the category.
        QVERIFY(row.selectedItem.gst.isEmpty());
        // The last row: a new empty row after it.
        waitForTask(AddInventoryItemSearch::onSelectItemController(m_page.get(), m_page->itemsList().at(1).rowKey, chosen,
                                                                   m_rest->page()));
        QCOMPARE(m_page->rowCount(), 3);
        // The added row has no SKU yet, which leaves the user an empty line to type in.
        QVERIFY(!m_page->itemsList().last().hasSku());
        QVERIFY(logContains(QStringLiteral("INVENTORY  |  user selected Parsanvo 500 from search list")));
    }

    void creatingANewSku_data()
    {
        QTest::addColumn<bool>("created");
        QTest::addColumn<bool>("rowRemoved");
        QTest::newRow("created") << true << false;
        QTest::newRow("cancelled") << false << false;
        // The dialog returns a SKU here, but the row it was opened for no longer exists.
        QTest::newRow("the row went meanwhile") << true << true;
    }
    void creatingANewSku()
    {
        QFETCH(bool, created);
        QFETCH(bool, rowRemoved);
        InventoryRowData typed;
        typed.itemName = QStringLiteral("Feverin 650");
        m_page->setItemsList({typed});
        // The row is named by its key and not by its position, so the controller can tell after
        // the dialog whether that row is still there.
        const quint64 key = m_page->itemsList().first().rowKey;
        QString nameGiven;
        AddInventoryDialogRunner runner;
        // Stands in for the dialog and captures the locals by reference. They stay alive because
        // waitForTask returns only after the controller is done.
        runner.createNewSku = [&](QWidget *, QString name) -> QCoro::Task<std::optional<QVariantMap>> {
            nameGiven = name;
            // Replaces the rows while the dialog counts as open, so the key taken above belongs to
            // no row when the controller resumes.
            if (rowRemoved)
                m_page->setItemsList({InventoryRowData()});
            // An empty optional is how the dialog reports that the user cancelled.
            if (!created)
                co_return std::nullopt;
            // The dialog's record names the item skuName, where a search hit says medicine_name.
            // Both have to end up as the row's item name and as the medicine name in selectedItem.
            co_return QVariantMap{{"skuName", "Feverin 650 Tablet"}, {"skuID", "SKU-NEW"}, {"pack", "1x15"},
                                  {"packagingType", "Strip"}};
        };
        AddInventoryDialogRunner::set(runner);
        waitForTask(AddInventoryItemSearch::onSelectItemController(
            m_page.get(), key, InventoryItemSearchModel::createNewSkuEntry(), m_rest->page()));
        // What was typed in the row is passed on to the dialog as the suggested name.
        QCOMPARE(nameGiven, QStringLiteral("Feverin 650"));
        // The new SKU must not land in whichever row now stands in that place, so the single
        // replacement row stays without one.
        if (rowRemoved) {
            QCOMPARE(m_page->rowCount(), 1);
            QVERIFY(!m_page->itemsList().first().hasSku());
            return;
        }
        const InventoryRowData &row = m_page->itemsList().first();
        // Cancelling clears the typed "Feverin 650" as well, and no row is added.
        if (!created) {
            QVERIFY(row.itemName.isEmpty());
            QVERIFY(!row.hasSku());
            QCOMPARE(m_page->rowCount(), 1);
            return;
        }
        // The name confirmed in the dialog replaces the shorter one typed before.
        QCOMPARE(row.itemName, QStringLiteral("Feverin 650 Tablet"));
        QCOMPARE(row.skuID, QStringLiteral("SKU-NEW"));
        QCOMPARE(row.pack, QStringLiteral("1x15"));
        QCOMPARE(row.selectedItem.medicineName, QStringLiteral("Feverin 650 Tablet"));
        // The row was the last one, so choosing adds an empty row after it: 1 becomes 2.
        QCOMPARE(m_page->rowCount(), 2);
    }

    void theStoresSuppliers()
    {
        // This endpoint answers with a bare array, unlike the search, which wraps its hits in
        // "result".
        const QJsonArray suppliers{
            QJsonObject{{"supplierID", "SUP-1"}, {"entityName", "Apex Pharma"}, {"gst", "27AAACA1111A1Z5"}},
            QJsonObject{{"supplierID", "SUP-2"}, {"entityName", "Medline"}, {"gst", "29AAACM2222B1Z1"}}};
        server().setReply("/get_suppliers/", {200, QJsonDocument(suppliers).toJson()});
        waitForTask(AddInventoryItemSearch::getAvailableSuppliersList(m_page.get(), m_rest->page()));
        QCOMPARE(m_page->availableSuppliersList.size(), 2);
        QCOMPARE(m_page->availableSuppliersList.at(1).entityName, QStringLiteral("Medline"));
        // A failed load keeps what was loaded.
        server().setReply("/get_suppliers/", {500, R"({"error": "down"})"});
        waitForTask(AddInventoryItemSearch::getAvailableSuppliersList(m_page.get(), m_rest->page()));
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        waitForTask(AddInventoryItemSearch::getAvailableSuppliersList(m_page.get(), m_rest->page()));
        // Checked once after both the refused and the unreachable load. If either had cleared the
        // list, the count would no longer be 2.
        QCOMPARE(m_page->availableSuppliersList.size(), 2);
    }

    void supplierSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        // Finds the two GSTINs that begin with 27A; Medline's begins with 29.
        QTest::newRow("GSTIN beginning, any case") << "27a" << QStringList{"Apex Pharma", "Arogya Traders"};
        // 2222 does occur inside Medline's GSTIN, so a search anywhere in the number would wrongly
        // find it.
        QTest::newRow("GSTIN must begin with it") << "2222" << QStringList();
        QTest::newRow("name anywhere, any case") << "PHARM" << QStringList{"Apex Pharma", "Pharmaplus"};
        // Twelve suppliers match. The first ten in list order are returned, and Dist 10 and Dist
        // 11 are left out.
        QTest::newRow("at most ten") << "dist" << QStringList{"Dist 0", "Dist 1", "Dist 2", "Dist 3", "Dist 4",
                                                             "Dist 5", "Dist 6", "Dist 7", "Dist 8", "Dist 9"};
        QTest::newRow("nothing") << "zzz" << QStringList();
    }
    void supplierSearch()
    {
        QFETCH(QString, query);
        const auto supplier = [](const QString &name, const QString &gst) {
            return InventorySupplierSearchModel::setSupplierSearchDataToModel(
                QJsonObject{{"supplierID", "ID-" + name}, {"entityName", name}, {"gst", gst}});
        };
        QList<InventorySupplierSearchModel> all{supplier("Apex Pharma", "27AAACA1111A1Z5"),
                                                supplier("Medline", "29AAACM2222B1Z1"),
                                                supplier("Arogya Traders", "27ABCDE3333C1Z2"),
                                                supplier("Pharmaplus", "33AAAAP4444D1Z3")};
        // Two more than the limit of ten, so the cut can be seen.
        for (int i = 0; i < 12; ++i)
            all.append(supplier(QStringLiteral("Dist %1").arg(i), QStringLiteral("07XYZ%1").arg(i)));
        QStringList names;
        for (const InventorySupplierSearchModel &found : AddInventoryItemSearch::searchSuppliers(all, query))
            names.append(found.entityName);
        // Compares the order as well as the names.
        QTEST(names, "found");
    }

    void choosingASupplier()
    {
        InventoryRowData row;
        // gst and city are filled so that their absence from the row's selectedSupplier can be
        // checked below.
        const auto supplier = InventorySupplierSearchModel::setSupplierSearchDataToModel(
            QJsonObject{{"supplierID", "SUP-1"}, {"entityName", "Apex Pharma"}, {"gst", "27AB"}, {"city", "Pune"}});
        AddInventoryItemSearch::onSelectSupplier(supplier, row);
        QCOMPARE(row.selectedSupplier.supplierID, QStringLiteral("SUP-1"));
        QCOMPARE(row.selectedSupplier.entityName, QStringLiteral("Apex Pharma"));
        QVERIFY(row.selectedSupplier.gst.isEmpty() && row.selectedSupplier.city.isEmpty());
        // The name is stored twice, in selectedSupplier and in the row's own supplier field, and
        // the two must agree.
        QCOMPARE(row.supplier, QStringLiteral("Apex Pharma"));
    }

    // A draft saved twice: the second save sends the first's ID in every record.
    void savingTheDraft()
    {
        // The last row is empty, as on the page, and its missing SKU must not show up in
        // skuIDsList.
        m_page->setItemsList({rowWithSku("SKU-1"), rowWithSku("SKU-2"), InventoryRowData()});
        AddInventoryProvider provider(m_page.get());
        server().setReply(kSaveDraft, {200, R"({"draftID": "DR-1"})"});
        QVERIFY(waitForTask(AddInventoryDrafts::saveInventoryDraft(m_page.get(), &provider, m_rest->page())));
        QCOMPARE(m_page->currentInventoryDraftID, QStringLiteral("DR-1"));
        QVERIFY(m_page->isDraftSaved);
        QVERIFY(provider.isDraftSaved());
        QCOMPARE(flashText(window()), QStringLiteral("Draft Saved Successfully"));
        QCOMPARE(bodyOf(kSaveDraft).value("skuIDsList"), QJsonValue(QJsonArray{"SKU-1", "SKU-2"}));
        // On the first save the key is present with an empty string. A missing key would read as
        // undefined and would not equal "".
        QCOMPARE(bodyOf(kSaveDraft).value("inventoryData").toArray().first().toObject().value("draftID"), QJsonValue(""));
        // The model now holds DR-1 from the first reply, so this save has to refer to that draft.
        QVERIFY(waitForTask(AddInventoryDrafts::saveInventoryDraft(m_page.get(), &provider, m_rest->page())));
        // bodyOf gives the latest request, so these are the records of the second save.
        for (const QJsonValue &record : bodyOf(kSaveDraft).value("inventoryData").toArray())
            QCOMPARE(record.toObject().value("draftID"), QJsonValue("DR-1"));
    }

    // Only a reply naming the draft puts the page in the saved-draft state.
    void anUnsavedDraftStaysEditable_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Status 200 alone does not count as saved.
        QTest::newRow("no draft ID") << true << 200 << QByteArray(R"({"message": "ok"})");
        QTest::newRow("an empty draft ID") << true << 200 << QByteArray(R"({"draftID": ""})");
        QTest::newRow("refused") << true << 500 << QByteArray(R"({"error": "down"})");
        QTest::newRow("not JSON") << true << 200 << QByteArray("saved");
        QTest::newRow("unreachable") << false << 0 << QByteArray();
    }
    void anUnsavedDraftStaysEditable()
    {
        QFETCH(bool, reachable);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        if (reachable)
            server().setReply(kSaveDraft, {status, body});
        else
            ApiConstants::setBaseUrl(unreachableBaseUrl());
        m_page->setItemsList({rowWithSku("SKU-1"), InventoryRowData()});
        // An earlier ID is set so that a failed save can be seen to leave it alone. Losing it
        // would make the next save go out without the draft it belongs to.
        m_page->currentInventoryDraftID = QStringLiteral("DR-OLD");
        AddInventoryProvider provider(m_page.get());
        QVERIFY(!waitForTask(AddInventoryDrafts::saveInventoryDraft(m_page.get(), &provider, m_rest->page())));
        QVERIFY(!m_page->isDraftSaved);
        QVERIFY(!provider.isDraftSaved());
        QCOMPARE(m_page->currentInventoryDraftID, QStringLiteral("DR-OLD"));
        QCOMPARE(m_page->rowCount(), 2);
        // The message is the same for all these causes, whether the server refused, answered
        // without an ID or could not be reached.
        QCOMPARE(flashText(window()), QStringLiteral("Draft not saved. The rows are kept; try again."));
    }

    // The stored draft comes back as it was entered, its status from its expiry.
    void loadingTheDraft()
    {
        // The first record has every date and price, while the second leaves several keys out and
        // has an empty "tablets", so the reading must cope with both.
        const QJsonArray stored{
            QJsonObject{{"skuID", "SKU-1"}, {"skuName", "Parsanvo 500"}, {"expDate", "2027-03-25"},
                        {"purchaseDate", "2026-12-01"}, {"mfgDate", "2026-01-01"}, {"quantity", "4"},
                        {"tablets", "3"}, {"mrp", "100"}, {"effectivePurchasePrice", "60"},
                        {"inventoryStatus", "2"}, {"regBD", "10"}, {"draftID", "DR-5"}},
            QJsonObject{{"skuID", "SKU-2"}, {"skuName", "Medol"}, {"expDate", "2026-10-25"}, {"quantity", "2"},
                        {"tablets", ""}, {"mrp", "50"}, {"inventoryStatus", "1"}}};
        // Two drafts come back, and the first one is loaded. The second has no rows, so picking it
        // would give neither DR-5 nor three rows.
        const QJsonObject reply{{"drafts", QJsonArray{QJsonObject{{"draftID", "DR-5"}, {"inventoryData", stored}},
                                                      QJsonObject{{"draftID", "DR-6"}, {"inventoryData", QJsonArray()}}}}};
        server().setReply(kDrafts, {200, QJsonDocument(reply).toJson()});
        // Both flags are set beforehand, so the checks below show that loading really resets them.
        m_page->isDraftSaved = true;
        m_page->negativeInventoryPopupDismissed = true;
        waitForTask(AddInventoryDrafts::setDraftDataToView(m_page.get(), m_rest->page()));
        // Two stored records and the empty row added after them.
        QCOMPARE(m_page->rowCount(), 3);
        QVERIFY(!m_page->itemsList().last().hasSku());
        QCOMPARE(m_page->currentInventoryDraftID, QStringLiteral("DR-5"));
        QVERIFY(!m_page->isDraftSaved);
        QVERIFY(!m_page->negativeInventoryPopupDismissed);
        QVERIFY(!m_page->isExcelUploaded);
        const InventoryRowData &first = m_page->itemsList().at(0);
        // The stored 2027-03-25 is shown as month and two-digit year, without its day.
        QCOMPARE(first.expiry, QStringLiteral("03/27"));
        QCOMPARE(first.purchaseDate, QStringLiteral("01-Dec-26"));
        // The status comes from the expiry, not from what was stored.
        QCOMPARE(first.status, QStringLiteral("Sellable"));
        // An MRP of 100 with a regBD of 10 gives 90 rupees.
        QCOMPARE(first.regBulkPrice, Money::fromRupees(90));
        QCOMPARE(m_page->itemsList().at(1).status, QStringLiteral("Expired"));
        // An expired batch offers no other status to choose.
        QCOMPARE(m_page->itemsList().at(1).statusOptions, QStringList{"Expired"});
        // 4 packs from the first record and 2 from the second.
        QCOMPARE(m_page->totalQuantityBulk, qint64(6));
        // 3 loose from the first record; the empty "tablets" of the second counts as 0.
        QCOMPARE(m_page->totalQuantityLoose, qint64(3));
    }

    // No draft, or none to be had: one empty row and totals of 0, also after typing.
    void noDraftGivesOneEmptyRow_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // An empty string means that no failure message is expected. The case then looks for a log
        // line instead, since having no draft is not an error.
        QTest::addColumn<QString>("shown");
        QTest::newRow("no drafts") << true << 200 << QByteArray(R"({"drafts": []})") << "";
        // The draft has an ID but no inventoryData, and is treated like no draft at all.
        QTest::newRow("a draft without rows") << true << 200 << QByteArray(R"({"drafts": [{"draftID": "D"}]})") << "";
        // The list holds the number 1 where a record should be, and this counts as a failed load.
        QTest::newRow("a row that is no record") << true << 200
                                                 << QByteArray(R"({"drafts": [{"draftID": "D", "inventoryData": [1]}]})")
                                                 << "Failed to load draft inventory data.";
        QTest::newRow("refused") << true << 500 << QByteArray(R"({"error": "down"})")
                                 << "Failed to load draft inventory data.";
        QTest::newRow("not JSON") << true << 200 << QByteArray("drafts") << "Failed to load draft inventory data.";
        QTest::newRow("unreachable") << false << 0 << QByteArray() << "Failed to load draft inventory data.";
    }
    void noDraftGivesOneEmptyRow()
    {
        QFETCH(bool, reachable);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        if (reachable)
            server().setReply(kDrafts, {status, body});
        else
            ApiConstants::setBaseUrl(unreachableBaseUrl());
        m_page->setItemsList({rowWithSku("SKU-1"), InventoryRowData()});
        // Brings the total to 4 first, so the 0 expected after the load proves that the totals
        // were worked out again.
        AddInventoryControllers::calculateTotalInventory(*m_page);
        waitForTask(AddInventoryDrafts::setDraftDataToView(m_page.get(), m_rest->page()));
        // The filled row from before is gone, even when the server could not be reached.
        QCOMPARE(m_page->rowCount(), 1);
        QVERIFY(!m_page->itemsList().first().hasSku());
        QCOMPARE(m_page->totalQuantityBulk, qint64(0));
        if (!shown.isEmpty())
            QCOMPARE(flashText(window()), shown);
        else
            QVERIFY(logContains(QStringLiteral("No valid inventory drafts found.")));
    }

    void rowsOfAFileImport()
    {
        // The records are passed in directly, with no request involved. The source name
        // "excelUpload" goes with the isExcelUploaded flag and also appears in the log.
        AddInventoryDrafts::setBackendDataToView(
            *m_page, QJsonArray{QJsonObject{{"skuName", "Parsanvo"}, {"quantity", "2"}}}, QStringLiteral("excelUpload"));
        QVERIFY(m_page->isExcelUploaded);
        QCOMPARE(m_page->rowCount(), 2);
        // No expiry in the file: it stays empty for the grid's check to ask for.
        QVERIFY(m_page->itemsList().first().expiry.isEmpty());
        // A row without an expiry is not taken for expired.
        QCOMPARE(m_page->itemsList().first().status, QStringLiteral("Sellable"));
        QCOMPARE(m_page->totalQuantityBulk, qint64(2));
        QVERIFY(logContains(QStringLiteral("setting backend data to view called from source: excelUpload")));
    }
};

// Supplies main(). The .moc file has to be included after the class because a Q_OBJECT class in a
// .cpp file needs its generated code in the same unit.
QTEST_MAIN(TestAddInventoryServices)
#include "test_add_inventory_services.moc"

// The item search of a bill row: which texts search and how, stale replies
// dropped, suggestions read from a reply, and a scanned barcode filling the
// row against the stand-in.
#include "core/network/api_constants.h"
#include "core/session/store_settings.h"
#include "core/state/search_request_counter.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/sales_services.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/sales_tabs.h"
#include "support/seed_files.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <map>
#include <memory>

namespace {

// Answers every search with one suggestion named after the text and the
// request's own number; searches for a held text wait for release().
class SearchServer : public QAbstractHttpServer {
public:
    // Port 0 lets the system pick a free port, and listen() returns the one chosen, which
    // baseUrl() then puts in the address.
    SearchServer() { m_port = listen(QHostAddress::LocalHost, 0); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    // Must be called before the request comes in, because handleRequest() looks at m_held only on
    // arrival.
    void hold(const QString &text) { m_held.insert(text); }
    // Turns true only once the request has reached the server and been parked, so a test can wait
    // on it to fix the order of two searches.
    bool isWaiting(const QString &text) const { return m_waiting.count(text) > 0; }
    void release(const QString &text)
    {
        // The hold is lifted before the parked request is looked up, so a later search for the
        // same text is answered at once, even if none was waiting yet.
        m_held.remove(text);
        auto it = m_waiting.find(text);
        if (it == m_waiting.end())
            return;
        // The answer goes out through the parked responder, so the entry may be erased only
        // afterwards, as erasing destroys that responder.
        answer(*it->second.first, it->second.second);
        m_waiting.erase(it);
    }
    // Replies to give instead of the default one, by text.
    QHash<QString, QJsonObject> replies;
    // Both lists grow once per request, held ones included, so the same index in paths and bodies
    // means the same request.
    QStringList paths;
    QList<QJsonObject> bodies;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        // Drops the leading slash, so "/searchProductForSales/" is recorded as
        // "searchProductForSales/".
        paths.append(request.url().path().mid(1));
        const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
        bodies.append(body);
        QHttpServerResponder responder = makeResponder(request, socket);
        const QString text = body.value("search_data").toString();
        if (m_held.contains(text)) {
            // The responder is moved to the heap to outlive this call, and the body is kept so the
            // late answer can still echo its own request number. There is one place per text: a
            // second request for the same held text would replace the first.
            m_waiting[text] = {std::make_unique<QHttpServerResponder>(std::move(responder)), body};
            // True tells the server that the request is taken care of, although nothing has been
            // written yet.
            return true;
        }
        answer(responder, body);
        return true;
    }
    // The base class demands this override; handleRequest() returns true on both of its paths, so
    // no request is left over for it.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    // Looks the reply up by search text. A missing entry and an empty object look the same here,
    // and both give the default, which echoes the request number. A reply set by a test is sent
    // exactly as given, so it has to carry a matching requestID itself if the search is to accept
    // it.
    void answer(QHttpServerResponder &responder, const QJsonObject &body)
    {
        const QString text = body.value("search_data").toString();
        QJsonObject reply = replies.value(text);
        if (reply.isEmpty())
            reply = QJsonObject{{"result", QJsonArray{QJsonObject{{"medicine_name", "Found " + text}, {"skuID", "SKU-" + text}}}},
                                {"requestID", body.value("requestID")}};
        responder.write(QJsonDocument(reply).toJson(QJsonDocument::Compact), "application/json",
                        QHttpServerResponder::StatusCode::Ok);
    }
    quint16 m_port = 0;
    QSet<QString> m_held;
    // A std::map, because the unique_ptr makes the values movable but not copyable.
    std::map<QString, std::pair<std::unique_ptr<QHttpServerResponder>, QJsonObject>> m_waiting;
};

// Makes a marker suggestion. Put in the list before a search, it tells a list that was left alone
// from one that was emptied or refilled.
SalesItemSearchModel named(const QString &name)
{
    SalesItemSearchModel item;
    item.medicineName = name;
    return item;
}

QStringList namesOf(const QList<SalesItemSearchModel> &list)
{
    QStringList names;
    for (const SalesItemSearchModel &item : list)
        names.append(item.medicineName);
    return names;
}

// Sellable packs of each SKU in the store.
QHash<QString, qint64> seedPacks(const QString &storeID)
{
    // Adds up the batches of one SKU, so batches of 3 and 4 packs give 7. A SKU whose only batches
    // are in other stores or are "Dummy001" gets no key at all, which differs from a key with the
    // value 0; seedBarcode() relies on that difference.
    QHash<QString, qint64> packs;
    for (const QJsonValue &value : seedFile("inventory_batches.json")) {
        const QJsonObject batch = value.toObject();
        if (batch.value("storeID").toString() == storeID && batch.value("batchID").toString() != "Dummy001")
            packs[batch.value("skuID").toString()] += batch.value("sellableInventory").toInteger();
    }
    return packs;
}

// A SKU's barcode: the first one with stock in the store, or without any.
QPair<QString, QString> seedBarcode(const QString &storeID, bool withStock)
{
    const QHash<QString, qint64> packs = seedPacks(storeID);
    for (const QJsonValue &value : seedFile("skus.json")) {
        const QJsonObject sku = value.toObject();
        const QString id = sku.value("skuID").toString();
        // With stock means at least 2 packs, so selling one still leaves some. Without stock means
        // no batch counted for the store at all. A SKU with a total of 0 or 1 therefore fits
        // neither case and is passed over.
        if (withStock ? packs.value(id) >= 2 : !packs.contains(id))
            return {id, sku.value("barcode").toString()};
    }
    // No SKU fits: the pair is empty, and the tests check the barcode before they use it.
    return {};
}

} // namespace

// Every test starts from a new fixture and one open bill tab. The search tests call the
// controller's coroutine directly and then inspect the tab's suggestion list and rows. Those about
// request numbers and list handling use SearchServer, while the barcode sales run against the
// backend process with its seed data.
class TestItemSearch : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::shared_ptr<SalesTabModel> m_tab;

    std::shared_ptr<SalesGridData> row(int i) const { return m_tab->itemsList.at(i); }
    QString flash() const
    {
        // There may be no bar on the window, which counts as no message, so flash().isEmpty()
        // holds when nothing was shown.
        FlashBar *bar = FlashBar::current(m_fixture->window());
        return bar ? bar->text() : QString();
    }
    // Searches from the first row under a fresh request number and blocks until the coroutine
    // ends. The wait runs an event loop, which is what lets a SearchServer in this same thread
    // receive the request and answer it.
    void search(const QString &text, QWidget *page)
    {
        QCoro::waitFor(CommonSalesController::onSearchItem(row(0), text, SearchRequestCounter::next(), m_tab, page));
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_tab = openOneBillTab();
        // This setting is shared by the whole process, so it is set here and again in cleanup();
        // otherwise a test that allows negative stock would affect the next one.
        StoreSettings::allowNegativeInventory = false;
    }
    // Undoes init() in reverse: the tab is let go and the session's sales state reset while the
    // fixture still exists, and the fixture goes last.
    void cleanup()
    {
        m_tab.reset();
        SalesModel::session().resetSalesViewModel();
        StoreSettings::allowNegativeInventory = false;
        m_fixture.reset();
    }

    // An empty path means that no request may go out. Length alone does not decide: "/paracetamol"
    // has 12 characters and still sends nothing, while "/salt para" with 10 goes to the salt
    // search and "/salt ab" with 8 does not.
    void whichTextsSearchAndHow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::newRow("two letters") << "Pa" << "";
        QTest::newRow("three letters") << "Par" << "searchProductForSales/";
        QTest::newRow("/salt and three letters (8 characters)") << "/salt ab" << "";
        QTest::newRow("/salt, a blank and four letters") << "/salt para" << "searchProductsBySaltComposition/";
        QTest::newRow("/salt with nothing after") << "/salt" << "";
        QTest::newRow("another text beginning /") << "/paracetamol" << "";
    }
    void whichTextsSearchAndHow()
    {
        QFETCH(QString, text);
        QFETCH(QString, path);
        SearchServer server;
        // Has to come before the search, so that the request goes to the local server.
        ApiConstants::setBaseUrl(server.baseUrl());
        m_tab->itemsSearchList = {named("left by the screen")};
        search(text, m_fixture->pushPage());
        if (path.isEmpty()) {
            QVERIFY(server.paths.isEmpty());
            // Nothing answered: the list stays as the caller left it.
            QCOMPARE(namesOf(m_tab->itemsSearchList), QStringList{"left by the screen"});
            return;
        }
        // Comparing the whole list also proves that exactly one request was sent.
        QCOMPARE(server.paths, QStringList{path});
        // The whole text goes out, prefix included, with the request number as text.
        QCOMPARE(server.bodies.first().value("search_data").toString(), text);
        // search() drew the latest number and nothing has drawn one since, so current() is still
        // that search's number. toString() gives an empty text for a JSON number, so this fails
        // unless the number was sent as text.
        QCOMPARE(server.bodies.first().value("requestID").toString(), QString::number(SearchRequestCounter::current()));
        QCOMPARE(server.bodies.first().value("resultCount").toString(), QStringLiteral("10"));
        QCOMPARE(namesOf(m_tab->itemsSearchList), QStringList{"Found " + text});
    }

    void requestBodiesKeepTheServicesKeyOrder()
    {
        // Compared as raw text, because parsing into a QJsonObject would lose the key order. The
        // two services differ: the product search puts search_data last, the salt search puts it
        // first. The quote in the text must come out escaped.
        QCOMPARE(SalesServices::productSearchBody(QStringLiteral("Pa\"ra"), 12),
                 QStringLiteral("{\"resultCount\":\"10\",\"requestID\":\"12\",\"search_data\":\"Pa\\\"ra\"}"));
        QCOMPARE(SalesServices::saltSearchBody(QStringLiteral("/salt para"), 3),
                 QStringLiteral("{\"search_data\":\"/salt para\",\"resultCount\":\"10\",\"requestID\":\"3\"}"));
    }

    void onlyTheLatestSearchFillsTheList()
    {
        SearchServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.hold("para");
        QWidget *page = m_fixture->pushPage();
        // Started without waiting, and the task is kept so that it can be finished after the
        // second search.
        auto first = CommonSalesController::onSearchItem(row(0), "para", SearchRequestCounter::next(), m_tab, page);
        // The first request must have arrived before the second starts; only then is it certain
        // which one is answered late.
        QTRY_VERIFY(server.isWaiting("para"));
        // Takes the next number, so "para" now holds an older one. "parac" is not held and is
        // answered straight away.
        search("parac", page);
        QCOMPARE(namesOf(m_tab->itemsSearchList), QStringList{"Found parac"});
        // The first answer arrives last and is dropped.
        server.release("para");
        // Waits until the first search has dealt with its late reply; without this the check below
        // could run too early and pass for nothing.
        QCoro::waitFor(std::move(first));
        QCOMPARE(namesOf(m_tab->itemsSearchList), QStringList{"Found parac"});
    }

    void aSearchElsewhereMakesAPendingOneStale()
    {
        SearchServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.hold("amox");
        m_tab->itemsSearchList = {named("left by the screen")};
        // The search stays pending under its own number while its reply is held.
        auto pending = CommonSalesController::onSearchItem(row(0), "amox", SearchRequestCounter::next(), m_tab,
                                                           m_fixture->pushPage());
        QTRY_VERIFY(server.isWaiting("amox"));
        // Still the pending search's number, as nothing has drawn another since. The next one
        // drawn makes it stale although no second request is sent, so even a reply that echoes the
        // right number is dropped.
        const qint64 before = SearchRequestCounter::current();
        // Another screen's product search takes the next number.
        QCOMPARE(SearchRequestCounter::next(), before + 1);
        server.release("amox");
        QCoro::waitFor(std::move(pending));
        QCOMPARE(namesOf(m_tab->itemsSearchList), QStringList{"left by the screen"});
    }

    // Both replies hold a usable record named "X", so if either were accepted the marker in the
    // list would be gone.
    void repliesWithoutTheRequestNumberAreDropped_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("no requestID") << QJsonObject{{"result", QJsonArray{QJsonObject{{"medicine_name", "X"}}}}};
        QTest::newRow("another number") << QJsonObject{{"result", QJsonArray{QJsonObject{{"medicine_name", "X"}}}},
                                                       {"requestID", "0"}};
    }
    void repliesWithoutTheRequestNumberAreDropped()
    {
        QFETCH(QJsonObject, reply);
        SearchServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        // Sent as it stands, without the echoed request number that the default reply would carry.
        server.replies.insert("ibup", reply);
        m_tab->itemsSearchList = {named("left by the screen")};
        search("ibup", m_fixture->pushPage());
        QCOMPARE(namesOf(m_tab->itemsSearchList), QStringList{"left by the screen"});
    }

    // The failure must end inside the search: the wait returns normally, the marker stays in the
    // list, and the error is found only in the log.
    void aFailedSearchIsLoggedAndChangesNothing()
    {
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        m_tab->itemsSearchList = {named("left by the screen")};
        search("cetir", m_fixture->pushPage());
        QCOMPARE(namesOf(m_tab->itemsSearchList), QStringList{"left by the screen"});
        // Matches up to " is " and leaves out the error text that follows, while the search text
        // and request number tie the entry to this search.
        QVERIFY(logContains(QStringLiteral(" error while searching text cetir with request id ")
                            + QString::number(SearchRequestCounter::current()) + QStringLiteral(" is ")));
        QVERIFY(logContains(QStringLiteral(" searching text cetir with request id ")));
    }

    void aBarcodeReplyWithNoItemsIsAnEmptyAnswer()
    {
        SearchServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        m_tab->itemsSearchList = {named("left by the screen")};
        // The reply must be ready before the search draws its number, so the number is worked out
        // ahead: search() calls next() once, which gives current() + 1. Drawing another number in
        // between would make the reply stale.
        const qint64 id = SearchRequestCounter::current() + 1;
        server.replies.insert("8901234000017", QJsonObject{{"result", QJsonArray{}}, {"requestID", QString::number(id)},
                                                           {"searchType", "barcode_search"}});
        search("8901234000017", m_fixture->pushPage());
        // Empty rather than still holding the marker, which shows that the reply was accepted and
        // not dropped. With no item in it, no row is filled or added.
        QVERIFY(m_tab->itemsSearchList.isEmpty());
        QCOMPARE(m_tab->itemsList.size(), 1);
        QVERIFY(row(0)->skuID.isEmpty());
    }

    void suggestionsAreReadFromTheRecords_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<bool>("sellLoose");
        QTest::addColumn<QStringList>("type");
        QTest::addColumn<qint64>("packs");
        QTest::addColumn<qint64>("loose");
        const QJsonObject base{{"medicine_name", "Parsanvo 500"}, {"skuID", "SKU-1"}};
        // Works on a copy of the base record, so what one row adds does not show up in the next.
        auto with = [&base](std::initializer_list<std::pair<QString, QJsonValue>> extra) {
            QJsonObject r = base;
            for (const auto &[k, v] : extra)
                r.insert(k, v);
            return r;
        };
        QTest::newRow("bare record") << base << false << QStringList{} << qint64(0) << qint64(0);
        QTest::newRow("sellLoose true, a type list") << with({{"sellLoose", true}, {"type", QJsonArray{"Schedule H", "OTC"}}})
                                                     << true << QStringList{"Schedule H", "OTC"} << qint64(0) << qint64(0);
        // The flag is read whatever its letter case, and a single type given as text becomes a
        // list of one.
        QTest::newRow("sellLoose \"TRUE\", a single type") << with({{"sellLoose", "TRUE"}, {"type", "Narcotic"}}) << true
                                                           << QStringList{"Narcotic"} << qint64(0) << qint64(0);
        QTest::newRow("sellLoose \"1\"") << with({{"sellLoose", "1"}}) << true << QStringList{} << qint64(0) << qint64(0);
        QTest::newRow("sellLoose 2") << with({{"sellLoose", 2}}) << true << QStringList{} << qint64(0) << qint64(0);
        // Not every text counts as true: "TRUE" and "1" do, "yes" does not.
        QTest::newRow("sellLoose \"yes\"") << with({{"sellLoose", "yes"}}) << false << QStringList{} << qint64(0) << qint64(0);
        // Stock is read from a number or from digits in a text: 12 and "7" give 12 and 7.
        QTest::newRow("stock numbers") << with({{"total_quantity", 12}, {"total_tablets", "7"}}) << false << QStringList{}
                                       << qint64(12) << qint64(7);
        // Text that is no number and null both fall back to 0, the same as a missing key.
        QTest::newRow("stock not numbers") << with({{"total_quantity", "many"}, {"total_tablets", QJsonValue::Null}})
                                           << false << QStringList{} << qint64(0) << qint64(0);
    }
    void suggestionsAreReadFromTheRecords()
    {
        QFETCH(QJsonObject, record);
        QFETCH(bool, sellLoose);
        QFETCH(QStringList, type);
        QFETCH(qint64, packs);
        QFETCH(qint64, loose);
        // Hands the record straight to the step that fills the list, so neither the network nor a
        // request number plays a part.
        CommonSalesController::setSearchResultsToList(*m_tab, QJsonArray{record});
        QCOMPARE(m_tab->itemsSearchList.size(), 1);
        const SalesItemSearchModel &item = m_tab->itemsSearchList.first();
        QCOMPARE(item.medicineName, QStringLiteral("Parsanvo 500"));
        QCOMPARE(item.skuID, QStringLiteral("SKU-1"));
        QCOMPARE(item.sellLoose, sellLoose);
        QCOMPARE(item.type, type);
        QCOMPARE(item.totalQuantity, packs);
        QCOMPARE(item.totalTablets, loose);
        QVERIFY(!item.isSaltSearch);
    }

    void everyKeyOfARecordIsRead()
    {
        // The numbers given for hsn and gst are expected back as text, "30049099" and "5", and the
        // key manufacturedBy fills the field manufacturer.
        const QJsonObject record{{"medicine_name", "Parsanvo 500"}, {"skuID", "SKU-1"},      {"pack", "10 Tablets"},
                                 {"subscriptionGroup", "G1"},       {"hsn", 30049099},       {"category", "Medicine"},
                                 {"company", "Sarvik"},             {"schedule", "H"},       {"packagingType", "Strip"},
                                 {"gst", 5},                        {"skuImage", "img"},     {"rackNo", "R2"},
                                 {"boxNo", "B3"},                   {"manufacturedBy", "Mk"}, {"subCategory", "Allopathy"}};
        const SalesItemSearchModel item = SalesItemSearchModel::fromJson(record);
        // Must list the fields in the same order as the expected values below, since the two lists
        // are compared position by position.
        const QStringList got{item.pack, item.subscriptionGroup, item.hsn, item.category, item.company, item.schedule,
                              item.packagingType, item.gst, item.skuImage, item.rackNo, item.boxNo, item.manufacturer,
                              item.subCategory};
        QCOMPARE(got, (QStringList{"10 Tablets", "G1", "30049099", "Medicine", "Sarvik", "H", "Strip", "5", "img", "R2",
                                   "B3", "Mk", "Allopathy"}));
        // A copy has a type list of its own.
        SalesItemSearchModel source = item;
        source.type = {"OTC"};
        SalesItemSearchModel copy = source.clone();
        // Appending to the copy must leave the source with its single type.
        copy.type.append("Narcotic");
        QCOMPARE(source.type, QStringList{"OTC"});
        QCOMPARE(copy.medicineName, source.medicineName);
    }

    void saltSummariesBecomeSaltSuggestions()
    {
        // Three entries go in and two come out: the plain text is skipped, while an object without
        // any name is kept with an empty one. The salt's name takes the place of the medicine
        // name, and skuID stays empty because a salt is not one SKU.
        CommonSalesController::setSearchResultsToList(
            *m_tab, QJsonArray{QJsonObject{{"salt_composition", "Paracetamol"}, {"total_quantity", 40}, {"total_tablets", 3}},
                               QJsonObject{{"total_quantity", 1}}, QJsonValue("not a record")});
        QCOMPARE(m_tab->itemsSearchList.size(), 2);
        const SalesItemSearchModel &salt = m_tab->itemsSearchList.first();
        QCOMPARE(salt.medicineName, QStringLiteral("Paracetamol"));
        QVERIFY(salt.skuID.isEmpty());
        QVERIFY(salt.isSaltSearch);
        QCOMPARE(salt.totalQuantity, 40);
        QCOMPARE(salt.totalTablets, 3);
        QVERIFY(m_tab->itemsSearchList.at(1).medicineName.isEmpty());
    }

    void aScannedBarcodeFillsTheRowAndAddsOne()
    {
        BackendProcess backend;
        QVERIFY2(backend.start(), backend.output().constData());
        QVERIFY(useStandInSession(backend));
        // Asks for a SKU with at least 2 packs in the same store the session uses, so one pack can
        // be sold without a stock warning.
        const auto [skuID, barcode] = seedBarcode(kDemoStore, true);
        QVERIFY(!barcode.isEmpty());
        // Two rows, with the search made from the second, show that the row passed in is filled
        // and not simply the first.
        m_tab->itemsList = {std::make_shared<SalesGridData>(), std::make_shared<SalesGridData>()};
        // No row 7 exists, so finding 1 here afterwards proves that the scan set the index to the
        // filled row.
        SalesModel::session().sideViewRowIndex = 7;
        QWidget *page = m_fixture->pushPage();
        // Called directly because search() works on row 0.
        QCoro::waitFor(CommonSalesController::onSearchItem(row(1), barcode, SearchRequestCounter::next(), m_tab, page));
        QVERIFY(logContains(QStringLiteral("SALES      |  Barcode search detected - triggering automatic processing")));
        QVERIFY(m_tab->itemsSearchList.isEmpty());
        QCOMPARE(row(1)->skuID, skuID);
        QCOMPARE(row(1)->quantityBulk, QStringLiteral("1"));
        QCOMPARE(row(1)->quantityLoose, QStringLiteral("0"));
        // The pack may come from any of the row's batches, so their quantities, kept as text, are
        // added up and must make exactly the 1 pack sold.
        qint64 packs = 0;
        for (const auto &batch : row(1)->multipleBatches)
            packs += batch->quantityBulk.toLongLong();
        QCOMPARE(packs, 1);
        QVERIFY(row(1)->rowAmount.toDouble() > 0 || m_tab->totalAmount.toDouble() > 0);
        // The two rows have become three, and the new last one is blank, ready for the next item.
        QCOMPARE(m_tab->itemsList.size(), 3);
        QVERIFY(row(2)->skuID.isEmpty());
        QVERIFY(!m_tab->showCashMngmt);
        QCOMPARE(SalesModel::session().sideViewRowIndex, 1);
        QVERIFY(flash().isEmpty());
    }

    void anUnknownBarcodeIsAnOrdinarySearch()
    {
        BackendProcess backend;
        QVERIFY2(backend.start(), backend.output().constData());
        QVERIFY(useStandInSession(backend));
        m_tab->itemsSearchList = {named("left by the screen")};
        search("8900000000001", m_fixture->pushPage());
        // The marker is gone, so the reply was accepted with nothing in it; the bill keeps its
        // single empty row.
        QVERIFY(m_tab->itemsSearchList.isEmpty());
        QCOMPARE(m_tab->itemsList.size(), 1);
        QVERIFY(row(0)->skuID.isEmpty());
    }

    // The rows column is the bill's length afterwards: it stays at 1 when the sale is stopped, and
    // becomes 2 when it goes on and a blank row is added.
    void aBarcodeWithoutStock_data()
    {
        QTest::addColumn<bool>("negativeAllowed");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("rows");
        QTest::newRow("negative stock not allowed") << false << "Insufficient inventory for this item" << 1;
        QTest::newRow("negative stock allowed") << true << "Insufficient inventory, proceeding with negative inventory" << 2;
    }
    void aBarcodeWithoutStock()
    {
        QFETCH(bool, negativeAllowed);
        QFETCH(QString, warning);
        QFETCH(int, rows);
        BackendProcess backend;
        QVERIFY2(backend.start(), backend.output().constData());
        QVERIFY(useStandInSession(backend, kDemoSecondStore));
        // Must name the same store as the session above, since a SKU without batches here may well
        // have stock in another store.
        const auto [skuID, barcode] = seedBarcode(kDemoSecondStore, false);
        QVERIFY(!barcode.isEmpty());
        // Set after init() has put it to false and before the search that depends on it; cleanup()
        // puts it back.
        StoreSettings::allowNegativeInventory = negativeAllowed;
        search(barcode, m_fixture->pushPage());
        QCOMPARE(flash(), warning);
        // The item stays in the row with 1 pack and no batch to sell from.
        QCOMPARE(row(0)->skuID, skuID);
        QCOMPARE(row(0)->quantityBulk, QStringLiteral("1"));
        QVERIFY(row(0)->sellableBatches.isEmpty());
        // The row itself looks the same in both cases, so the added row is what tells a sale that
        // went on from one that was stopped.
        QCOMPARE(m_tab->itemsList.size(), rows);
    }
};

// Supplies main() with an application object, which the widgets need, and runs each private slot
// as a test, once per row where a _data slot exists. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestItemSearch)
#include "test_item_search.moc"

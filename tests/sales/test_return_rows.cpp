// Return rows: what a customer bought of an item and may still bring back.
#include "core/network/api_constants.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/seed_files.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {

// A sold line as the past sales reply holds it. Quantity and tablets are JSON values so that a
// case can pass numbers, text or null.
QJsonObject line(const QString &batchNo, const QJsonValue &quantity, const QJsonValue &tablets,
                 const QString &skuID = QStringLiteral("SKU-1"))
{
    QJsonObject entry{{"skuID", skuID},  {"batchNo", batchNo}, {"expDate", "Mar-28"}, {"unitPrice", 45.5},
                      {"mrp", 50},       {"quantity", quantity}, {"discount", 9},     {"inventoryID", "INV-" + batchNo},
                      {"aux", false}};
    // Only an undefined value leaves the key out. QJsonValue() is null, not undefined, so it is
    // stored as a null.
    if (!tablets.isUndefined())
        entry.insert("tablets", tablets);
    return entry;
}

// A returned line; its packs stand under quantityReturned, where a sold line has quantity.
QJsonObject returnLine(const QString &batchNo, const QJsonValue &packs, const QJsonValue &tablets,
                       const QString &skuID = QStringLiteral("SKU-1"))
{
    QJsonObject entry{{"batchNo", batchNo}, {"quantityReturned", packs}, {"tablets", tablets}};
    // A null string leaves the SKU out, as QString() does in the case without SKU; an empty but
    // non-null string would still be written.
    if (!skuID.isNull())
        entry.insert("skuID", skuID);
    return entry;
}

// Wraps lines as one bill; sales and returns share this shape, so the same helper serves both.
QJsonObject bill(const QJsonArray &lines)
{
    return QJsonObject{{"medicineArray", lines}};
}

// batch -> (returnable packs, returnable loose units), in offer order.
using Offers = QList<std::tuple<QString, qint64, qint64>>;

// Turns each tallied batch into an offer and lists what remains. The "5" is a GST rate that these
// cases do not look at.
Offers offersOf(const ReturnTally &tally)
{
    Offers out;
    for (const QString &batchNo : tally.keys()) {
        const ReturnMedicineModel offer = MainSalesControllers::addPastSalesToReturnDetails(batchNo, "5", tally);
        // A batch is left out only when neither packs nor loose units remain. One with 0 packs and
        // 5 loose units stays in the list.
        if (offer.returnableBulk < 1 && offer.returnableLoose < 1)
            continue;
        out.append({batchNo, offer.returnableBulk, offer.returnableLoose});
    }
    return out;
}

} // namespace

// Needed for the expected offers to be a column of the data table.
Q_DECLARE_METATYPE(Offers)

class TestReturnRows : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Made anew for each test, while the backend process is started once for the whole class.
    std::unique_ptr<AppFixture> m_fixture;

    // A return row of the current bill tab for the item.
    std::shared_ptr<SalesGridData> returnRowOf(const QString &skuID, const QString &name)
    {
        // The session holds the tab and the tab holds the row, so the row outlives this function
        // even without the returned pointer. Emptying the session and dropping that pointer is how
        // a test removes the row.
        auto tab = std::make_shared<SalesTabModel>();
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().tabs().replaceAll({SalesTab{tab, nullptr}});
        SalesModel::session().currentSalesTabIndex = 0;
        auto row = tab->itemsList.first();
        row->isReturnRow = true;
        row->skuID = skuID;
        row->selectedItem.skuID = skuID;
        row->selectedItem.medicineName = name;
        // The rate a past offer should carry; sold lines built in this file have no GST of their
        // own.
        row->gst = QStringLiteral("12");
        return row;
    }

private Q_SLOTS:
    // Runs once before the first test. If the backend does not start, its output becomes the
    // failure message and the tests are not run.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup()
    {
        // The tabs live in a session that outlasts the test, so they are cleared while the fixture
        // is still there.
        SalesModel::session().resetSalesViewModel();
        m_fixture.reset();
    }

    void tally_data()
    {
        QTest::addColumn<QJsonArray>("sales");
        QTest::addColumn<QJsonArray>("returns");
        QTest::addColumn<Offers>("offers");
        // B1 was sold as 2 + 1 = 3 packs and 4 loose units. The returned -1 counts as one pack
        // whatever its sign, which leaves 2 and 4. B2 is sold once and returned once, so it
        // disappears.
        QTest::newRow("bought twice, one pack back; one batch all back")
            << QJsonArray{bill({line("B1", 2, 0)}), bill({line("B1", 1, 4), line("B2", 1, 0)})}
            << QJsonArray{bill({returnLine("B1", -1, 0)}), bill({returnLine("B2", 1, 0)})}
            << Offers{{"B1", 2, 4}};
        // Packs and loose units are tallied separately: 3 - 3 = 0 packs, while the 5 loose units
        // are untouched by the returned packs.
        QTest::newRow("packs all back, loose units not")
            << QJsonArray{bill({line("B1", 3, 5)})} << QJsonArray{bill({returnLine("B1", 3, 0)})} << Offers{{"B1", 0, 5}};
        QTest::newRow("a return of two batches lowers both")
            << QJsonArray{bill({line("B1", 2, 0), line("B2", 1, 0)})}
            << QJsonArray{bill({returnLine("B1", 1, 0), returnLine("B2", 1, 0)})} << Offers{{"B1", 1, 0}};
        // The batch number is the same, so only the SKU keeps this return from lowering B1.
        QTest::newRow("a returned line of another item counts not")
            << QJsonArray{bill({line("B1", 2, 0)})} << QJsonArray{bill({returnLine("B1", 2, 0, "SKU-2")})}
            << Offers{{"B1", 2, 0}};
        // A return without SKU is matched by batch number alone: 2 - 1 = 1.
        QTest::newRow("a returned line without SKU counts")
            << QJsonArray{bill({line("B1", 2, 0)})} << QJsonArray{bill({returnLine("B1", 1, 0, QString())})}
            << Offers{{"B1", 1, 0}};
        QTest::newRow("a sold line of another item is no offer")
            << QJsonArray{bill({line("B1", 2, 0), line("X9", 4, 0, "SKU-2")})} << QJsonArray{} << Offers{{"B1", 2, 0}};
        QTest::newRow("stored 2.0 counts as 2")
            << QJsonArray{bill({line("B1", 2.0, 0.0)})} << QJsonArray{bill({returnLine("B1", 1.0, 0.0)})}
            << Offers{{"B1", 1, 0}};
        // The text "2.0" is not a whole number and gives 0, and null tablets give 0 as well, so B1
        // drops out. The texts "3" and "1" are read as numbers.
        QTest::newRow("text that is not a whole number counts as 0")
            << QJsonArray{bill({line("B1", "2.0", QJsonValue()), line("B2", "3", "1")})} << QJsonArray{}
            << Offers{{"B2", 3, 1}};
        // B9 is met first and stays first although B1 sorts before it; its packs add up over both
        // bills, 1 + 1 = 2.
        QTest::newRow("first-seen order")
            << QJsonArray{bill({line("B9", 1, 0)}), bill({line("B1", 1, 0), line("B9", 1, 0)})} << QJsonArray{}
            << Offers{{"B9", 2, 0}, {"B1", 1, 0}};
        // 1 - 4 stops at 0, and the surplus of 3 packs is not taken from the 2 loose units.
        QTest::newRow("more returned than sold is never below 0")
            << QJsonArray{bill({line("B1", 1, 2)})} << QJsonArray{bill({returnLine("B1", 4, 0)})} << Offers{{"B1", 0, 2}};
    }
    void tally()
    {
        QFETCH(QJsonArray, sales);
        QFETCH(QJsonArray, returns);
        QFETCH(Offers, offers);
        // The SKU is fixed here, so lines of SKU-2 in the table stand for another item.
        QCOMPARE(offersOf(MainSalesControllers::tallyPastSales(sales, returns, QStringLiteral("SKU-1"))), offers);
    }

    // Checks which sold value lands in which field of the offer: unitPrice becomes the sell rate,
    // and numbers become plain text such as "45.5".
    void offerCarriesTheSoldValues()
    {
        QJsonObject sold = line("B1", 2, 0);
        sold.insert("aux", true);
        // Without a list of returns nothing is subtracted, so the tally can be built from sales
        // alone.
        const ReturnTally tally = MainSalesControllers::tallyPastSales(QJsonArray{bill({sold})}, std::nullopt, "SKU-1");
        const ReturnMedicineModel offer = MainSalesControllers::addPastSalesToReturnDetails("B1", "18", tally);
        const SalesMultipleBatchGridData &past = *offer.pastBatch;
        QCOMPARE(past.batchNo, QStringLiteral("B1"));
        QCOMPARE(past.expiry, QStringLiteral("Mar-28"));
        QCOMPARE(past.sellRate, QStringLiteral("45.5"));
        QCOMPARE(past.mrp, QStringLiteral("50"));
        QCOMPARE(past.discount, QStringLiteral("9"));
        // The GST comes from the argument, as the sold line has none.
        QCOMPARE(past.gst, QStringLiteral("18"));
        QCOMPARE(past.batchInventory.inventoryID, QStringLiteral("INV-B1"));
        QCOMPARE(past.batchInventory.batchNo, QStringLiteral("B1"));
        QVERIFY(past.batchInventory.isAuxSale);
        // The quantities to return start at 0 rather than at the returnable amount, so nothing is
        // returned until somebody types a number.
        QCOMPARE(offer.returnBulkController, QStringLiteral("0"));
        QCOMPARE(offer.returnLooseController, QStringLiteral("0"));
    }

    // The seeded customer bought one SKU in two batches and returned one pack of each.
    void demoCustomerIsOfferedWhatRemains()
    {
        QVERIFY(useStandInSession(m_backend));
        const QJsonArray sales = seedFile(QStringLiteral("sales.json"));
        // The expected customer and item are read from the seed file, so the test follows it when
        // names or numbers there change; the quantities checked below do not.
        const QJsonObject first = sales.at(0).toObject();
        const QString userID = first.value("userDetails").toObject().value("userID").toString();
        const QJsonObject b1 = first.value("medicineArray").toArray().first().toObject();
        const QString skuID = b1.value("skuID").toString();

        auto row = returnRowOf(skuID, b1.value("medicineName").toString());
        // The result tells whether anything is left to return; the offers themselves are written
        // into the row.
        const bool found = QCoro::waitFor(MainSalesControllers::onSelectingReturnRowItem(row, userID, m_fixture->pushPage()));
        QVERIFY(found);
        QVERIFY(!row->isManualReturn);
        // Two batches were bought, but only one still has something left, so there is a single
        // offer.
        QCOMPARE(row->returnMedicines.size(), 1);
        const ReturnMedicineModel &offer = row->returnMedicines.first();
        QCOMPARE(offer.pastBatch->batchNo, b1.value("batchNo").toString());
        QCOMPARE(offer.returnableBulk, 2);
        QCOMPARE(offer.returnableLoose, 4);
        QCOMPARE(offer.pastBatch->gst, QStringLiteral("12"));
        QVERIFY(logContains(QStringLiteral("SALES      |  fetching past sales")));
    }

    void pickOfAReturnRowAsksForPastSales()
    {
        QVERIFY(useStandInSession(m_backend));
        const QJsonObject first = seedFile(QStringLiteral("sales.json")).at(0).toObject();
        const QString userID = first.value("userDetails").toObject().value("userID").toString();
        const QJsonObject b1 = first.value("medicineArray").toArray().first().toObject();
        // The row starts without an item: picking one has to fill it and then ask for the
        // customer's past sales.
        auto row = returnRowOf(QString(), QString());
        SalesItemSearchModel item;
        item.skuID = b1.value("skuID").toString();
        item.medicineName = b1.value("medicineName").toString();
        item.pack = b1.value("pack").toString();
        const SalesItemSelection picked = QCoro::waitFor(
            CommonSalesController::onSelectItemController(row, item, m_fixture->pushPage(), false, false, userID));
        // The answer is an optional with three states: bought before, not bought before, and not
        // asked.
        QCOMPARE(picked.boughtBefore, std::optional<bool>(true));
        QCOMPARE(row->returnMedicines.size(), 1);
        QCOMPARE(row->returnMedicines.first().returnableBulk, 2);

        // Loading a draft asks nothing.
        auto draftRow = returnRowOf(QString(), QString());
        const SalesItemSelection draft = QCoro::waitFor(
            CommonSalesController::onSelectItemController(draftRow, item, m_fixture->pushPage(), true, true, userID));
        // Tests that the optional is empty, meaning not asked. A stored false would fail here,
        // because the optional would then hold a value.
        QVERIFY(!draft.boughtBefore);
        QVERIFY(draftRow->returnMedicines.isEmpty());
    }

    void customerWithoutPurchasesGetsAManualReturn()
    {
        QVERIFY(useStandInSession(m_backend));
        const QJsonObject first = seedFile(QStringLiteral("sales.json")).at(0).toObject();
        // An item another customer did buy, so the empty result comes from the customer and not
        // from an unknown SKU.
        const QString skuID = first.value("medicineArray").toArray().first().toObject().value("skuID").toString();
        auto row = returnRowOf(skuID, QStringLiteral("Parsanvo"));
        // The second demo customer of the store bought nothing.
        const bool found =
            QCoro::waitFor(MainSalesControllers::onSelectingReturnRowItem(row, QStringLiteral("CUS-0003"), m_fixture->pushPage()));
        // Finding nothing is a normal outcome: the call gives false and marks the row so that the
        // batch can be entered by hand.
        QVERIFY(!found);
        QVERIFY(row->isManualReturn);
        QVERIFY(row->returnMedicines.isEmpty());
        QVERIFY(logContains(QStringLiteral("SALES      |  no return details found for the item Parsanvo,") + skuID
                            + QStringLiteral(" so allowing manual return")));
    }

    // Sales are found, yet 2 sold less 2 returned leaves nothing. The outcome is the same manual
    // return as for no purchases, but the log line differs and tells the two cases apart.
    void everythingAlreadyReturnedGivesAManualReturn()
    {
        ScriptedServer server;
        server.setReply("/getSalesDetailsFromUserID/", {200, R"([{"medicineArray":[{"skuID":"SKU-1","batchNo":"B1","quantity":2,"tablets":0}]}])"});
        server.setReply("/getReturnSalesDetails/", {200, R"([{"medicineArray":[{"skuID":"SKU-1","batchNo":"B1","quantityReturned":2,"tablets":0}]}])"});
        // Requests go to the address set here, so it must be set before the row is handled.
        ApiConstants::setBaseUrl(server.baseUrl());
        auto row = returnRowOf(QStringLiteral("SKU-1"), QStringLiteral("Item"));
        QVERIFY(!QCoro::waitFor(MainSalesControllers::onSelectingReturnRowItem(row, "CUS-1", m_fixture->pushPage())));
        QVERIFY(row->isManualReturn);
        QVERIFY(logContains(
            QStringLiteral("SALES      |  return details found but all returned items are already returned Item,SKU-1")));
        // The form of both requests.
        QCOMPARE(server.requests().size(), 2);
        for (const RecordedRequest &sent : server.requests()) {
            // The bodies are form encoded, not JSON, so they are parsed as a URL query.
            const QUrlQuery form(QString::fromUtf8(sent.body));
            QCOMPARE(form.queryItemValue("userID"), QStringLiteral("CUS-1"));
            QCOMPARE(form.queryItemValue("skuID"), QStringLiteral("SKU-1"));
        }
    }

    // If the returns cannot be read, the tally goes on as though there were none, so the full 2
    // packs and 3 loose units are offered, not a manual return.
    void failedReturnsRequestOffersAllThatWasSold()
    {
        ScriptedServer server;
        server.setReply("/getSalesDetailsFromUserID/", {200, R"([{"medicineArray":[{"skuID":"SKU-1","batchNo":"B1","quantity":2,"tablets":3}]}])"});
        server.setReply("/getReturnSalesDetails/", {500, R"({"error":"down"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        auto row = returnRowOf(QStringLiteral("SKU-1"), QStringLiteral("Item"));
        QVERIFY(QCoro::waitFor(MainSalesControllers::onSelectingReturnRowItem(row, "CUS-1", m_fixture->pushPage())));
        QCOMPARE(row->returnMedicines.size(), 1);
        QCOMPARE(row->returnMedicines.first().returnableBulk, 2);
        QCOMPARE(row->returnMedicines.first().returnableLoose, 3);
    }

    // Without usable past sales there is nothing to tally, whether the server refuses, sends an
    // empty list or sends something that is not JSON.
    void failedPastSalesRequestGivesAManualReturn_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"down"})");
        QTest::newRow("empty list") << 200 << QByteArray("[]");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    }
    void failedPastSalesRequestGivesAManualReturn()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ScriptedServer server;
        // Only the sales request gets a scripted reply, since the returns request must not be
        // sent.
        server.setReply("/getSalesDetailsFromUserID/", {status, body});
        ApiConstants::setBaseUrl(server.baseUrl());
        auto row = returnRowOf(QStringLiteral("SKU-1"), QStringLiteral("Item"));
        QVERIFY(!QCoro::waitFor(MainSalesControllers::onSelectingReturnRowItem(row, "CUS-1", m_fixture->pushPage())));
        QVERIFY(row->isManualReturn);
        // The two requests run one after the other: with no sales to set returns against, the
        // second is skipped.
        QCOMPARE(server.countFor("/getReturnSalesDetails/"), 0);
    }

    // The row may vanish while the request is under way. The reply must then be dropped with a log
    // line and the result false, not written to a row nobody shows.
    void replyForARemovedRowIsDropped()
    {
        ScriptedServer server;
        server.setReply("/getSalesDetailsFromUserID/", {200, "[]"});
        ApiConstants::setBaseUrl(server.baseUrl());
        auto row = returnRowOf(QStringLiteral("SKU-1"), QStringLiteral("Item"));
        // A QCoro task starts running when it is called and stops at its first wait, so the
        // request is under way before the row is removed below.
        auto task = MainSalesControllers::onSelectingReturnRowItem(row, "CUS-1", m_fixture->pushPage());
        SalesModel::session().resetSalesViewModel();
        // The session has let go of the tab, and this gives up the test's own pointer. Both must
        // happen before the wait, since that is when the reply is handled.
        row.reset();
        // A task can be moved but not copied, hence the move into waitFor.
        QVERIFY(!QCoro::waitFor(std::move(task)));
        QVERIFY(logContains(QStringLiteral("past sales dropped: the row was removed")));
    }
};

// Provides main for this test program; the moc code included below belongs to the class above.
QTEST_MAIN(TestReturnRows)
#include "test_return_rows.moc"

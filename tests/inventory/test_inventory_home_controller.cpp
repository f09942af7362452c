// The inventory home's load: four summaries in parallel against scripted replies
// whose order of arrival the test decides, failed and silent requests, a load
// superseded by the next, short and full month replies.
#include "core/network/api_constants.h"
#include "core/state/shared_states.h"
#include "inventory/controllers/inventory_home_controller.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <memory>

using namespace InventoryHome;

namespace {

// Drives the controller over HTTP against a local scripted server and then reads the model it
// filled. init() points the API base URL at a fresh server, so a test scripts its replies first,
// may hold some of them back, and only then calls getData(). The controller comes from
// SharedStates and the model is read in place, so a check sees the state at that moment and has to
// wait for the event loop before it expects a reply. The order of the paths below is also the
// order of the model's four card entries: total, expired, slow moving, current month.
const QString kTotal = QStringLiteral("/getTotalInventoryDetails/");
const QString kExpired = QStringLiteral("/getExpiredInventory/");
const QString kSlow = QStringLiteral("/getSlowMovingInventory/");
const QString kMonths = QStringLiteral("/getInventoryByExpiry/");
const QStringList kPaths{kTotal, kExpired, kSlow, kMonths};

// The SKU is the label by which a test tells whose batch reached a slot. The status has to be
// there as a number: unreadableBatchFailsOnlyItsCard removes it to make a whole card fail.
QJsonObject batch(const QString &skuID, const QString &expiry = QStringLiteral("2026-06-01"))
{
    return QJsonObject{{"skuID", skuID}, {"skuName", skuID + " name"}, {"batchNo", "B-" + skuID},
                       {"inventoryStatus", 1}, {"quantity", 2}, {"tablets", 0}, {"mrp", 100},
                       {"effectivePurchasePrice", 70}, {"expDate", expiry}};
}

// The figure's key differs per request, while the batches are under the same key in all three. One
// batch is enough, since the tests look only at the first SKU of an entry.
QByteArray valueReply(const char *key, double value, const QString &skuID)
{
    return QJsonDocument(QJsonObject{{key, value}, {"inventory_details", QJsonArray{batch(skuID)}}}).toJson();
}

// Months "0".."n-1": month i holds one batch of SKU "M<i>", value i × 100 + 0.5, i SKUs.
QByteArray monthReply(int count)
{
    // The months are an object keyed by number texts, not an array. Each figure follows from the
    // index, so a wrong pick shows: month 3 has value 300.5, 3 SKUs and batch M3, month 5 has
    // 500.5 and M5.
    QJsonObject result;
    for (int i = 0; i < count; ++i)
        result.insert(QString::number(i), QJsonObject{{"month", QStringLiteral("Month %1").arg(i)},
                                                      {"inventoryDetails", QJsonArray{batch(QStringLiteral("M%1").arg(i))}},
                                                      {"total_value", i * 100 + 0.5},
                                                      {"total_skus", i},
                                                      {"total_tablets", 0}});
    return QJsonDocument(QJsonObject{{"result", result}}).toJson();
}

// Gives an empty text for an entry with no rows or a first row without a SKU, so a comparison with
// an expected name fails with a message instead of reading through nothing.
QString firstSku(const InventoryExpiry &entry)
{
    return entry.inventoryList.isEmpty() || !entry.inventoryList.first().sku ? QString()
                                                                              : entry.inventoryList.first().sku->skuID;
}

} // namespace

// Each test function, and each data row of one, gets its own fixture and server from init(), so
// replies, holds and request counts do not carry over.
class TestInventoryHomeController : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;

    // Looked up on each call and not kept, because the fixture is rebuilt between tests and a
    // stored pointer could outlive the controller it came from.
    InventoryHomeController *controller() { return SharedStates::get<InventoryHomeController>(); }
    const InventoryHomeModel &model() { return controller()->inventoryHomeModel; }

    // A full set of good replies. Tests call it first and then replace single paths with
    // setReply(), so the later call wins. With the default nine months each of the places the
    // controller reads is filled.
    void scriptAll(int months = 9)
    {
        m_server->setReply(kTotal, {200, valueReply("inventory_value", 1500.25, "T1")});
        m_server->setReply(kExpired, {200, valueReply("expired_inventory_value", 200, "E1")});
        m_server->setReply(kSlow, {200, valueReply("slow_moving_inventory_value", 30.5, "S1")});
        m_server->setReply(kMonths, {200, monthReply(months)});
    }

    // Runs the event loop until exactly this many requests for the path are held, for at most 5
    // seconds. A test needs it before release(), since getData() returns before its requests have
    // reached the server.
    bool waitHeld(const QString &path, int count)
    {
        return QTest::qWaitFor([&] { return m_server->heldCount(path) == count; }, 5000);
    }

    // Loads and waits for its end; false when it did not end.
    bool load(QWidget *context)
    {
        // The wait counts only a signal that arrives while it runs. A load that ended inside
        // getData() itself would therefore be reported as not ended, after the full 10 seconds.
        QSignalSpy finished(controller(), &InventoryHomeController::loadFinished);
        controller()->getData(context);
        return finished.wait(10000);
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        // Has to come before the first getData() of a test, or the requests would go to the base
        // URL set earlier.
        ApiConstants::setBaseUrl(m_server->baseUrl());
    }
    void cleanup()
    {
        // The server goes before the fixture, the reverse of the order in init().
        m_server.reset();
        m_fixture.reset();
    }

    void nineMonthsGiveEightAndTheSixthIsThisMonth()
    {
        scriptAll();
        QVERIFY(load(m_fixture->pushPage()));
        const InventoryHomeModel &m = model();
        QCOMPARE(m.inventoryExpiryList.size(), 8);
        QStringList months;
        for (const InventoryExpiry &entry : m.inventoryExpiryList)
            months << entry.month;
        // Nine months come in and eight are listed: the one at index 2 is left out, so index 2 of
        // the list is already month 3 with 3 × 100 + 0.5 = 300.5.
        QCOMPARE(months, (QStringList{"Month 0", "Month 1", "Month 3", "Month 4", "Month 5", "Month 6", "Month 7",
                                      "Month 8"}));
        QCOMPARE(m.inventoryExpiryList.at(2).totalValue, "300.5");
        QCOMPARE(m.inventoryExpiryList.at(2).totalSkus, "3");
        QCOMPARE(firstSku(m.inventoryExpiryList.at(2)), "M3");
        // The current month is the reply's index 5, the sixth: 5 × 100 + 0.5 = 500.5. It is taken
        // by its index in the reply, not in the shortened list, where index 5 is month 6.
        QCOMPARE(m.expiringThisMonthValue, 500.5);
        QCOMPARE(m.totalInventoryValue, 1500.25);
        QCOMPARE(m.expiredInventoryValue, 200.0);
        QCOMPARE(m.slowMovingInventoryValue, 30.5);
        QCOMPARE(m.pendingRequests, 0);

        QCOMPARE(m.inventoryData.size(), 4);
        QCOMPARE(firstSku(m.inventoryData.at(0)), "T1");
        QCOMPARE(firstSku(m.inventoryData.at(1)), "E1");
        QCOMPARE(firstSku(m.inventoryData.at(2)), "S1");
        QCOMPARE(firstSku(m.inventoryData.at(3)), "M5");
        QCOMPARE(m.inventoryData.at(0).month, "all");
        // The first card's entry carries "0" although the total is 1500.25: that figure is in the
        // model's own field. Only the current month's entry below repeats its value as text.
        QCOMPARE(m.inventoryData.at(0).totalValue, "0");
        QCOMPARE(m.inventoryData.at(3).month, "Current Month");
        QCOMPARE(m.inventoryData.at(3).totalValue, "500.5");
        QVERIFY(m.summaryItems[3]);
        QCOMPARE(m.summaryItems[3]->inventoryDetails.size(), 1);
        // Each request once, GET, with the session's headers.
        for (const QString &path : kPaths)
            QCOMPARE(m_server->countFor(path), 1);
    }

    // Each row is the order in which the held replies are let go. None is the plain order of
    // kPaths, so a slot filled by arrival instead of by request would show.
    void repliesInAnyOrderFillTheirOwnSlots_data()
    {
        QTest::addColumn<QStringList>("order");
        QTest::newRow("slow moving first") << QStringList{kSlow, kTotal, kMonths, kExpired};
        QTest::newRow("months last") << QStringList{kExpired, kSlow, kTotal, kMonths};
        QTest::newRow("reversed") << QStringList{kMonths, kSlow, kExpired, kTotal};
    }
    void repliesInAnyOrderFillTheirOwnSlots()
    {
        QFETCH(QStringList, order);
        scriptAll();
        // Holding comes before getData(), so no reply can slip through before the test has looked
        // at the count of four.
        for (const QString &path : kPaths)
            m_server->hold(path);
        QSignalSpy finished(controller(), &InventoryHomeController::loadFinished);
        QSignalSpy changed(controller(), &InventoryHomeController::changed);
        controller()->getData(m_fixture->pushPage());
        // All four are counted before any answers.
        QCOMPARE(model().pendingRequests, 4);
        for (const QString &path : kPaths)
            QVERIFY(waitHeld(path, 1));
        for (int i = 0; i < order.size(); ++i) {
            // Taken before the release, so that only a change caused by this arrival satisfies the
            // check below.
            const int before = int(changed.size());
            QVERIFY(m_server->release(order.at(i)));
            // The count falls by one per reply: 3 after the first, 0 after the fourth. Waiting for
            // it also proves that the reply has been handled before the values are read.
            QTRY_COMPARE(model().pendingRequests, 3 - i);
            QVERIFY(changed.size() > before); // each arrival shows
            // The card entries are built together once the last reply is in. Until then the list
            // stays empty, even though single figures are already set.
            if (i < 3)
                QVERIFY(model().inventoryData.isEmpty());
            // True from the step at which the total's reply was released. For "slow moving first"
            // it is at index 1, so the total is 0.0 after step 0 and 1500.25 from step 1 on; the
            // months, at index 2, appear from step 2.
            const bool total = order.indexOf(kTotal) <= i;
            QCOMPARE(model().totalInventoryValue, total ? 1500.25 : 0.0);
            QCOMPARE(model().inventoryExpiryList.size(), order.indexOf(kMonths) <= i ? 8 : 0);
        }
        // Checked without waiting: the signal has to be out by the time the count is seen at 0.
        QCOMPARE(finished.size(), 1);
        const InventoryHomeModel &m = model();
        QCOMPARE(m.inventoryData.size(), 4);
        QCOMPARE(firstSku(m.inventoryData.at(0)), "T1");
        QCOMPARE(firstSku(m.inventoryData.at(1)), "E1");
        QCOMPARE(firstSku(m.inventoryData.at(2)), "S1");
        QCOMPARE(firstSku(m.inventoryData.at(3)), "M5");
    }

    void failedAndSilentRequestsLeaveEmptyEntries()
    {
        scriptAll();
        m_server->setReply(kExpired, {500, R"({"message": "boom"})"});
        m_server->setSilent(kSlow);
        // The silent request ends only by this timeout, which has to stay well below the 10
        // seconds load() waits.
        controller()->requestTimeout = std::chrono::milliseconds(400);
        QVERIFY(load(m_fixture->pushPage()));
        const InventoryHomeModel &m = model();
        QCOMPARE(m.expiredInventoryValue, 0.0);
        QCOMPARE(m.slowMovingInventoryValue, 0.0);
        QCOMPARE(m.totalInventoryValue, 1500.25);
        QCOMPARE(m.inventoryData.size(), 4);
        QCOMPARE(firstSku(m.inventoryData.at(0)), "T1");
        // A failed request keeps its place as an empty entry. If it were skipped, the current
        // month would move from index 3 to index 1.
        QVERIFY(m.inventoryData.at(1).isEmpty());
        QVERIFY(m.inventoryData.at(2).isEmpty());
        QCOMPARE(firstSku(m.inventoryData.at(3)), "M5");
        QVERIFY(logContains("Error fetching expired inventory details: "));
        QVERIFY(logContains("Error fetching slow moving inventory details: "));
        QVERIFY(!logContains("Error fetching total inventory: "));
    }

    void unreadableBatchFailsOnlyItsCard()
    {
        scriptAll();
        // One good batch and one without a status: the good one does not rescue the card, and the
        // reply's figure of 10 comes with no entry either.
        QJsonObject bad = batch("X");
        bad.remove("inventoryStatus");
        m_server->setReply(kTotal, {200, QJsonDocument(QJsonObject{{"inventory_value", 10},
                                                                   {"inventory_details", QJsonArray{batch("T1"), bad}}})
                                             .toJson()});
        m_server->setReply(kSlow, {200, R"({"slow_moving_inventory_value": "12", "inventory_details": []})"});
        QVERIFY(load(m_fixture->pushPage()));
        QVERIFY(model().inventoryData.at(0).isEmpty());
        QVERIFY(!model().summaryItems[0]);
        QVERIFY(logContains("Error fetching total inventory: "));
        // A value that is a text is not a decimal number.
        QCOMPARE(model().slowMovingInventoryValue, 0.0);
        QVERIFY(logContains("Error fetching slow moving inventory details: "));
        QCOMPARE(firstSku(model().inventoryData.at(1)), "E1");
    }

    // Starts a second load while the first still has four requests open, and follows both through
    // to a single loadFinished.
    void supersededLoadNeverReachesTheNewOne()
    {
        scriptAll();
        m_server->setReply(kTotal, {200, valueReply("inventory_value", 111, "OLD")});
        for (const QString &path : kPaths)
            m_server->hold(path);
        QSignalSpy finished(controller(), &InventoryHomeController::loadFinished);
        QWidget *page = m_fixture->pushPage();
        controller()->getData(page);
        // Kept to show that the second getData() takes a new load number, the mark by which a
        // reply is known to belong to an older load.
        const quint64 first = controller()->currentLoad();
        for (const QString &path : kPaths)
            QVERIFY(waitHeld(path, 1));
        controller()->getData(page);
        QVERIFY(controller()->currentLoad() != first);
        QCOMPARE(model().pendingRequests, 4);

        // The old load's four replies arrive after the new load started: they change
        // nothing and count nothing down.
        for (const QString &path : kPaths)
            QVERIFY(m_server->release(path));
        // One held request per path again, this time the new load's, since the old one was
        // released just above.
        for (const QString &path : kPaths)
            QVERIFY(waitHeld(path, 1));
        // That nothing happens cannot be waited for by a condition, so the old replies get a fixed
        // time to arrive before the state is checked.
        QTest::qWait(200);
        QCOMPARE(model().pendingRequests, 4);
        QCOMPARE(model().totalInventoryValue, 0.0);
        QVERIFY(model().inventoryExpiryList.isEmpty());
        QVERIFY(model().inventoryData.isEmpty());
        // The new load's request is already held here, so this test relies on the server picking
        // the reply at release and not on receipt.
        m_server->setReply(kTotal, {200, valueReply("inventory_value", 222, "NEW")});
        for (const QString &path : {kExpired, kSlow, kMonths})
            QVERIFY(m_server->release(path));
        // Three of the new load's four are in. Had the old replies been counted as well, the count
        // would have reached 0 and the signal would have gone out before this point.
        QTRY_COMPARE(model().pendingRequests, 1);
        QVERIFY(model().inventoryData.isEmpty());
        QCOMPARE(finished.size(), 0);
        QVERIFY(m_server->release(kTotal));
        QTRY_COMPARE(finished.size(), 1);
        // The signal carries the number of the load that ended, so a listener can tell it from an
        // older one.
        QCOMPARE(finished.first().first().toULongLong(), controller()->currentLoad());
        QCOMPARE(model().totalInventoryValue, 222.0);
        QCOMPARE(model().inventoryExpiryList.size(), 8);
        QCOMPARE(firstSku(model().inventoryData.at(0)), "NEW");
        // Leaves time for a second loadFinished, which the check of the count would otherwise
        // miss.
        QTest::qWait(100);
        QCOMPARE(finished.size(), 1);
    }

    void shortMonthReplies_data()
    {
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("currentMonth");
        // Two months show nothing, because the list needs index 2 to be there. Five show 0, 1, 3
        // and 4 but have no index 5, so the list stays while the current month is missing. Six is
        // the shortest reply that gives both.
        QTest::newRow("none") << 0 << 0 << false;
        QTest::newRow("two") << 2 << 0 << false;
        QTest::newRow("five") << 5 << 4 << false;
        QTest::newRow("six") << 6 << 5 << true;
    }
    void shortMonthReplies()
    {
        QFETCH(int, months);
        QFETCH(int, shown);
        QFETCH(bool, currentMonth);
        scriptAll(months);
        QVERIFY(load(m_fixture->pushPage()));
        QCOMPARE(model().inventoryExpiryList.size(), shown);
        QCOMPARE(model().expiringThisMonthValue, currentMonth ? 500.5 : 0.0);
        QCOMPARE(model().inventoryData.at(3).isEmpty(), !currentMonth);
        // The error is logged exactly when the sixth month is missing, also for five months, where
        // the list was stored all the same.
        QCOMPARE(logContains("Error fetching inventory by expiry: "), !currentMonth);
        QCOMPARE(firstSku(model().inventoryData.at(0)), "T1");
    }

    void failedMonthRequest()
    {
        scriptAll();
        // With a refused request there is no list at all, unlike the reply of five months, which
        // still leaves four entries.
        m_server->setReply(kMonths, {403, R"({"message": "no"})"});
        QVERIFY(load(m_fixture->pushPage()));
        QVERIFY(model().inventoryExpiryList.isEmpty());
        QVERIFY(model().inventoryData.at(3).isEmpty());
        QCOMPARE(model().expiringThisMonthValue, 0.0);
    }

    void goneScreenStoresNothingButCountsDown()
    {
        scriptAll();
        for (const QString &path : kPaths)
            m_server->hold(path);
        QSignalSpy finished(controller(), &InventoryHomeController::loadFinished);
        // A bare widget instead of a fixture page, because the test deletes it itself while the
        // requests are open.
        auto *page = new QWidget;
        controller()->getData(page);
        for (const QString &path : kPaths)
            QVERIFY(waitHeld(path, 1));
        delete page;
        for (const QString &path : kPaths)
            m_server->release(path);
        // The replies still count down after the screen is gone. Without that the load would never
        // end and its count would stay above zero.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(model().totalInventoryValue, 0.0);
        QVERIFY(model().inventoryExpiryList.isEmpty());
        // The size is checked first, since all_of is also true for an empty list.
        QCOMPARE(model().inventoryData.size(), 4);
        QVERIFY(std::all_of(model().inventoryData.begin(), model().inventoryData.end(),
                            [](const InventoryExpiry &e) { return e.isEmpty(); }));

        // Without a screen nothing is asked at all.
        m_server->clearRequests();
        controller()->getData(nullptr);
        QCOMPARE(model().pendingRequests, 0);
        QTest::qWait(100);
        for (const QString &path : kPaths)
            QCOMPARE(m_server->countFor(path), 0);
    }

    void newLoadClearsTheLastOne()
    {
        scriptAll();
        QVERIFY(load(m_fixture->pushPage()));
        QCOMPARE(model().inventoryData.size(), 4);
        m_server->setReply(kTotal, {500, "{}"});
        // Keeps the second load open, so the cleared model can be seen before the entries are
        // built again.
        m_server->hold(kExpired);
        controller()->getData(m_fixture->pushPage());
        QVERIFY(model().inventoryData.isEmpty());
        QVERIFY(model().inventoryExpiryList.isEmpty());
        QCOMPARE(model().totalInventoryValue, 0.0);
        QVERIFY(waitHeld(kExpired, 1));
        // Total, slow moving and months have ended and only expired is open. The total stays 0.0:
        // its failed request does not bring back the 1500.25 of the first load.
        QTRY_COMPARE(model().pendingRequests, 1);
        QCOMPARE(model().totalInventoryValue, 0.0);
        QVERIFY(m_server->release(kExpired));
        QTRY_COMPARE(model().inventoryData.size(), 4);
        QVERIFY(model().inventoryData.at(0).isEmpty());
    }
};

// A main with a full application object, which the widgets used as pages need. The moc include has
// to follow because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestInventoryHomeController)
#include "test_inventory_home_controller.moc"

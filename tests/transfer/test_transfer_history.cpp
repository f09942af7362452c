// The transfer history's state: the day's request text, loading and failing, a late reply
// for a day no longer shown, the day and page changes, and a past transfer loaded
// read-only into the grid (rows per SKU, summed quantities, the batch cell, the store).
#include "core/network/api_constants.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "transfer/controllers/transfer_inventory_provider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

using namespace Transfer;

namespace {

const QString kHistory = QStringLiteral("/getInventoryTransferHistory");

// One line of a transfer: quantity is the packs, tablet the loose units. The expected totals
// further down follow price, not the mrp of 80.
QJsonObject line(const QString &sku, const QString &batch, const QJsonValue &quantity, const QJsonValue &tablet,
                 const QString &pack = QStringLiteral("10's"), double price = 50)
{
    QJsonObject l{{"inventoryID", "INV-" + batch}, {"skuID", sku},          {"productName", "Item " + sku},
                  {"pack", pack},                  {"batchNo", batch},      {"expiry", "2027-06-30"},
                  {"mrp", 80},                     {"effectivePrice", price}, {"isAux", false}};
    // Only an undefined value leaves the key out. A default QJsonValue is null, so it goes in as a
    // JSON null.
    if (!quantity.isUndefined())
        l.insert("quantity", quantity);
    if (!tablet.isUndefined())
        l.insert("tablet", tablet);
    return l;
}

// A whole history entry that HistoryEntry::fromJson accepts. A test that needs an unreadable one
// removes a key from it.
QJsonObject entryJson(const QString &number, const QJsonArray &lines = {})
{
    return {{"inventoryTransferNo", number},
            {"storeData", QJsonObject{{"storeID", "STR-2"}, {"storeName", "Main Store"}, {"branch", "Andheri"},
                                      {"street", "Link Road"}, {"city", "Mumbai"}, {"pin", "400053"}}},
            {"inventoryList", lines},
            {"itemsCount", lines.size()},
            {"userName", "Asha"},
            {"isTransferIn", false},
            {"timestamp", "2026-12-01T09:30:00"}};
}

// Only for JSON that fromJson can read, because the result is dereferenced directly.
HistoryEntry entryOf(const QJsonObject &json) { return *HistoryEntry::fromJson(json); }

QByteArray replyOf(const QList<QJsonObject> &entries)
{
    QJsonArray list;
    for (const QJsonObject &e : entries)
        list.append(e);
    return QJsonDocument(QJsonObject{{"history", list}}).toJson(QJsonDocument::Compact);
}

} // namespace

// Each test, and each data row of a test, runs between its own init and cleanup, so no provider
// state, scripted reply or recorded request carries over. The provider is built directly instead
// of being taken from SharedStates.
class TestTransferHistory : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<TransferInventoryProvider> m_provider;

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        // The port can differ from one server to the next, so the address is set again for every
        // row, before a request goes out.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_provider = std::make_unique<TransferInventoryProvider>();
    }
    void cleanup()
    {
        m_provider.reset();
        m_fixture.reset();
        m_server.reset();
    }

    void dayText_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");
        // The rows differ in time of day too, which must not show in the text. Year 999 needs a
        // leading zero to keep four digits.
        QTest::newRow("padded month and day") << QDateTime(QDate(2026, 3, 5), QTime(23, 59)) << "2026-03-05";
        QTest::newRow("two-digit month and day") << QDateTime(QDate(2026, 12, 31), QTime(0, 0)) << "2026-12-31";
        QTest::newRow("early year") << QDateTime(QDate(999, 1, 9), QTime(12, 0)) << "0999-01-09";
    }
    void dayText()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, text);
        QCOMPARE(TransferInventoryProvider::historyDayText(date), text);
        // The request carries it as its one "date" value.
        m_server->setReply(kHistory, {200, replyOf({})});
        m_provider->historyDate = date;
        waitForTask(m_provider->fetchHistory(m_fixture->pushPage()));
        QCOMPARE(QUrlQuery(m_server->requests().last().query).queryItemValue("date"), text);
    }

    void fetchLoadsTheDayAndKeepsThePage()
    {
        m_server->setReply(kHistory, {200, replyOf({entryJson("ITR-1"), entryJson("ITR-2")})});
        m_provider->historyPage = 3;
        m_provider->historyEntries = {entryOf(entryJson("OLD"))};
        QList<bool> loading;
        QList<qsizetype> counts;
        // Records the state at each notification, because once the task has ended only the final
        // state can be read.
        connect(m_provider.get(), &ChangeNotifier::changed, this, [&] {
            loading << m_provider->isHistoryLoading;
            counts << m_provider->historyEntries.size();
        });
        waitForTask(m_provider->fetchHistory(m_fixture->pushPage()));
        // The old list goes at once, the loading flag shows, then the day's list.
        QCOMPARE(loading, (QList<bool>{true, false}));
        QCOMPARE(counts, (QList<qsizetype>{0, 2}));
        QCOMPARE(m_provider->historyEntries.at(1).inventoryTransferNo, "ITR-2");
        // Page 3 stays, though two entries fill only page 1: a fetch does not touch the page.
        QCOMPARE(m_provider->historyPage, 3);
    }

    void failuresLeaveAnEmptyList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logged");
        // A failed status logs the reply's body after the message, while a 200 whose history is no
        // list has a message of its own. For the reply that is not JSON, the row gives only the
        // start of the text.
        QTest::newRow("500") << 500 << QByteArray("down for repair")
                             << "Error fetching transfer history: Failed to load history: down for repair";
        QTest::newRow("no list") << 200 << QByteArray(R"({"history": 5})")
                                 << "Error fetching transfer history: the reply holds no history list";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "Error fetching transfer history: Failed to load";
    }
    void failuresLeaveAnEmptyList()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);
        m_provider->historyEntries = {entryOf(entryJson("OLD"))};
        m_server->setReply(kHistory, {status, body});
        waitForTask(m_provider->fetchHistory(m_fixture->pushPage()));
        QVERIFY(m_provider->historyEntries.isEmpty());
        QVERIFY(!m_provider->isHistoryLoading);
        QVERIFY2(logContains(logged), qPrintable(logged));
    }

    void anUnreadableEntryIsSkippedTheOthersShow()
    {
        QJsonObject noTime = entryJson("ITR-2");
        // An entry without a timestamp is unreadable, while the reply as a whole stays valid.
        noTime.remove("timestamp");
        m_server->setReply(kHistory, {200, replyOf({entryJson("ITR-1"), noTime, entryJson("ITR-3")})});
        waitForTask(m_provider->fetchHistory(m_fixture->pushPage()));
        QCOMPARE(m_provider->historyEntries.size(), 2);
        QCOMPARE(m_provider->historyEntries.at(1).inventoryTransferNo, "ITR-3");
        // The log counts from 0: ITR-2 is the second entry, so it is entry 1.
        QVERIFY(logContains("Skipped history entry 1"));
    }

    void aLateReplyForAnotherDayIsDropped()
    {
        // Holding the path lets both requests wait at once, so the test picks which reply comes
        // first.
        m_server->hold(kHistory);
        QWidget *page = m_fixture->pushPage();
        m_server->setReply(kHistory, {200, replyOf({entryJson("DAY-1")})});
        m_provider->changeDate(QDateTime(QDate(2026, 11, 1), QTime(0, 0)), page);
        // The first request must have arrived before the second is sent, because release and
        // releaseNewest tell the two days apart only by arrival order.
        QTRY_COMPARE(m_server->heldCount(kHistory), 1);
        m_provider->changeDate(QDateTime(QDate(2026, 11, 2), QTime(0, 0)), page);
        QTRY_COMPARE(m_server->heldCount(kHistory), 2);
        // The second day answers first, then the first day's reply comes late.
        m_server->setReply(kHistory, {200, replyOf({entryJson("DAY-2")})});
        QVERIFY(m_server->releaseNewest(kHistory));
        QTRY_VERIFY(!m_provider->isHistoryLoading);
        m_server->setReply(kHistory, {200, replyOf({entryJson("DAY-1")})});
        QVERIFY(m_server->release(kHistory));
        // A dropped reply changes nothing that could be waited for, so a fixed pause gives it time
        // to come in.
        QTest::qWait(200);
        QCOMPARE(m_provider->historyEntries.size(), 1);
        QCOMPARE(m_provider->historyEntries.first().inventoryTransferNo, "DAY-2");
        QVERIFY(!m_provider->isHistoryLoading);
    }

    void changeDateResetsTheListButKeepsViewMode()
    {
        m_server->setReply(kHistory, {200, replyOf({entryJson("ITR-9")})});
        const HistoryEntry shown = entryOf(entryJson("ITR-1", {line("S1", "B1", 2, 0)}));
        m_provider->historyEntries = {shown};
        // Sets view mode, a selected entry and one grid row. With page 2 set next, the checks
        // below can tell what changeDate resets from what it keeps.
        m_provider->loadHistoryIntoGrid(shown);
        m_provider->onPageChanged(2);
        QSignalSpy changed(m_provider.get(), &ChangeNotifier::changed);
        const QDateTime day(QDate(2026, 10, 4), QTime(8, 0));
        m_provider->changeDate(day, m_fixture->pushPage());
        // At least one, not exactly one, since the fetch that changeDate starts notifies as well.
        QVERIFY(changed.size() >= 1);
        QCOMPARE(m_provider->historyDate, day);
        QCOMPARE(m_provider->historyPage, 1);
        QVERIFY(!m_provider->selectedHistoryEntry);
        QVERIFY(m_provider->isViewMode);
        QCOMPARE(m_provider->orderItems.size(), 1);
        QTRY_COMPARE(m_server->countFor(kHistory), 1);
        QCOMPARE(QUrlQuery(m_server->requests().last().query).queryItemValue("date"), "2026-10-04");
        QTRY_COMPARE(m_provider->historyEntries.size(), 1);
    }

    void pageRange_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("shownPage");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // A page holds six entries and the range excludes its end: seven entries give 0 to 6 on
        // page 1, and 6 to 7, a single entry, on page 2.
        QTest::newRow("seven, page 1") << 7 << 1 << 1 << 0 << 6;
        QTest::newRow("seven, page 2") << 7 << 2 << 2 << 6 << 7;
        // Three entries do not reach page 2, so the range is empty (6 to 6), but the page number
        // is kept.
        QTest::newRow("three, still on page 2") << 3 << 2 << 2 << 6 << 6;
        // With no entries, page 4 is shown as page 1, while historyPage itself still holds 4.
        QTest::newRow("empty shows page 1") << 0 << 4 << 1 << 0 << 0;
    }
    void pageRange()
    {
        QFETCH(int, count);
        QFETCH(int, page);
        QFETCH(int, shownPage);
        QFETCH(int, start);
        QFETCH(int, end);
        for (int i = 0; i < count; ++i)
            m_provider->historyEntries.append(entryOf(entryJson(QString::number(i))));
        QSignalSpy changed(m_provider.get(), &ChangeNotifier::changed);
        m_provider->onPageChanged(page);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(m_provider->historyPage, page);
        QCOMPARE(m_provider->shownHistoryPage(), shownPage);
        const auto range = m_provider->historyPageRange();
        QCOMPARE(range.first, qsizetype(start));
        QCOMPARE(range.second, qsizetype(end));
    }

    void loadIntoGrid_data()
    {
        QTest::addColumn<QJsonArray>("lines");
        QTest::addColumn<QStringList>("rows"); // "sku|name|pack|bulk|loose|batch|expanded|batches"
        QTest::addColumn<QString>("total");
        // Rows follow the first line of each SKU, so B2, the third line, joins S1 ahead of S2. S1
        // sums to 2 + 4 packs and 3 loose; having two batches, it gets an empty batch cell and is
        // expanded. The total is 2.3 × 50 + 1 × 50 + 4 × 50 = 115 + 50 + 200 = 365.
        QTest::newRow("two lines of one SKU, one of another")
            << QJsonArray{line("S1", "B1", 2, 3), line("S2", "C1", 1, 0), line("S1", "B2", 4, QJsonValue())}
            << QStringList{"S1|Item S1|10's|6|3||1|B1:2:3;B2:4:0", "S2|Item S2|10's|1|0|C1|0|C1:1:0"}
            << "365.00";
        // With 10 to a pack, 5 loose units are half a pack: 2.5 × 50 = 125. A single batch fills
        // the batch cell and leaves the row collapsed.
        QTest::newRow("packs and loose of one batch")
            << QJsonArray{line("S1", "B1", 2, 5)} << QStringList{"S1|Item S1|10's|2|5|B1|0|B1:2:5"} << "125.00";
        // Both quantities arrive as JSON null; the row and its batch are still made, with 0 packs
        // and 0 loose.
        QTest::newRow("absent quantities count 0")
            << QJsonArray{line("S1", "B1", QJsonValue(), QJsonValue())} << QStringList{"S1|Item S1|10's|0|0|B1|0|B1:0:0"}
            << "0.00";
        // Text is turned into numbers before summing: 3 + 2 = 5 packs and 1 loose, and 3.1 × 50 +
        // 2 × 50 = 255.
        QTest::newRow("quantities sent as text") << QJsonArray{line("S1", "B1", "3", "1"), line("S1", "B2", "2", "0")}
                                                 << QStringList{"S1|Item S1|10's|5|1||1|B1:3:1;B2:2:0"} << "255.00";
    }
    void loadIntoGrid()
    {
        QFETCH(QJsonArray, lines);
        QFETCH(QStringList, rows);
        QFETCH(QString, total);
        // Leaves an old row, a second row and a selection behind, so the load has something to
        // replace.
        m_provider->orderItems.first().product.skuID = "OLD";
        m_provider->addItem();
        m_provider->selectItem(1);
        const HistoryEntry entry = entryOf(entryJson("ITR-7", lines));
        // Created after the set-up, so it counts the load's own notification alone: one, however
        // many lines there are.
        QSignalSpy changed(m_provider.get(), &ChangeNotifier::changed);
        m_provider->loadHistoryIntoGrid(entry);
        QCOMPARE(changed.size(), 1);
        QVERIFY(m_provider->isViewMode);
        QCOMPARE(m_provider->selectedHistoryEntry->inventoryTransferNo, "ITR-7");
        QCOMPARE(m_provider->selectedStore->storeID, "STR-2");
        QCOMPARE(m_provider->storeSearchText, "Main Store");
        // The address is made of street, city and pin; the branch, Andheri, is left out.
        QCOMPARE(m_provider->storeAddress, "Link Road, Mumbai, 400053");
        // The panel's old row is gone with it.
        QVERIFY(!m_provider->selectedItemIndex);
        QStringList got;
        for (const TransferOrderItem &row : std::as_const(m_provider->orderItems)) {
            QStringList batches;
            for (const SelectedBatch &s : row.selectedBatches)
                batches << QStringLiteral("%1:%2:%3").arg(s.batch.batchNo).arg(s.quantityBulk).arg(s.quantityLoose);
            got << QStringList{row.product.skuID, row.itemName, row.product.pack, row.bulkQuantity,
                               row.looseQuantity, row.batch, row.isExpanded ? "1" : "0", batches.join(';')}
                       .join('|');
        }
        // No empty row to type into: only the loaded rows.
        QCOMPARE(got, rows);
        QCOMPARE(m_provider->grandTotal.toText(2), total);
    }

    void submitDoesNothingForALoadedTransfer()
    {
        bool asked = false;
        // This confirmation would agree, so an order that is not sent cannot be put down to a
        // refusal.
        m_provider->setConfirmation([&asked](QWidget *) -> QCoro::Task<bool> {
            asked = true;
            co_return true;
        });
        m_provider->loadHistoryIntoGrid(entryOf(entryJson("ITR-1", {line("S1", "B1", 2, 0)})));
        waitForTask(m_provider->submitOrder(m_fixture->pushPage()));
        QVERIFY(!asked);
        // Together with the check above: submitOrder stops before the question and before the
        // request.
        QCOMPARE(m_server->countFor("/submitInventoryTransferOrder/"), 0);
        // Clearing the grid ends view mode.
        m_provider->clear_grid();
        QVERIFY(!m_provider->isViewMode);
        QVERIFY(!m_provider->selectedHistoryEntry);
    }
};

QTEST_MAIN(TestTransferHistory)
#include "test_transfer_history.moc"

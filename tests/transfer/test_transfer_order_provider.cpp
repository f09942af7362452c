// The transfer order's state: first-expiry-first-out allocation over packs and loose units
// with its stock check, the side panel's row across removals, the store search, and the
// submission with its validation, confirmation and replies.
#include "core/calculations/calculation_clock.h"
#include "core/network/api_constants.h"
#include "core/state/search_request_counter.h"
#include "support/app_fixture.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "transfer/controllers/transfer_inventory_provider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <memory>

using namespace Transfer;

namespace {

// Fixed present for each test, handed out through CalculationClock. The expiry dates in the tables
// are chosen around this day: 2026-11-30 has passed, 2026-12-01 is today, and 2027 dates are still
// usable.
const QDateTime kNow(QDate(2026, 12, 1), QTime(10, 0));
const QString kSubmit = QStringLiteral("/submitInventoryTransferOrder/");
const QString kInsufficient = QStringLiteral("Insufficient stock available.");

// "id:packs:loose:expiry" texts, expiry as yyyy-MM-dd or any text.
QList<BatchInventory> batchesOf(const QStringList &specs)
{
    // Each text needs all four fields, because p[3] is read without a length check. The id becomes
    // the inventory id and, with "B-" in front, the batch number, so "A" is picked by hand as
    // "B-A".
    QList<BatchInventory> out;
    for (const QString &spec : specs) {
        const QStringList p = spec.split(QLatin1Char(':'));
        // The 20.0 is the effective price, the same for every batch built here, so expected totals
        // depend only on quantities and pack size. A count that is no number becomes 0.
        out.append(BatchInventory("B-" + p[0], p[3], p[0], false, p[1].toLongLong(), 20.0, 30.0, p[2].toLongLong()));
    }
    return out;
}

// The row's batches as "id:packs:loose" texts joined by ";".
QString selection(const TransferOrderItem &row)
{
    // The batches keep their order in the row, so comparing this text checks which batch was used
    // first as well as how much was taken. A row with no batches gives an empty text.
    QStringList out;
    for (const SelectedBatch &s : row.selectedBatches)
        out << QStringLiteral("%1:%2:%3").arg(s.batch.inventoryID).arg(s.quantityBulk).arg(s.quantityLoose);
    return out.join(QLatin1Char(';'));
}

Product productWith(const QString &skuID, const QString &pack)
{
    Product product;
    product.skuID = skuID;
    product.productName = "Item " + skuID;
    product.pack = pack;
    return product;
}

// City is the only address part filled in, which is why the address expected after choosing such a
// store is just "Bengaluru".
Store store(const QString &id, const QString &name)
{
    Store s;
    s.storeID = id;
    s.storeName = name;
    s.city = "Bengaluru";
    return s;
}

// Answers for the confirmation step. Both finish at once with a fixed answer, so a submission
// under test does not wait for a person.
QCoro::Task<bool> proceed(QWidget *) { co_return true; }
QCoro::Task<bool> cancel(QWidget *) { co_return false; }

} // namespace

// Tests the provider against a scripted HTTP server and a fixed clock. Every test function and
// data row gets its own fixture, server and provider from init(). Most tests write rows and
// batches straight into the provider, call one of its methods, then check its public state and the
// requests the server counted.
class TestTransferOrderProvider : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Counts and keeps the requests it receives, answers with the reply set for a path, and can
    // hold an answer back until it is released.
    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<TransferInventoryProvider> m_provider;

    // Puts a product with its batches in the row at index, the trailing empty row kept.
    void fillRow(qsizetype index, const QString &skuID, const QString &pack, const QStringList &batches)
    {
        // Adds rows until one follows the row at index. For index 0 a new provider has one row, 1
        // <= 1 holds, and one more is added, giving two.
        TransferInventoryProvider &p = *m_provider;
        while (p.orderItems.size() <= index + 1)
            p.addItem();
        // The fields are written directly because onSelectItem would ask the server for batches
        // and reset the quantities.
        p.orderItems[index].product = productWith(skuID, pack);
        p.orderItems[index].itemName = "Item " + skuID;
        // Batches are kept by SKU, not by row, so filling two rows with the same SKU would leave
        // both with the later list.
        p.batchesBySku.insert(skuID, batchesOf(batches));
    }
    // A store chosen and one row of two packs allocated.
    void readyOrder()
    {
        m_provider->onSelectStore(store("STR-2", "Second"));
        // Five packs of I1 are in stock and two are taken, so the selection that later tests look
        // for is "I1:2:0".
        fillRow(0, "SKU-1", "10's", {"I1:5:0:2027-01-01"});
        // A failed check returns from this helper only, and the calling test continues with its
        // next line.
        QVERIFY(m_provider->updateItemQuantity(0, "2", "0"));
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no state
    // passes from one row to the next.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // The clock is global, so it has to be set here before any allocation and put back in
        // cleanup().
        CalculationClock::setNow([] { return kNow; });
        m_provider = std::make_unique<TransferInventoryProvider>();
        // Submissions are confirmed by default. A test about refusal sets its own answer
        // afterwards.
        m_provider->setConfirmation(&proceed);
    }
    void cleanup()
    {
        // The provider goes first, while the fixture and the server it worked with still exist.
        m_provider.reset();
        CalculationClock::reset();
        m_fixture.reset();
        m_server.reset();
    }

    void startsWithOneEmptyRow()
    {
        QCOMPARE(m_provider->orderItems.size(), 1);
        QVERIFY(m_provider->orderItems.first().product.skuID.isEmpty());
        QVERIFY(m_provider->isHeaderExpanded);
        QVERIFY(!m_provider->selectedItemIndex);
    }

    // Each row gives a pack text, the stock, and the packs and loose units typed in. The expected
    // text is the resulting selection in order of use.
    void allocation_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QStringList>("batches");
        QTest::addColumn<QString>("bulk");
        QTest::addColumn<QString>("loose");
        QTest::addColumn<QString>("expected"); // the selection, or "refused"
        // The two packs come first, one from A and one from B. Of the 5 loose units B has 3 open,
        // so the other 2 come out of one of its packs, and all 5 are recorded as loose.
        QTest::newRow("packs then broken packs")
            << "10's" << QStringList{"A:1:0:2027-01-01", "B:5:3:2028-01-01"} << "2" << "5" << "A:1:0;B:1:5";
        // Two packs of 10 are 20 units. With no whole pack in stock they are taken from the 25
        // loose ones and recorded as 20 loose, not as 2 packs.
        QTest::newRow("packs from loose stock alone")
            << "10's" << QStringList{"L:0:25:2027-01-01"} << "2" << "0" << "L:0:20";
        // Two packs hold 20 units, enough for 15 loose. The amount taken stays in loose units,
        // although more than one whole pack is opened.
        QTest::newRow("loose units break a pack") << "10's" << QStringList{"A:2:0:2027-01-01"} << "0" << "15"
                                                  << "A:0:15";
        // The batches are listed out of order on purpose. A and B, which expire first, are used
        // up, and C supplies the last of the four packs.
        QTest::newRow("several batches in expiry order")
            << "10's" << QStringList{"C:3:0:2029-01-01", "A:1:0:2027-01-01", "B:2:0:2028-01-01"} << "4" << "0"
            << "A:1:0;B:2:0;C:1:0";
        // T would come first by date, but its expiry is the day of kNow, so both packs come from
        // N.
        QTest::newRow("the batch that expires today is not sent")
            << "10's" << QStringList{"T:5:0:2026-12-01", "N:5:0:2027-12-01"} << "2" << "0" << "N:2:0";
        // Six packs are on the shelf, but the five in E expired the day before. N's single pack
        // cannot cover two.
        QTest::newRow("expired stock does not count")
            << "10's" << QStringList{"E:5:0:2026-11-30", "N:1:0:2027-12-01"} << "2" << "0" << "refused";
        // A text that is no date makes the whole batch unusable, so even one pack out of five is
        // refused.
        QTest::newRow("an unreadable expiry does not count")
            << "10's" << QStringList{"U:5:0:abc"} << "1" << "0" << "refused";
        QTest::newRow("more than the stock") << "10's" << QStringList{"A:1:0:2027-01-01"} << "2" << "0" << "refused";
        // The 15 loose units would make one pack, but two are asked for, which needs 20. Nothing
        // is allocated in part.
        QTest::newRow("loose stock short of whole packs")
            << "10's" << QStringList{"L:0:15:2027-01-01"} << "2" << "0" << "refused";
        QTest::newRow("no batches yet") << "10's" << QStringList{} << "1" << "0" << "refused";
        // 0.3 would round to a pack size of 0. Counted as 1, the request is one pack and two loose
        // units, and A covers both as they stand.
        QTest::newRow("a pack rounding to nothing counts as one")
            << "0.3 g" << QStringList{"A:3:2:2027-01-01"} << "1" << "2" << "A:1:2";
        // Both texts count as 0, so there is nothing to allocate. That is accepted with an empty
        // selection, not refused.
        QTest::newRow("unreadable texts are 0") << "10's" << QStringList{"A:3:0:2027-01-01"} << "x" << "" << "";
    }
    void allocation()
    {
        QFETCH(QString, pack);
        QFETCH(QStringList, batches);
        QFETCH(QString, bulk);
        QFETCH(QString, loose);
        QFETCH(QString, expected);
        fillRow(0, "SKU-1", pack, batches);
        // An earlier choice, which a refusal keeps.
        m_provider->orderItems[0].selectedBatches = {SelectedBatch{batchesOf({"OLD:9:0:2030-01-01"}).first(), 1, 0}};
        // Taken before the call, because a refusal must leave the total as it was: one pack of OLD
        // at 20.
        const Money totalBefore = m_provider->orderItems[0].totalAmount();
        const bool accepted = m_provider->updateItemQuantity(0, bulk, loose);
        const TransferOrderItem &row = m_provider->orderItems.at(0);
        // The typed texts are kept exactly, on refusal too and even when they are no numbers, so
        // the user sees what was entered.
        QCOMPARE(row.bulkQuantity, bulk);
        QCOMPARE(row.looseQuantity, loose);
        if (expected == "refused") {
            QVERIFY(!accepted);
            QCOMPARE(row.quantityError, std::optional<QString>(kInsufficient));
            // A refusal sets the error and leaves the earlier selection whole. No partly allocated
            // batches may remain in the row.
            QCOMPARE(selection(row), "OLD:1:0");
            QCOMPARE(row.totalAmount(), totalBefore);
            return;
        }
        QVERIFY(accepted);
        QVERIFY(!row.quantityError);
        QCOMPARE(selection(row), expected);
        // The row shows one batch number, that of the last batch used. For "A:1:0;B:1:5" it is
        // "B-B", and with no selection it is empty.
        QCOMPARE(row.batch, row.selectedBatches.isEmpty() ? QString() : row.selectedBatches.last().batch.batchNo);
        // Only one row holds a product here, and the trailing empty row adds nothing, so the two
        // totals must match.
        QCOMPARE(m_provider->grandTotal, row.totalAmount());
    }

    void totalsAtEffectivePrice()
    {
        // The first row draws on two batches and the second on one with a different pack size, so
        // the grand total has to price loose units per row.
        fillRow(0, "SKU-1", "10's", {"A:1:0:2027-01-01", "B:5:3:2028-01-01"});
        fillRow(1, "SKU-2", "5's", {"C:4:0:2027-06-01"});
        QVERIFY(m_provider->updateItemQuantity(0, "2", "5"));
        QVERIFY(m_provider->updateItemQuantity(1, "1", "1"));
        // Row 1: 2 packs × 20 + 5 loose × 2; row 2: 1 × 20 + 1 loose × 4.
        QCOMPARE(m_provider->grandTotal, Money::fromRupees(50 + 24));
        // An index beyond the last row returns true, as there is no row to refuse.
        QVERIFY(m_provider->updateItemQuantity(99, "5", "5"));
    }

    void handPickedBatchThenQuantity()
    {
        fillRow(0, "SKU-1", "10's", {"A:1:0:2027-01-01", "B:5:3:2028-01-01"});
        // Picking a batch by hand in a row without a selection records it with zero quantities.
        // The amounts come later from updateItemQuantity.
        m_provider->selectBatch(0, "B-B");
        QCOMPARE(selection(m_provider->orderItems.at(0)), "B:0:0");
        // With a selection already present, another pick changes only the row's batch text. The
        // selected batch stays B.
        m_provider->selectBatch(0, "B-A");
        QCOMPARE(selection(m_provider->orderItems.at(0)), "B:0:0");
        QCOMPARE(m_provider->orderItems.at(0).batch, "B-A");
        // Entering a quantity allocates again and replaces the hand-picked selection. A expires
        // first and has the one pack needed, so B disappears from the row.
        QVERIFY(m_provider->updateItemQuantity(0, "1", "0"));
        QCOMPARE(selection(m_provider->orderItems.at(0)), "A:1:0");
    }

    // The side panel's row is stored as an index, so it must be corrected when rows are removed.
    // The columns are the index before, the row removed and the index after.
    void selectedItemFollowsRemovals_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("after"); // -1: none
        // The product at 2 moves to 1 when row 0 goes, and the index must move with it.
        QTest::newRow("a row above moves it up") << 2 << 0 << 1;
        QTest::newRow("its own row clears it") << 1 << 1 << -1;
        QTest::newRow("a row below leaves it") << 0 << 2 << 0;
        // Only the trailing empty row would take index 2 afterwards. The selection is cleared and
        // does not pass to it.
        QTest::newRow("the last product row") << 2 << 2 << -1;
    }
    void selectedItemFollowsRemovals()
    {
        QFETCH(int, selected);
        QFETCH(int, removed);
        QFETCH(int, after);
        for (int i = 0; i < 3; ++i)
            fillRow(i, QStringLiteral("SKU-%1").arg(i), "10's", {});
        m_provider->selectItem(selected);
        // Read before the removal, since the rows shift. It lets the end of the test check that
        // the index still points to the same product.
        const QString kept = m_provider->orderItems.at(selected).product.skuID;
        m_provider->removeItem(removed);
        if (after < 0) {
            QVERIFY(!m_provider->selectedItemIndex);
            return;
        }
        QCOMPARE(m_provider->selectedItemIndex, std::optional<qsizetype>(after));
        QCOMPARE(m_provider->orderItems.at(after).product.skuID, kept);
    }

    // Two products and the trailing empty row are all ticked and removed. An order must keep at
    // least one row, so an empty one stays, still ticked, with a message explaining why.
    void removeSelectedKeepsTheOnlyEmptyRow()
    {
        fillRow(0, "SKU-1", "10's", {});
        fillRow(1, "SKU-2", "10's", {});
        m_provider->selectItem(1);
        m_provider->updateHeaderCheckbox(true);
        m_provider->removeSelectedItems();
        QCOMPARE(m_provider->orderItems.size(), 1);
        QVERIFY(m_provider->orderItems.first().product.skuID.isEmpty());
        QVERIFY(m_provider->orderItems.first().isSelected);
        QVERIFY(m_provider->isHeaderChecked);
        QCOMPARE(m_provider->errorMessages, QStringList{"Cannot delete the only empty row."});
        // The side panel pointed to row 1, which no longer exists.
        QVERIFY(!m_provider->selectedItemIndex);
        // Selecting a row beyond the end leaves nothing selected.
        m_provider->selectItem(5);
        QVERIFY(!m_provider->selectedItemIndex);
    }

    // The search ignores case and matches inside a name: "ma" finds both "Main Road Store" and
    // "Pharma One". An empty text brings back the full list.
    void storeSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("ma") << "ma" << QStringList{"S1", "S2"};
        QTest::newRow("upper case") << "MAIN" << QStringList{"S1"};
        QTest::newRow("a space") << "main road" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{"S1", "S2", "S3"};
        QTest::newRow("no match") << "xyz" << QStringList{};
    }
    void storeSearch()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        // The store list is set directly, so this test covers the filtering alone and needs no
        // scripted reply.
        m_provider->stores = {store("S1", "Main Road Store"), store("S2", "Pharma One"), store("S3", "Second")};
        m_provider->onSearchStore(text);
        QStringList ids;
        for (const Store &s : std::as_const(m_provider->filteredStores))
            ids << s.storeID;
        QCOMPARE(ids, found);
    }

    void choosingAStore()
    {
        // An earlier validation error is put in place so that its removal by the choice can be
        // seen.
        m_provider->storeError = QStringLiteral("Please select a store.");
        m_provider->onSelectStore(store("S1", "Main Road Store"));
        QVERIFY(!m_provider->storeError);
        QCOMPARE(m_provider->storeSearchText, "Main Road Store");
        QCOMPARE(m_provider->storeAddress, "Bengaluru");
    }

    // Only a success value of true counts as sent. False, null, a missing key and a body that is
    // no JSON all fail, even with status 200.
    void submissionReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("reason");
        QTest::newRow("success") << 200 << QByteArray(R"({"success": true})") << true << QString();
        QTest::newRow("success false") << 200 << QByteArray(R"({"success": false})") << false << QString();
        QTest::newRow("no success key") << 200 << QByteArray(R"({"message": "ok"})") << false << QString();
        QTest::newRow("success null") << 200 << QByteArray(R"({"success": null})") << false << QString();
        // The server's reason is shown after the general message, as a second entry.
        QTest::newRow("refused with a reason")
            << 400 << QByteArray(R"({"success": false, "error": "Not enough stock"})") << false << "Not enough stock";
        // The error text of a 500 reply is not shown to the user, unlike the one sent with status
        // 400.
        QTest::newRow("500") << 500 << QByteArray(R"({"error": "down"})") << false << QString();
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << false << QString();
    }
    void submissionReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, sent);
        QFETCH(QString, reason);
        m_server->setReply(kSubmit, {status, body});
        // A successful submission also asks for the transfer history, so that path needs a reply
        // too.
        m_server->setReply("/getInventoryTransferHistory", {200, R"({"history": []})"});
        readyOrder();
        waitForTask(m_provider->submitOrder(m_fixture->pushPage()));
        QCOMPARE(m_server->countFor(kSubmit), 1);
        QVERIFY(!m_provider->isSubmitting);
        if (sent) {
            QVERIFY(m_provider->errorMessages.isEmpty());
            // Success starts a new order: a single row, no store, and no batches kept from the old
            // stock.
            QCOMPARE(m_provider->orderItems.size(), 1);
            QVERIFY(!m_provider->selectedStore);
            QVERIFY(m_provider->batchesBySku.isEmpty());
            // The history request may reach the server after the submission task has ended, so its
            // count is polled instead of read once.
            QTRY_COMPARE(m_server->countFor("/getInventoryTransferHistory"), 1);
            return;
        }
        QStringList messages{"Failed to submit order. Please try again."};
        if (!reason.isEmpty())
            messages << reason;
        QCOMPARE(m_provider->errorMessages, messages);
        // The order stays for another attempt.
        QCOMPARE(m_provider->orderItems.size(), 2);
        QCOMPARE(selection(m_provider->orderItems.first()), "I1:2:0");
        QVERIFY(m_provider->selectedStore);
    }

    void theRequestCarriesTheLines()
    {
        readyOrder();
        // The price is changed in the row's selected batch, so finding 120.0 in the body shows
        // that the line is built from the selection.
        m_provider->orderItems[0].selectedBatches[0].batch.mrp = 120.0;
        m_server->setReply(kSubmit, {200, R"({"success": true})"});
        waitForTask(m_provider->submitOrder(m_fixture->pushPage()));
        // The submission is the first request of this test. Success leads to a history request
        // afterwards, so last() could pick the wrong one.
        const QByteArray body = m_server->requests().first().body;
        // The raw bytes are compared because parsing would lose the order of the keys and the
        // difference between 120.0 and 120.
        const QByteArray head = R"({"target_storeID":"STR-2","inventoryList":[)";
        const QByteArray prices = R"("mrp":120.0,"effectivePrice":20.0,"quantity":2,"tablet":0,"isAux":false)";
        QVERIFY2(body.startsWith(head), body.constData());
        QVERIFY2(body.contains(prices), body.constData());
        // For the remaining fields only the values matter, so these are read from the parsed body.
        const QJsonObject line = QJsonDocument::fromJson(body).object().value("inventoryList").toArray().first().toObject();
        QCOMPARE(line.value("skuID").toString(), "SKU-1");
        QCOMPARE(line.value("inventoryID").toString(), "I1");
        QCOMPARE(line.value("pack").toString(), "10's");
        QCOMPARE(line.value("expiry").toString(), "2027-01-01");
    }

    // Each row describes an order that must be stopped before any request, with the exact messages
    // in the order they appear.
    void validation_data()
    {
        QTest::addColumn<bool>("withStore");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("no store") << false << "ready" << QStringList{"Please select a store."};
        QTest::newRow("nothing filled") << true << "empty" << QStringList{"Item name is required."};
        QTest::newRow("two empty rows") << true << "two empty"
                                        << QStringList{"Item name is required.", "Quantity is required"};
        QTest::newRow("no batch for a quantity") << true << "no batch" << QStringList{"Batch is required."};
        QTest::newRow("no quantity") << true << "no quantity" << QStringList{"Quantity is required"};
        // The row still holds a valid earlier selection, but the error of the refused quantity is
        // enough to block the order.
        QTest::newRow("a refused quantity") << true << "refused" << QStringList{"Insufficient stock available."};
    }
    void validation()
    {
        QFETCH(bool, withStore);
        QFETCH(QString, kind);
        QFETCH(QStringList, messages);
        if (withStore)
            m_provider->onSelectStore(store("STR-2", "Second"));
        // The kind "empty" matches no branch and leaves the single empty row of a new provider.
        if (kind == "ready") {
            fillRow(0, "SKU-1", "10's", {"I1:5:0:2027-01-01"});
            QVERIFY(m_provider->updateItemQuantity(0, "2", "0"));
        } else if (kind == "two empty") {
            m_provider->addItem();
        } else if (kind == "no batch") {
            fillRow(0, "SKU-1", "10's", {"E:5:0:2020-01-01"});
            // The quantity is written directly. Through updateItemQuantity the expired stock would
            // be refused, and the message would be about stock instead of the missing batch.
            m_provider->orderItems[0].bulkQuantity = "2";
        } else if (kind == "no quantity") {
            fillRow(0, "SKU-1", "10's", {"I1:5:0:2027-01-01"});
            // Picking by hand gives the row a batch with zero quantities, so the quantity is the
            // only thing missing.
            m_provider->selectBatch(0, "B-I1");
        } else if (kind == "refused") {
            fillRow(0, "SKU-1", "10's", {"I1:5:0:2027-01-01"});
            QVERIFY(m_provider->updateItemQuantity(0, "2", "0"));
            // Nine packs are more than the five in stock. The refusal leaves the two packs
            // allocated just before in place.
            QVERIFY(!m_provider->updateItemQuantity(0, "9", "0"));
        }
        waitForTask(m_provider->submitOrder(m_fixture->pushPage()));
        QCOMPARE(m_server->countFor(kSubmit), 0);
        QCOMPARE(m_provider->errorMessages, messages);
        QVERIFY(!m_provider->isSubmitting);
    }

    void cancelledOrViewedIsNotSent()
    {
        readyOrder();
        // Replaces the default answer from init(). Declining is not an error, so no message may
        // appear.
        m_provider->setConfirmation(&cancel);
        waitForTask(m_provider->submitOrder(m_fixture->pushPage()));
        QCOMPARE(m_server->countFor(kSubmit), 0);
        QVERIFY(m_provider->errorMessages.isEmpty());

        // A past transfer shown read-only is never sent again.
        m_provider->setConfirmation(&proceed);
        m_provider->isViewMode = true;
        waitForTask(m_provider->submitOrder(m_fixture->pushPage()));
        QCOMPARE(m_server->countFor(kSubmit), 0);
    }

    void aSecondSubmissionWaits()
    {
        readyOrder();
        // Holding the reply keeps the first submission open while the second one is tried.
        m_server->hold(kSubmit);
        m_server->setReply(kSubmit, {200, R"({"success": false})"});
        QWidget *page = m_fixture->pushPage();
        // The task is kept and not waited for, since it cannot finish before the reply is
        // released.
        auto first = m_provider->submitOrder(page);
        // Waits until the request has reached the server, so the second call surely meets a
        // submission in progress.
        QTRY_COMPARE(m_server->heldCount(kSubmit), 1);
        QVERIFY(m_provider->isSubmitting);
        // The second call must return by itself while the first is still held, and without another
        // request.
        waitForTask(m_provider->submitOrder(page));
        QCOMPARE(m_server->countFor(kSubmit), 1);
        QVERIFY(m_server->release(kSubmit));
        // A QCoro task can be moved but not copied. After the failed reply the flag must be
        // cleared, or no further attempt could be made.
        waitForTask(std::move(first));
        QVERIFY(!m_provider->isSubmitting);
    }

    void itemSearchPausesAndDropsStaleReplies()
    {
        const QString path = QStringLiteral("/searchProductForSales/");
        // A pause of 5 ms keeps the test short. The waits of 30 ms below are well beyond it, so a
        // search that was due would have been sent.
        m_provider->setSearchDebounceInterval(5);
        // Builds a search reply with the given request id as text. The second product has no pack
        // and must still be listed.
        const auto reply = [](qint64 requestID) {
            return QJsonDocument(QJsonObject{{"requestID", QString::number(requestID)},
                                             {"result", QJsonArray{QJsonObject{{"skuID", "SKU-1"}, {"pack", "10's"}},
                                                                   QJsonObject{{"skuID", "SKU-2"}}}}})
                .toJson();
        };
        QWidget *page = m_fixture->pushPage();
        // Two letters are too few, so no request goes out even after the pause.
        m_provider->onSearchItem("pa", page);
        QTest::qWait(30);
        QCOMPARE(m_server->countFor(path), 0);

        // The reply must carry the id that the coming search will use, one above the current
        // count. Both calls below use up a single id, because only the last text is sent.
        m_server->setReply(path, {200, reply(SearchRequestCounter::current() + 1)});
        m_provider->onSearchItem("par", page);
        m_provider->onSearchItem("para", page);
        QTRY_COMPARE(m_provider->productSuggestions.size(), 2);
        QCOMPARE(m_server->countFor(path), 1);
        QVERIFY(m_server->requests().last().body.contains("\"search_data\":\"para\""));

        // A reply to an older search is dropped.
        m_server->setReply(path, {200, reply(SearchRequestCounter::current())});
        m_provider->onSearchItem("parac", page);
        QTRY_COMPARE(m_server->countFor(path), 2);
        // Gives the outdated reply time to arrive, so the check below does not pass merely because
        // it came too early.
        QTest::qWait(30);
        // The two products found for "para" must be gone as well, not only the outdated ones kept
        // out.
        QVERIFY(m_provider->productSuggestions.isEmpty());

        m_provider->productSuggestions = {productWith("SKU-9", "")};
        // An empty text clears the suggestions at once, without waiting for the pause.
        m_provider->onSearchItem("", page);
        QVERIFY(m_provider->productSuggestions.isEmpty());

        // A search still pausing when its screen closes is never sent.
        m_provider->onSearchItem("paracet", page);
        m_provider->cancelSearch();
        QTest::qWait(30);
        QCOMPARE(m_server->countFor(path), 2);
    }

    void choosingAnItemLoadsItsBatches()
    {
        // The first record has packs and loose units, the empty one in the middle must be skipped,
        // and the last is marked aux and has no loose details.
        const QJsonArray batches{
            QJsonObject{{"inventoryID", "I1"}, {"batchID", "B1"}, {"expDate", "2027-05-01"}, {"mrp", 30},
                        {"sellableInventory", 3}, {"effectivePurchaseRateIncFreeQty", 20},
                        {"looseInventoryDetails", QJsonObject{{"sellableInventory", 4}}}},
            QJsonObject{},
            QJsonObject{{"inventoryID", "I2"}, {"batchID", "B2"}, {"expDate", "2028-05-01"}, {"sellableInventory", 5},
                        {"test", "aux"}}};
        m_server->setReply("/getInventoryDetailsBySKUId/",
                           {200, QJsonDocument(QJsonArray{QJsonObject{{"batches", batches}}}).toJson()});
        // The row starts with another product and a quantity, so that the reset by the new choice
        // can be seen.
        fillRow(0, "SKU-OLD", "10's", {"I9:5:0:2027-01-01"});
        QVERIFY(m_provider->updateItemQuantity(0, "1", "0"));
        m_provider->productSuggestions = {productWith("SKU-1", "10's")};
        m_provider->onSelectItem(productWith("SKU-1", "10's"), 0, m_fixture->pushPage());
        // These checks run before the batches have arrived: the old selection, quantities, total
        // and suggestions must be cleared by the choice itself.
        const TransferOrderItem &row = m_provider->orderItems.at(0);
        QCOMPARE(row.product.skuID, "SKU-1");
        QVERIFY(row.selectedBatches.isEmpty());
        QCOMPARE(row.bulkQuantity, "0");
        QCOMPARE(row.looseQuantity, "0");
        QVERIFY(m_provider->grandTotal.isZero());
        QVERIFY(m_provider->productSuggestions.isEmpty());
        QCOMPARE(m_provider->selectedItemIndex, std::optional<qsizetype>(0));
        // The batches come with a later reply, so the test polls until the SKU appears.
        QTRY_VERIFY(m_provider->batchesBySku.contains("SKU-1"));
        const QList<BatchInventory> loaded = m_provider->batchesBySku.value("SKU-1");
        QCOMPARE(loaded.size(), 2);
        QCOMPARE(loaded.at(0).quantityLoose, 4);
        QVERIFY(loaded.at(1).isAux);
        QCOMPARE(m_server->requests().last().query, "skuID=SKU-1");
        // Uses the loaded stock. I1 expires first and has exactly 3 packs and 4 loose units, so I2
        // is not touched.
        QVERIFY(m_provider->updateItemQuantity(0, "3", "4"));
        QCOMPARE(selection(m_provider->orderItems.at(0)), "I1:3:4");

        // Choosing in the last row adds the next empty one.
        const qsizetype rows = m_provider->orderItems.size();
        m_provider->onSelectItem(productWith("SKU-2", "5's"), rows - 1, m_fixture->pushPage());
        QCOMPARE(m_provider->orderItems.size(), rows + 1);
        QVERIFY(m_provider->orderItems.last().product.skuID.isEmpty());
        // A row that does not exist is ignored, and no row is added for it.
        m_provider->onSelectItem(productWith("SKU-3", ""), 99, m_fixture->pushPage());
        QCOMPARE(m_provider->orderItems.size(), rows + 1);
    }

    void clearGridStartsANewOrder()
    {
        readyOrder();
        // The loaded stores are not part of an order, so they must survive the clearing while the
        // chosen store does not.
        m_provider->stores = {store("S1", "Main Road Store")};
        m_provider->selectItem(0);
        m_provider->isViewMode = true;
        m_provider->isHeaderExpanded = false;
        // Everything changed above has to return to its starting value, including the read-only
        // mode and the collapsed header.
        m_provider->clear_grid();
        QCOMPARE(m_provider->orderItems.size(), 1);
        QVERIFY(m_provider->grandTotal.isZero());
        QVERIFY(!m_provider->selectedStore);
        QVERIFY(m_provider->storeSearchText.isEmpty());
        QVERIFY(!m_provider->selectedItemIndex);
        QVERIFY(!m_provider->isViewMode);
        QVERIFY(m_provider->isHeaderExpanded);
        QCOMPARE(m_provider->stores.size(), 1);
    }
};

// The class uses Q_OBJECT inside a source file, so its generated moc code has to be included
// below, after the class.
QTEST_MAIN(TestTransferOrderProvider)
#include "test_transfer_order_provider.moc"

// The edit-by-SKU controller against scripted replies: which batches it shows, the
// totals, filters and selection, row validation, loads that are overtaken, and saves,
// status changes and deletions that count only once the server took them.
#include "core/calculations/calculation_clock.h"
#include "core/network/api_constants.h"
#include "inventory/by_sku/controllers/inventory_controller.h"
#include "support/app_fixture.h"
#include "support/open_dialog.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "widgets/dialogs/negative_inventory_adjust_dialog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using namespace InventoryBySku;

namespace {

// Scripted replies, held requests and request counts are all looked up by these paths, so they
// must match what the controller asks for. The path for SKU details includes the SKU itself, which
// is why every controller here is opened for SKU-1.
const QString kList = QStringLiteral("/getTotalInventoryByskuIDList/");
const QString kSku = QStringLiteral("/getSkuDetailsBySkuId/SKU-1/");
const QString kEdit = QStringLiteral("/editInventory/");
const QString kStatus = QStringLiteral("/changeInventoryStatus/");
const QString kNegative = QStringLiteral("/getCurrentNegativeInventory/");

// Builds one batch as the server lists it. The defaults pass validation as they stand: MRP 100,
// price 50, margin 50 and an expiry in 2030, well after the fixed clock. Quantities are JSON
// values so that a test can send a number or a text such as "0.0".
QJsonObject batch(const QString &id, const QString &batchNo, const QJsonValue &quantity, const QJsonValue &tablets,
                  int status = 1, const QString &supplier = QStringLiteral("Apex"))
{
    return QJsonObject{{"inventoryID", id},         {"batchNo", batchNo},      {"skuID", "SKU-1"},
                       {"quantity", quantity},       {"tablets", tablets},      {"inventoryStatus", status},
                       {"supplierName", supplier},   {"supplierID", "SUP-1"},   {"mrp", 100},
                       {"effectivePurchasePrice", 50}, {"margin", 50},          {"Reg_Bulk_S_Price", "60"},
                       {"pack", "10 Tablets"},       {"expDate", "2030-01-31"}, {"purchaseDate", "2026-01-10"},
                       {"category", "Medicine"}};
}

// The totals are sent as given and not added up from the batches. A test that checks them has to
// pass a figure that fits its own batches, such as 13 for batches of 10 and 3 packs.
QByteArray listReply(const QJsonArray &batches, const QJsonValue &packs = 10, const QJsonValue &loose = 0)
{
    const QJsonObject entry{{"inventoryDetails", batches}, {"total_quantity", packs}, {"total_tablets", loose}};
    return QJsonDocument(QJsonObject{{"result", QJsonObject{{"SKU-1", entry}}}}).toJson();
}

QByteArray skuReply(bool sellLoose)
{
    return QJsonDocument(QJsonObject{{"result", QJsonObject{{"skuID", "SKU-1"},
                                                            {"sellLoose", sellLoose},
                                                            {"pack", "10 Tablets"},
                                                            {"category", "Medicine"}}}})
        .toJson();
}

// Reduces rows to their batch numbers, so one comparison checks which rows are there and in what
// order.
QStringList batchNos(const QList<RowPtr> &rows)
{
    QStringList list;
    for (const RowPtr &row : rows)
        list.append(row->batchNo);
    return list;
}

} // namespace

// Each test gets a fresh application fixture, server and clock from init. Most then call open for
// a loaded controller, script a reply, start an action, wait for its task and compare rows, totals
// and the requests the server recorded. Where the moment between request and reply matters, the
// path is held first and released once the state in between has been checked.
class TestBySkuController : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    // Collects revenue and cost, in that order, from the callback that open hands to the
    // controller. Controllers built directly in a test do not report here.
    QList<std::pair<Money, Money>> m_told;

    // Returns a controller that has finished its first load. The replies are set before it is
    // built, because building it starts the load.
    std::unique_ptr<InventoryController> open(const QJsonArray &batches, bool sellLoose = true,
                                              const QJsonValue &packs = 10)
    {
        m_server->setReply(kSku, {200, skuReply(sellLoose)});
        m_server->setReply(kList, {200, listReply(batches, packs)});
        m_server->setReply("/get_suppliers/",
                           {200, R"([{"supplierID": "SUP-1", "entityName": "Apex"}, {"supplierID": "SUP-2", "entityName": "Bright"}])"});
        auto controller = std::make_unique<InventoryController>(
            m_fixture->pushPage(), InventoryItem(), "Parsanvo", [this](const InventoryItem &, Money revenue, Money cost) {
                m_told.append({revenue, cost});
            },
            false, "SKU-1");
        const InventoryController *c = controller.get();
        // Loading runs through the event loop, so the wait has to keep that loop turning. QVERIFY
        // returns without a value and cannot be used in a function that returns one; a timeout is
        // therefore a warning, and the test goes on to its own checks.
        if (!QTest::qWaitFor([c] { return !c->isLoading(); }, 5000))
            qWarning("the controller did not finish loading");
        return controller;
    }

    // The requests are walked in the order they came, and a later match replaces an earlier one.
    // With no match the result is an empty object, so a check for a value in it fails rather than
    // crashes.
    QJsonObject lastBody(const QString &path) const
    {
        QJsonObject body;
        for (const RecordedRequest &r : m_server->requests())
            if (r.path == path)
                body = QJsonDocument::fromJson(r.body).object();
        return body;
    }

    // Call this before the action that opens the dialog: the action waits for the dialog, and the
    // timer answers it from the event loop in the meantime.
    void whenTheDialogOpens(std::function<void(NegativeInventoryAdjustDialog *)> step)
    {
        auto *poll = new QTimer(m_fixture->window());
        // The window owns the timer, so a dialog that does not open leaves no timer behind once
        // the window is gone.
        connect(poll, &QTimer::timeout, poll, [this, poll, step] {
            NegativeInventoryAdjustDialog *d = openDialog<NegativeInventoryAdjustDialog>(m_fixture->window());
            if (!d)
                return;
            // The timer is stopped before the step runs, or it could fire again on the same dialog
            // while the step is at work. deleteLater keeps it alive until this function, which its
            // connection holds, has returned.
            poll->stop();
            poll->deleteLater();
            step(d);
        });
        poll->start(10);
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        // The server has to exist before its address can be set, and the address has to be set
        // before a controller sends its first request.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_told.clear();
        // Fixes now at 15 June 2026, 10:00. The expiry rows of the validation table are written
        // around that day and would change their result under the real clock.
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 6, 15), QTime(10, 0)); });
    }
    void cleanup()
    {
        // The clock is shared by the whole process, so it is put back after each test along with
        // the objects taken down here.
        m_server.reset();
        m_fixture.reset();
        CalculationClock::reset();
    }

    // Batches without stock and of statuses the grid does not show are left out; the rest
    // come prepared as loaded rows, in order.
    void theLoadFilterAndRowPreparation()
    {
        // A margin of 0 makes the controller work it out. MRP 100 and price 75 give (100 - 75) /
        // 100, expected below as 25.00.
        QJsonObject noMargin = batch("I8", "B8", 2, 0, 5);
        noMargin.insert("margin", 0);
        noMargin.insert("effectivePurchasePrice", 75);
        noMargin.remove("supplierID");
        // B1 goes for lack of stock, and B3, B4, B6 and B7 go because of statuses 3, 4, 6 and 7.
        // B2 stays on its 3 loose units alone. B9 stays as well: its quantity is the text "0.0",
        // which does not count as the zero that removes B1.
        const auto c = open({batch("I1", "B1", 0, 0), batch("I2", "B2", 0, 3), batch("I3", "B3", 4, 0, 3),
                             batch("I4", "B4", 4, 0, 4), batch("I6", "B6", 4, 0, 6), batch("I7", "B7", 4, 0, 7),
                             batch("I9", "B9", "0.0", 0, 2), noMargin},
                            false);
        QCOMPARE(batchNos(c->inventoryRows()), (QStringList{"B2", "B9", "B8"}));
        // Without a filter the shown rows and the full list agree, so the batches left out are
        // missing from both.
        QCOMPARE(batchNos(c->unfilteredRows()), batchNos(c->inventoryRows()));
        const RowPtr b8 = c->inventoryRows().at(2);
        QVERIFY(b8->saved && !b8->isNewRow && !b8->checkBox);
        QCOMPARE(b8->margin, QStringLiteral("25.00"));
        // The original values keep what the server last sent. Later saves measure their change to
        // the totals against them.
        QCOMPARE(b8->originalInventoryStatus, 5);
        QCOMPARE(b8->originalQuantity, 2);
        // B8 came without a supplier ID, so its supplier can still be edited; B2 came with one, so
        // its supplier cannot.
        QVERIFY(b8->supplierEditorVisibility);
        QVERIFY(!c->inventoryRows().at(0)->supplierEditorVisibility);
        // The SKU does not sell loose: the loose units of a batch stay as the server holds them.
        QVERIFY(!c->sellLoose());
        QCOMPARE(c->inventoryRows().at(0)->tablets, QStringLiteral("3"));
        QCOMPARE(c->inventoryRows().at(0)->originalTablets, 3);
        // All three rows name Apex, and a name is suggested once. The suggestions come from the
        // rows, while allSuppliers below holds the two entries of the store's list.
        QCOMPARE(c->supplierFilterSuggestions(), QStringList{"Apex"});
        QCOMPARE(c->allSuppliers().size(), 2);
    }

    void aMissingSkuIsTold()
    {
        // The details fail but the list arrives. The load must still end and show its rows, with
        // an empty pack in place of the one the details would have given.
        m_server->setReply(kSku, {404, R"({"error": "SKU not found"})"});
        m_server->setReply(kList, {200, listReply({batch("I1", "B1", 2, 0)})});
        // Built directly because open would script a good reply for the SKU. The empty callback
        // shows that a controller also works with nobody to tell.
        InventoryController c(m_fixture->pushPage(), InventoryItem(), "Parsanvo", {}, false, "SKU-1");
        QTRY_VERIFY(!c.isLoading());
        QCOMPARE(c.pack(), QString());
        QCOMPARE(batchNos(c.inventoryRows()), QStringList{"B1"});
    }

    // The units of a pack are counted by the pack rule: "1x10" holds ten.
    void theTotals_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<int>("packs");
        QTest::addColumn<int>("loose");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("revenue");
        QTest::addColumn<QString>("expectedCost");
        QTest::addColumn<QString>("expectedRevenue");
        // Loose units count as a part of a pack: 2 packs and 5 of 10 make 2.5, times 50 is 125.00
        // at cost and times 60 is 150.00 in revenue.
        QTest::newRow("10 Tablets") << "10 Tablets" << 2 << 5 << "50" << "60" << "125.00" << "150.00";
        // 1 pack and 5 of 10 make 1.5, times 100 is 150.00. Reading the leading 1 as the pack size
        // would give 6 packs and 600.00.
        QTest::newRow("1x10 is ten units") << "1x10" << 1 << 5 << "100" << "100" << "150.00" << "150.00";
        // Loose units alone: 3 of 15 is 0.2 of a pack, which gives 6.00 at cost and 9.00 in
        // revenue.
        QTest::newRow("Strip of 15") << "Strip of 15" << 0 << 3 << "30" << "45" << "6.00" << "9.00";
        // Without a number in the text a pack counts as one unit, so 1 pack and 2 loose make 3,
        // for 30.00 and 36.00.
        QTest::newRow("no pack number") << "Bottle" << 1 << 2 << "10" << "12" << "30.00" << "36.00";
    }
    void theTotals()
    {
        QFETCH(QString, pack);
        QFETCH(int, packs);
        QFETCH(int, loose);
        QFETCH(QString, cost);
        QFETCH(QString, revenue);
        QFETCH(QString, expectedCost);
        QFETCH(QString, expectedRevenue);
        QJsonObject b = batch("I1", "B1", packs, loose);
        b.insert("pack", pack);
        b.insert("effectivePurchasePrice", cost);
        b.insert("Reg_Bulk_S_Price", revenue);
        const auto c = open({b});
        QCOMPARE(c->totalValueAtCost().toText(), expectedCost);
        QCOMPARE(c->totalPotentialRevenue().toText(), expectedRevenue);
        // An unsaved new row adds nothing.
        c->addNewRow();
        // Filled in and counted, this row would add 5 times 10 to the cost.
        c->inventoryRows().last()->quantity = "5";
        c->inventoryRows().last()->effectivePurchasePrice = "10";
        // The fields were written straight into the row, past the controller, so the totals have
        // to be worked out again by hand before they are compared.
        c->calculateTotalValues();
        QCOMPARE(c->totalValueAtCost().toText(), expectedCost);
    }

    void filtersAndSelection()
    {
        // The suppliers and batch numbers differ in case on purpose: the supplier filter heeds
        // case and the batch filter does not.
        const auto c = open({batch("I1", "b1-x", 1, 0, 1, "Apex"), batch("I2", "B1-y", 1, 0, 1, "Bright"),
                             batch("I3", "c2", 1, 0, 1, "Apex"), batch("I4", "xB1", 1, 0, 1, "apex")});
        // "Apex" and "apex" are two suggestions, yet they stand together before Bright, so the
        // order ignores case while the test for duplicates does not.
        QCOMPARE(c->supplierFilterSuggestions(), (QStringList{"Apex", "apex", "Bright"}));
        c->filterBySupplier("Apex");
        QVERIFY(c->isSupplierFilterActive());
        QCOMPARE(batchNos(c->inventoryRows()), (QStringList{"b1-x", "c2"}));
        c->filterByBatchNo("B1");
        // Both filters apply together. "B1" finds b1-x in spite of its case, but B1-y and xB1 stay
        // out because their suppliers are Bright and apex.
        QCOMPARE(batchNos(c->inventoryRows()), QStringList{"b1-x"});
        // Clearing the batch filter returns to the rows of the chosen supplier and not to all
        // four.
        c->filterByBatchNo("");
        QCOMPARE(batchNos(c->inventoryRows()), (QStringList{"b1-x", "c2"}));
        // No row left to name the supplier: the supplier chosen is applied again.
        c->filterByBatchNo("zzz");
        QVERIFY(c->inventoryRows().isEmpty());
        c->filterByBatchNo("");
        QCOMPARE(batchNos(c->inventoryRows()), (QStringList{"b1-x", "c2"}));
        c->resetFilterBySupplier();
        QVERIFY(!c->isSupplierFilterActive());
        c->filterByBatchNo("b1");
        // With the supplier filter gone, the text is found anywhere in the batch number, so xB1
        // counts too.
        QCOMPARE(batchNos(c->inventoryRows()), (QStringList{"b1-x", "B1-y", "xB1"}));
        c->filterByBatchNo("");
        QCOMPARE(c->inventoryRows().size(), 4);

        // Four rows have positions 0 to 3. One below and one above are ignored, without a crash
        // and without selecting a neighbour.
        c->toggleCheckbox(-1, true);
        c->toggleCheckbox(4, true);
        QCOMPARE(c->selectedCount(), 0);
        c->toggleCheckbox(1, true);
        QCOMPARE(c->selectedCount(), 1);
        c->toggleSelectAll(true);
        QCOMPARE(c->selectedCount(), 4);
        c->toggleSelectAll(false);
        QCOMPARE(c->selectedCount(), 0);
    }

    void newRowsAndStatusChoices()
    {
        const auto c = open({batch("I1", "B1", 1, 0)});
        c->addNewRow();
        const RowPtr row = c->inventoryRows().last();
        QVERIFY(row->isNewRow && !row->saved);
        // The name comes from the one passed to the constructor and the pack from the SKU details,
        // so a new row starts with what is known about the SKU.
        QCOMPARE(row->skuName, QStringLiteral("Parsanvo"));
        QCOMPARE(row->pack, QStringLiteral("10 Tablets"));
        QCOMPARE(row->mrp, QStringLiteral("0"));
        QCOMPARE(row->batchNo, QString());
        QVERIFY(row->editorVisibility && row->supplierEditorVisibility && row->purchaseDateEditorVisibility);
        // Both lists hold the same row object, not copies, so what is typed in the grid is also
        // there in the full list.
        QCOMPARE(c->unfilteredRows().last(), row);
        // Takes the status codes out of the entries, so the choices and their order can be
        // compared as numbers.
        const auto codes = [](const QList<QJsonObject> &entries) {
            QList<int> list;
            for (const QJsonObject &e : entries)
                list.append(e.value("status").toInt());
            return list;
        };
        QCOMPARE(codes(InventoryController::getNewRowStatusesWithExpired(false)), (QList<int>{0, 1, 2, 4, 5}));
        // Expired is added at its place by code, between 2 and 4, and not at the end; the next
        // check reads it at position 3.
        QCOMPARE(codes(InventoryController::getNewRowStatusesWithExpired(true)), (QList<int>{0, 1, 2, 3, 4, 5}));
        QCOMPARE(InventoryController::getNewRowStatusesWithExpired(true).at(3).value("text").toString(),
                 QStringLiteral("Expired"));
        // "All Inventory" keeps the unsaved row at the end.
        waitForTask(c->fetchAllInventoryDetailsToggle());
        QVERIFY(c->isAllInventory());
        QCOMPARE(c->inventoryRows().last(), row);
        QVERIFY(!c->isLoading());
    }

    // Validation messages in their order, for the displayed row's position.
    void validation_data()
    {
        // Each row changes some fields of a valid third batch. The expected status is listed as
        // well because validation may change it.
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("statusAfter");
        QTest::newRow("valid") << QJsonObject() << false << QStringList() << 1;
        // The check goes on after a fault, so three problems give three messages in one pass. A
        // batch number of blanks counts as empty.
        QTest::newRow("batch, MRP and quantity")
            << QJsonObject{{"batchNo", " "}, {"mrp", "0"}, {"quantity", "0"}, {"tablets", "0"}} << false
            << QStringList{"Batch Number is required in row 3.", "MRP should be greater than 0 in row 3.",
                           "Quantity Bulk or Quantity Loose should be greater than 0 in row 3."}
            << 1;
        QTest::newRow("negative MRP") << QJsonObject{{"mrp", "-5"}} << false
                                      << QStringList{"MRP should be greater than 0 in row 3."} << 1;
        QTest::newRow("MRP letters") << QJsonObject{{"mrp", "abc"}} << false
                                     << QStringList{"MRP should be greater than 0 in row 3."} << 1;
        // Blanks alone count as a missing MRP and get a message of their own, unlike letters,
        // which are reported as not above zero.
        QTest::newRow("MRP empty") << QJsonObject{{"mrp", "  "}} << false << QStringList{"MRP is required in row 3."}
                                   << 1;
        QTest::newRow("negative packs") << QJsonObject{{"quantity", "-2"}, {"tablets", "0"}} << false
                                        << QStringList{"Quantity Bulk or Quantity Loose should be greater than 0 in row 3."}
                                        << 1;
        // Loose units are enough; packs of 0 are accepted as long as the other quantity is above
        // zero.
        QTest::newRow("loose only") << QJsonObject{{"quantity", "0"}, {"tablets", "4"}} << false << QStringList() << 1;
        QTest::newRow("no quantity") << QJsonObject{{"quantity", ""}, {"tablets", " "}} << false
                                     << QStringList{"Quantity is required in row 3."} << 1;
        // An empty price is reported with the same message as a negative one.
        QTest::newRow("empty price") << QJsonObject{{"effectivePurchasePrice", ""}} << false
                                     << QStringList{"Effective Purchase Price should not be negative in row 3."} << 1;
        QTest::newRow("negative price") << QJsonObject{{"effectivePurchasePrice", "-1"}} << false
                                        << QStringList{"Effective Purchase Price should not be negative in row 3."} << 1;
        QTest::newRow("margin letters") << QJsonObject{{"margin", "x"}} << false
                                        << QStringList{"Invalid margin value in row 3."} << 1;
        QTest::newRow("bad purchase date") << QJsonObject{{"purchaseDate", "99-99-9999"}} << false
                                           << QStringList{"Invalid Purchase Date format in row 3."} << 1;
        // The category decides whether an expiry is needed: a Surgical item passes without one.
        QTest::newRow("surgical without expiry") << QJsonObject{{"category", "Surgical"}, {"expDate", ""}} << false
                                                 << QStringList() << 1;
        // The margin is checked before the expiry, so its message comes first even though a
        // missing expiry ends the check. The expiry message is compared exactly, without a full
        // stop.
        QTest::newRow("no expiry stops")
            << QJsonObject{{"expDate", ""}, {"margin", "x"}} << false
            << QStringList{"Invalid margin value in row 3.", "Expiry date is required in row 3"} << 1;
        QTest::newRow("bad expiry") << QJsonObject{{"expDate", "45-45-2026"}} << false
                                    << QStringList{"Invalid Expiry Date format in row 3."} << 1;
        // The date is the day before the fixed clock. A loaded batch is not changed by itself: its
        // status stays 1 and the user is asked to set it.
        QTest::newRow("loaded and expired")
            << QJsonObject{{"expDate", "2026-06-14"}} << false
            << QStringList{"Item has expired in row 3. Please change status to Expired."} << 1;
        // A batch counts as expired on its expiry date already, not on the day after.
        QTest::newRow("expiring today counts") << QJsonObject{{"expDate", "2026-06-15"}} << false
                                               << QStringList{"Item has expired in row 3. Please change status to Expired."}
                                               << 1;
        QTest::newRow("loaded, expired, marked") << QJsonObject{{"expDate", "2026-06-14"}, {"inventoryStatus", 3}}
                                                 << false << QStringList() << 3;
        // For a new row the status follows the date: an expired one becomes 3 without a message.
        // The next row shows the reverse, where 3 with a date in 2030 goes back to 1.
        QTest::newRow("new and expired") << QJsonObject{{"expDate", "2026-06-14"}} << true << QStringList() << 3;
        QTest::newRow("new, marked expired, future") << QJsonObject{{"inventoryStatus", 3}} << true << QStringList()
                                                     << 1;
    }
    void validation()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(bool, isNew);
        QFETCH(QStringList, messages);
        QFETCH(int, statusAfter);
        const auto c = open({batch("I1", "B1", 1, 0), batch("I2", "B2", 1, 0), batch("I3", "B3", 1, 0)});
        // Position 2 is the third row, which is why the messages speak of row 3.
        const RowPtr row = c->inventoryRows().at(2);
        QJsonObject record = row->toJson();
        // The changes go through the row's JSON form, so the table can name fields by key. The
        // result is assigned into the row the controller already holds; a new row object would not
        // be seen by it.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            record.insert(it.key(), it.value());
        *row = InventoryEditRowData::fromJson(record);
        // Set after the assignment, which has just replaced the whole row, this flag included.
        row->isNewRow = isNew;
        QCOMPARE(c->validateRow(2), messages);
        // The messages are both returned and kept by the controller, and the two must agree.
        QCOMPARE(c->validationErrors(), messages);
        QCOMPARE(row->inventoryStatus, statusAfter);
        // Position 3 is one past the last row and gives no messages instead of reading beyond the
        // list.
        QVERIFY(c->validateRow(3).isEmpty());
    }

    // A supplier typed without its ID gets it from the store's list.
    void validationFindsTheSupplier()
    {
        // The name Bright belongs to SUP-2 in the supplier list that open scripts. Validation
        // writes that ID into the row as a side effect, so the row is complete before it is sent.
        QJsonObject b = batch("I1", "B1", 1, 0, 1, "Bright");
        b.remove("supplierID");
        const auto c = open({b});
        QVERIFY(c->validateRow(0).isEmpty());
        QCOMPARE(c->inventoryRows().at(0)->supplierID, QStringLiteral("SUP-2"));
    }

    // A load that was overtaken by a later one never replaces its rows.
    void anOvertakenLoadIsDropped()
    {
        const auto c = open({batch("I1", "FIRST", 1, 0)});
        // With the list held, both loads below can be under way at once and the test decides which
        // one is answered first.
        m_server->hold(kList);
        auto toggled = c->fetchAllInventoryDetailsToggle();
        auto reloaded = c->fetchInventoryBySkuID();
        // Both requests have to reach the server before either is answered, or there would be
        // nothing to overtake.
        QTRY_COMPARE(m_server->heldCount(kList), 2);
        // A held request gets the reply that is set when it is released. The later load is
        // answered first with NEWEST, then the earlier one with STALE.
        m_server->setReply(kList, {200, listReply({batch("I2", "NEWEST", 1, 0)})});
        QVERIFY(m_server->releaseNewest(kList));
        QVERIFY(waitForTask(std::move(reloaded)));
        QCOMPARE(batchNos(c->inventoryRows()), QStringList{"NEWEST"});
        m_server->setReply(kList, {200, listReply({batch("I3", "STALE", 1, 0)})});
        QVERIFY(m_server->release(kList));
        // The task of the overtaken load must still end. Its result is not checked; what counts is
        // that the rows stay as they are and that loading is over.
        waitForTask(std::move(toggled));
        QCOMPARE(batchNos(c->inventoryRows()), QStringList{"NEWEST"});
        QVERIFY(!c->isLoading());
    }

    // A new batch counts as saved only once the server gave its ID: a dismissed dialog
    // or a failed save leaves the row new, unsaved and editable, and the totals alone.
    void aNewBatchIsSavedOnlyWithItsID()
    {
        const auto c = open({batch("I1", "B1", 10, 0)});
        c->addNewRow();
        const qsizetype index = c->inventoryRows().size() - 1;
        const RowPtr row = c->inventoryRows().at(index);
        // These fields are enough to pass validation, so the outcomes below come from the dialog
        // and the server and not from a refused row.
        row->batchNo = "NB-1";
        row->mrp = "100";
        row->quantity = "4";
        row->effectivePurchasePrice = "50";
        row->expDate = "2030-01-31";
        // Stock sold before it was entered: 2 packs are still to be adjusted, which makes the save
        // ask through the dialog. From here on the name open means this object and hides the
        // helper of the same name.
        const QJsonObject open{{"skuID", "SKU-1"}, {"medicineName", "Parsanvo"}, {"salesID", "BRI-1"},
                               {"userID", "CUS-1"}, {"quantityToAdjust", 2}, {"tabletsToAdjust", 0}};
        m_server->setReply(kNegative, {200, QJsonDocument(QJsonObject{{"inventory_details", QJsonArray{open}}}).toJson()});
        // Set up before the save starts, because the save does not end until somebody answers the
        // dialog.
        whenTheDialogOpens([](NegativeInventoryAdjustDialog *d) { d->reject(); });
        QVERIFY(!waitForTask(c->saveRow(index)));
        QVERIFY(row->isNewRow && !row->saved && row->inventoryID.isEmpty());
        QCOMPARE(c->inventoryItems().totalQuantity, QStringLiteral("10"));
        QCOMPARE(c->pendingFocusInventoryID(), std::nullopt);
        // Dismissing the dialog ends the save before anything is sent, so no edit request may have
        // been counted.
        QCOMPARE(m_server->countFor(kEdit), 0);
        QVERIFY(!c->isLoading() && !c->isActionRunning());

        // No open negative stock, and the save fails.
        m_server->setReply(kNegative, {200, R"({"inventory_details": []})"});
        // An empty list of negative stock skips the dialog, so this time the save gets as far as
        // the edit request and fails there.
        m_server->setReply(kEdit, {500, R"({"error": "down"})"});
        QVERIFY(!waitForTask(c->saveRow(index)));
        QVERIFY(row->isNewRow && !row->saved);
        QCOMPARE(row->batchNo, QStringLiteral("NB-1"));
        QCOMPARE(c->inventoryItems().totalQuantity, QStringLiteral("10"));

        // Saved: the totals move by the packs, a second unsaved row rides across the reload.
        c->addNewRow();
        const RowPtr other = c->inventoryRows().last();
        m_server->setReply(kEdit, {200, R"({"inventoryID": "INV-9"})"});
        // The reload must report what the save has already added: 10 packs and 4 new ones make 14.
        // It lists the new batch under the ID the server gave.
        m_server->setReply(kList, {200, listReply({batch("I1", "B1", 10, 0), batch("INV-9", "NB-1", 4, 0)}, 14)});
        QVERIFY(waitForTask(c->saveRow(index)));
        QCOMPARE(row->inventoryID, QStringLiteral("INV-9"));
        QVERIFY(!row->isNewRow && row->saved);
        QCOMPARE(c->pendingFocusInventoryID(), std::optional<QString>("INV-9"));
        // The empty text at the end is the second new row, which has no batch number yet. The
        // saved row is now listed once, from the server, and not a second time as a leftover new
        // row.
        QCOMPARE(batchNos(c->inventoryRows()), (QStringList{"B1", "NB-1", ""}));
        QCOMPARE(c->inventoryRows().last(), other);
        QCOMPARE(c->unfilteredRows().last(), other);
        QCOMPARE(c->inventoryItems().totalQuantity, QStringLiteral("14"));
        QVERIFY(!m_told.isEmpty());
        // The save was sent with an empty ID, which is how the request stands for a new batch;
        // INV-9 came back in the reply.
        QCOMPARE(lastBody(kEdit).value("data").toArray().at(0).toObject().value("inventoryID").toString(), QString());
    }

    // Saving an existing batch: the totals move by the difference; a status no longer
    // shown takes the row away; loose units of a SKU that does not sell loose go unchanged.
    void savingAnExistingBatch()
    {
        // 13 is the sum of 10 and 3 packs. The SKU does not sell loose, though the first batch
        // still holds 4 loose units.
        const auto c = open({batch("I1", "B1", 10, 4), batch("I2", "B2", 3, 0)}, false, 13);
        const RowPtr row = c->inventoryRows().at(0);
        row->quantity = "12";
        m_server->setReply(kEdit, {200, R"({"inventoryID": "I1"})"});
        // Holding the reload opens a gap between the saved edit and the new list, where the
        // controller's own change to the total can be seen.
        m_server->hold(kList);
        auto saving = c->saveRow(0);
        QTRY_COMPARE(m_server->heldCount(kList), 1);
        // Before the reload: raised by 2.
        QCOMPARE(c->inventoryItems().totalQuantity, QStringLiteral("15"));
        // The saved quantity becomes the new starting point. Left at 10, the next save would add
        // the same 2 packs again.
        QCOMPARE(row->originalQuantity, 12);
        QVERIFY(m_server->release(kList));
        QVERIFY(waitForTask(std::move(saving)));
        const QJsonObject sent = lastBody(kEdit).value("data").toArray().at(0).toObject();
        QCOMPARE(sent.value("quantity").toInt(), 12);
        // The 4 loose units go back as they came. Sending 0 for them because they cannot be sold
        // singly would wipe them from the stock.
        QCOMPARE(sent.value("tablets").toInt(), 4);
        QCOMPARE(sent.value("expDate").toString(), QStringLiteral("2030-01-31"));
        QCOMPARE(lastBody(kEdit).value("negativeInventoryToAdjust").toArray(), QJsonArray());
        QCOMPARE(c->pendingFocusInventoryID(), std::optional<QString>("I1"));
    }

    void aSaveToAStatusNotShown()
    {
        const auto c = open({batch("I1", "B1", 10, 0), batch("I2", "B2", 3, 0)}, true, 13);
        // Status 4 is one of those the grid does not show, so a successful save has to remove the
        // row.
        c->inventoryRows().at(1)->inventoryStatus = 4;
        m_server->setReply(kEdit, {200, R"({"inventoryID": "I2"})"});
        // The reload still lists it (the server has not caught up): it goes all the same.
        QVERIFY(waitForTask(c->saveRow(1)));
        QCOMPARE(batchNos(c->inventoryRows()), QStringList{"B1"});
        QCOMPARE(batchNos(c->unfilteredRows()), QStringList{"B1"});
        // The row is gone, so there is nothing left to bring into focus after the reload.
        QCOMPARE(c->pendingFocusInventoryID(), std::nullopt);
        QCOMPARE(c->inventoryItems().totalQuantity, QStringLiteral("13"));
    }

    void aRefusedValidationKeepsWhatWasTyped()
    {
        const auto c = open({batch("I1", "B1", 10, 0)});
        const RowPtr row = c->inventoryRows().at(0);
        row->mrp = "abc";
        // A valid date in day-first form. Validation rewrites it as 2030-01-31 even though the MRP
        // stops the save, while the faulty MRP stays as typed so that the user can correct it.
        row->expDate = "31/01/2030";
        QVERIFY(!waitForTask(c->saveRow(0)));
        QCOMPARE(c->validationErrors(), QStringList{"MRP should be greater than 0 in row 1."});
        QCOMPARE(row->mrp, QStringLiteral("abc"));
        QCOMPARE(row->expDate, QStringLiteral("2030-01-31"));
        QCOMPARE(m_server->countFor(kEdit), 0);
        // With one row, position 5 does not exist; the save gives false instead of reading past
        // the list.
        QVERIFY(!waitForTask(c->saveRow(5)));
    }

    // A status change shows only once the server took it.
    void aStatusChangeNeedsA200()
    {
        const auto c = open({batch("I1", "B1", 1, 0), batch("I2", "B2", 1, 0), batch("I3", "B3", 1, 0)});
        c->toggleCheckbox(0, true);
        c->toggleCheckbox(2, true);
        m_server->setReply(kStatus, {500, R"({"error": "down"})"});
        // The server refuses, so the statuses must still be 1. Changing the rows first and asking
        // later would leave them at 2.
        QVERIFY(!waitForTask(c->updateMultipleInventoryStatus("2")));
        for (const RowPtr &row : c->inventoryRows())
            QCOMPARE(row->inventoryStatus, 1);
        QVERIFY(!c->isLoading());
        m_server->setReply(kStatus, {200, R"({"message": "ok"})"});
        QVERIFY(waitForTask(c->updateMultipleInventoryStatus("2")));
        QCOMPARE(c->inventoryRows().at(0)->inventoryStatus, 2);
        QCOMPARE(c->inventoryRows().at(1)->inventoryStatus, 1);
        QCOMPARE(c->inventoryRows().at(2)->inventoryStatus, 2);
        // The selection outlives the change, and the last call of this test relies on it.
        QCOMPARE(c->selectedCount(), 2);
        const QJsonArray sent = lastBody(kStatus).value("data").toArray();
        // The two selected rows are sent, in the order of the grid, so I3 comes second and I2 is
        // not in the request.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).toObject().value("inventoryID").toString(), QStringLiteral("I3"));
        QCOMPARE(sent.at(1).toObject().value("inventoryStatus").toInt(), 2);
        // A text that is no code gives Sellable.
        QVERIFY(waitForTask(c->updateMultipleInventoryStatus("x")));
        QCOMPARE(c->inventoryRows().at(0)->inventoryStatus, 1);
    }

    // A deletion removes the rows and lowers the totals only once the server took it.
    void aDeletionNeedsA200()
    {
        // The packs add up to the 10 passed as the total. The loose total is left at its default
        // of 0, although the batches hold 3 loose units between them.
        const auto c = open({batch("I1", "B1", 3, 1, 1, "Apex"), batch("I2", "B2", 5, 2, 1, "Bright"),
                             batch("I3", "B3", 2, 0, 1, "Apex")},
                            true, 10);
        c->toggleCheckbox(0, true);
        c->toggleCheckbox(1, true);
        m_server->setReply(kStatus, {500, R"({"error": "down"})"});
        QVERIFY(!waitForTask(c->deleteSelectedItems()));
        QCOMPARE(c->inventoryRows().size(), 3);
        QCOMPARE(c->inventoryItems().totalQuantity, QStringLiteral("10"));
        QVERIFY(!c->isDeleting());
        m_server->setReply(kStatus, {200, R"({"message": "ok"})"});
        QVERIFY(waitForTask(c->deleteSelectedItems()));
        QCOMPARE(batchNos(c->inventoryRows()), QStringList{"B3"});
        QCOMPARE(batchNos(c->unfilteredRows()), QStringList{"B3"});
        // 10 less the 3 and 5 packs deleted.
        QCOMPARE(c->inventoryItems().totalQuantity, QStringLiteral("2"));
        // 0 less the 1 and 2 loose units deleted. The total is lowered by plain subtraction and is
        // not held at zero.
        QCOMPARE(c->inventoryItems().totalTablets, QStringLiteral("-3"));
        // Bright had no batch but the deleted one, so it is no longer suggested.
        QCOMPARE(c->supplierFilterSuggestions(), QStringList{"Apex"});
        // The batch left over has 2 packs at 50.
        QCOMPARE(c->totalValueAtCost().toText(), QStringLiteral("100.00"));
        // A deletion is sent as a change to status 7, on the same path as any other status change.
        // Status 7 is one the load leaves out, so a deleted batch does not come back.
        for (const QJsonValue &sent : lastBody(kStatus).value("data").toArray())
            QCOMPARE(sent.toObject().value("inventoryStatus").toInt(), 7);
        QVERIFY(!c->isDeleting());
    }

    // Totals the server did not send as whole numbers come from the reload after a deletion.
    void aDeletionWithoutWholeTotals()
    {
        // A null total leaves the controller with an empty text, from which no packs can be
        // subtracted.
        const auto c = open({batch("I1", "B1", 3, 0), batch("I2", "B2", 5, 0)}, true, QJsonValue());
        QCOMPARE(c->inventoryItems().totalQuantity, QString());
        c->toggleCheckbox(0, true);
        m_server->setReply(kStatus, {200, R"({"message": "ok"})"});
        // Set before the deletion, because the reload follows within the same task. Its total of 5
        // is the packs of the batch that remains.
        m_server->setReply(kList, {200, listReply({batch("I2", "B2", 5, 0)}, 5)});
        QVERIFY(waitForTask(c->deleteSelectedItems()));
        QCOMPARE(c->inventoryItems().totalQuantity, QStringLiteral("5"));
        QCOMPARE(batchNos(c->inventoryRows()), QStringList{"B2"});
        QVERIFY(!c->isDeleting());
    }

    // One change at a time: while a save waits for the server, others are ignored.
    void oneChangeAtATime()
    {
        const auto c = open({batch("I1", "B1", 3, 0), batch("I2", "B2", 5, 0)});
        c->toggleCheckbox(1, true);
        m_server->setReply(kEdit, {200, R"({"inventoryID": "I1"})"});
        // The save is kept waiting at the server, so the calls below arrive while it is still
        // running.
        m_server->hold(kEdit);
        auto first = c->saveRow(0);
        QTRY_COMPARE(m_server->heldCount(kEdit), 1);
        QVERIFY(c->isActionRunning());
        // A refused action ends at once with false and is not queued. If it waited its turn, this
        // call would hang on the held reply. The same goes for the status change, the deletion and
        // the return below.
        QVERIFY(!waitForTask(c->saveRow(0)));
        QVERIFY(!waitForTask(c->updateMultipleInventoryStatus("2")));
        QVERIFY(!waitForTask(c->deleteSelectedItems()));
        QVERIFY(!waitForTask(c->handleReturn(c->inventoryRows().at(0), "1")));
        QVERIFY(!c->isDeleting());
        QVERIFY(m_server->release(kEdit));
        QVERIFY(waitForTask(std::move(first)));
        // One edit and no status change in total: the refused calls sent nothing, neither then nor
        // after the first save was done.
        QCOMPARE(m_server->countFor(kEdit), 1);
        QCOMPARE(m_server->countFor(kStatus), 0);
        QVERIFY(!c->isActionRunning());
    }

    void aReturnIsCheckedBeforeItIsSent()
    {
        const auto c = open({batch("I1", "B1", 10, 0)});
        const RowPtr row = c->inventoryRows().at(0);
        // The batch has 10 packs, so 11 is more than can go back. Zero and letters are refused
        // too, and the count below shows that none of the three reached the server.
        QVERIFY(!waitForTask(c->handleReturn(row, "11")));
        QVERIFY(!waitForTask(c->handleReturn(row, "0")));
        QVERIFY(!waitForTask(c->handleReturn(row, "abc")));
        QCOMPARE(m_server->countFor("/handlePurchaseReturnFromInventory/"), 0);
        m_server->setReply("/handlePurchaseReturnFromInventory/", {500, R"({"error": "down"})"});
        // A valid return that the server turns down leaves the quantity at 10 and the row in
        // place.
        QVERIFY(!waitForTask(c->handleReturn(row, "4")));
        QCOMPARE(row->quantity, QStringLiteral("10"));
        QCOMPARE(c->inventoryRows().size(), 1);
    }

    // A controller gone while its load waits is left alone by the reply.
    void aControllerGoneWhileLoading()
    {
        m_server->setReply(kSku, {200, skuReply(true)});
        m_server->hold(kList);
        auto c = std::make_unique<InventoryController>(m_fixture->pushPage(), InventoryItem(), "Parsanvo",
                                                      InventoryController::ChangedCallback(), false, "SKU-1");
        // The request has to be at the server before the controller is destroyed; otherwise there
        // would be no late reply to test.
        QTRY_COMPARE(m_server->heldCount(kList), 1);
        c.reset();
        m_server->setReply(kList, {200, listReply({batch("I1", "B1", 1, 0)})});
        QVERIFY(m_server->release(kList));
        // The late reply needs a running event loop to arrive. Passing means that nothing touched
        // the destroyed controller during these 50 milliseconds.
        QTest::qWait(50);
    }
};

// The controller works on a page and opens a dialog, so this test needs a full application with
// windows and not just a core one.
QTEST_MAIN(TestBySkuController)
#include "test_by_sku_controller.moc"

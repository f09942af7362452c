// The by-expiry table's controller: what it keeps and shows, its filters, sort,
// selection and edit mode, the price arithmetic, the bodies it sends and what
// it does with the answers, against scripted replies and the stand-in.
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "inventory/by_expiry/controllers/inventory_controller.h"
#include "inventory/services/inventory_services.h"
#include "purchase/models/purchase_view_model.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace InventoryByExpiry;

namespace {

// Builds a record through the same fromJson the program uses. A batch that names neither quantity
// gets one pack, because the controller drops batches without stock and the test would lose its
// row. A quantity given as null counts as named and stays null.
InventoryRecordPtr record(const QJsonObject &json)
{
    QJsonObject withStock = json;
    if (!withStock.contains("quantityBulk") && !withStock.contains("quantityLoose"))
        withStock.insert("quantityBulk", 1);
    return InventoryRecordPtr::create(InventoryModel::fromJson(withStock));
}

QJsonObject supplier(const QString &id, const QString &name)
{
    return QJsonObject{{"supplierID", id}, {"entityName", name}};
}

// The hsn sits on the SKU here, not on the batch. The purchase bodies differ in whether they carry
// it, which theDraftBody checks.
QJsonObject sku(const QString &id, const QString &name)
{
    return QJsonObject{{"skuID", id}, {"medicine_name", name}, {"hsn", "3004"}};
}

// Five batches of three suppliers (one batch without a supplier, one without a SKU).
QList<InventoryRecordPtr> shelf()
{
    // A, C and E share supplier S1, the expiry dates are out of order and C has none. The given
    // order, the sorted order and the filtered order can therefore be told apart by their ids
    // alone.
    return {
        record({{"inventoryID", "A"}, {"supplier", supplier("S1", "Zenvora Pharma")}, {"sku", sku("K1", "Dolvex 650")},
                {"expiry", "2026-05-10"}}),
        record({{"inventoryID", "B"}, {"supplier", supplier("S2", "Medorra Agencies")}, {"sku", sku("K2", "DOLVEX Syrup")},
                {"expiry", "2025-01-31"}}),
        record({{"inventoryID", "C"}, {"supplier", supplier("S1", "Zenvora Pharma")}, {"sku", sku("K3", "Parsanvo 500")}}),
        record({{"inventoryID", "D"}, {"sku", sku("K4", "Dolvex Kid")}, {"expiry", "2027-12-01"}}),
        record({{"inventoryID", "E"}, {"supplier", supplier("S1", "Zenvora Pharma")}, {"expiry", "2025-06-30"}}),
    };
}

// Turns a list into its ids, so that one comparison checks both content and order. A batch without
// an id shows as "?" instead of vanishing from the list.
QStringList idsOf(const QList<InventoryRecordPtr> &records)
{
    QStringList ids;
    for (const InventoryRecordPtr &r : records)
        ids.append(r->inventoryID.value_or("?"));
    return ids;
}

// Searches the original items, so a batch hidden by a filter is still found. An unknown id gives a
// null pointer, and the callers use the result unchecked, so they must ask for an id the
// controller holds.
InventoryRecordPtr byId(const InventoryController &controller, const QString &id)
{
    for (const InventoryRecordPtr &r : controller.originalInventoryItems())
        if (r->inventoryID == id)
            return r;
    return {};
}

// A body that is not a JSON object comes back as an empty object, so the checks on its fields fail
// instead of crashing.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The answer to a return that went through: one batch processed, nothing failed or skipped, one
// draft created. It is built before main() runs and only read afterwards.
const QByteArray kReturned = json(QJsonObject{{"success", true},
                                              {"processed", 1},
                                              {"failed", 0},
                                              {"skippedCount", 0},
                                              {"errors", QJsonArray{}},
                                              {"inventoryUpdateWarnings", QJsonArray{}},
                                              {"draftsCreated", QJsonArray{"PRD-1"}},
                                              {"message", "ok"}});

} // namespace

// Each test builds its own controller, drives it by the calls the table would make and checks the
// lists, the flags and the records. Tests that talk to a server first point the global base URL at
// their own ScriptedServer, then read back the recorded requests. The window that shows messages
// comes from m_fixture, which is new for each test and each data row.
class TestByExpiryController : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

    // Reads the message now on show in the fixture's window. No bar gives an empty string, so a
    // missing message fails a comparison with text instead of dereferencing null.
    QString lastFlash() const
    {
        FlashBar *bar = FlashBar::current(m_fixture->window());
        return bar ? bar->text() : QString();
    }

private Q_SLOTS:
    // Qt Test calls this before each test function, and before each row of a data-driven one, so
    // no row sees the window or messages of the row before.
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    // Destroys the old fixture before init() builds the next. Without this, the assignment in
    // init() would construct the new one while the old one was still alive.
    void cleanup() { m_fixture.reset(); }

    void batchesWithoutStockAreLeftOut()
    {
        // Covers both quantities at zero, a quantity of null, loose units only and packs only.
        // Either kind of stock is enough to keep a batch, and null counts like zero.
        InventoryController controller({record({{"inventoryID", "none"}, {"quantityBulk", 0}, {"quantityLoose", 0}}),
                                        record({{"inventoryID", "absent"}, {"quantityBulk", QJsonValue()}}),
                                        record({{"inventoryID", "loose"}, {"quantityBulk", 0}, {"quantityLoose", 5}}),
                                        record({{"inventoryID", "packs"}, {"quantityBulk", 2}})});
        QCOMPARE(idsOf(controller.inventoryItems()), (QStringList{"loose", "packs"}));
        // The batches are left out of the original list too, so no later filter change can bring
        // them back.
        QCOMPARE(idsOf(controller.originalInventoryItems()), (QStringList{"loose", "packs"}));
        QVERIFY(controller.selectedItems().isEmpty());
    }

    void supplierSuggestionsAreDistinctInFirstOrder()
    {
        QList<InventoryRecordPtr> rows = shelf();
        // A supplier whose name is empty must yield no suggestion, and neither does batch D, which
        // has no supplier at all.
        rows.append(record({{"inventoryID", "F"}, {"supplier", supplier("S3", "")}}));
        rows.append(record({{"inventoryID", "G"}, {"supplier", supplier("S4", "Axiom")}}));
        InventoryController controller(rows);
        // S1 supplies three batches but is listed once. "Axiom" comes last because its batch does,
        // so the order is that of first appearance and not the alphabet.
        QCOMPARE(controller.supplierSuggestions(), (QStringList{"Zenvora Pharma", "Medorra Agencies", "Axiom"}));
    }

    void theListsShareOneObjectPerBatch()
    {
        InventoryController controller(shelf());
        const InventoryRecordPtr a = controller.inventoryItems().first();
        controller.toggleSelection(a, true);
        // Comparing the shared pointers compares addresses, so this proves the lists hold the same
        // object and not an equal copy.
        QVERIFY(controller.selectedItems().first() == a);
        QVERIFY(controller.originalInventoryItems().first() == a);
        // An edit made through one list has to show in the others, since the table, the selection
        // and the save all work on these records.
        controller.selectedItems().first()->regBulkDiscount = "12";
        QCOMPARE(controller.originalInventoryItems().first()->regBulkDiscount, QStringLiteral("12"));
    }

    void filters_data()
    {
        // Steps run from left to right on a fresh shelf, and "shown" is the list of ids expected
        // after the last of them, in order.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown");
        // Steps: "supplier=<text>" and "sku=<text>" set the text and filter; "reset-supplier", "reset-sku".
        QTest::newRow("supplier exact") << QStringList{"supplier=Zenvora Pharma"} << QStringList{"A", "C", "E"};
        // The supplier is matched as a whole and exact name, while the SKU name is matched as a
        // part of the text in any case.
        QTest::newRow("supplier differs in case") << QStringList{"supplier=zenvora pharma"} << QStringList{};
        QTest::newRow("supplier with a blank more") << QStringList{"supplier=Zenvora Pharma "} << QStringList{};
        // E has no SKU and C is "Parsanvo 500", so A, B and D remain.
        QTest::newRow("name in any case") << QStringList{"sku=dOlVeX"} << QStringList{"A", "B", "D"};
        QTest::newRow("name within supplier")
            << QStringList{"supplier=Zenvora Pharma", "sku=DOLVEX"} << QStringList{"A"};
        QTest::newRow("supplier within name")
            << QStringList{"sku=dolvex", "supplier=Zenvora Pharma"} << QStringList{"A"};
        // Removing one filter must apply the other again from the full list. Narrowing only the
        // rows already shown would leave A alone instead of A, B and D.
        QTest::newRow("supplier removed, name kept")
            << QStringList{"supplier=Zenvora Pharma", "sku=dolvex", "reset-supplier"} << QStringList{"A", "B", "D"};
        QTest::newRow("name removed, supplier kept")
            << QStringList{"supplier=Zenvora Pharma", "sku=dolvex", "reset-sku"} << QStringList{"A", "C", "E"};
        // Filtering by an empty text lets through the batches without a supplier or a SKU as well,
        // so D and E are in the list.
        QTest::newRow("empty texts show all") << QStringList{"supplier=", "sku="} << QStringList{"A", "B", "C", "D", "E"};
        // The name text emptied in the field while its filter stays on: a batch without a
        // SKU still does not pass it.
        QTest::newRow("no SKU never passes the name filter")
            << QStringList{"sku=o", "text-sku=", "supplier=Zenvora Pharma"} << QStringList{"A", "C"};
        // Likewise the supplier text emptied while its filter stays on: no batch has a
        // supplier of no name, and one without a supplier does not count as one.
        QTest::newRow("no supplier never passes the supplier filter")
            << QStringList{"supplier=Zenvora Pharma", "text-supplier=", "sku=dolvex"} << QStringList{};
    }
    // Plays the steps of one row against a new controller. Setting a text and applying its filter
    // are separate calls, which the "text-" steps use to change the text alone.
    void filters()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        InventoryController controller(shelf());
        for (const QString &step : steps) {
            // Takes what follows the first "=". The reset steps have none and give an empty value,
            // which they do not use.
            const QString value = step.section('=', 1);
            if (step.startsWith("supplier=")) {
                controller.setSupplierFilterText(value);
                controller.filterBySupplier();
            } else if (step.startsWith("sku=")) {
                controller.setSkuFilterText(value);
                controller.filterBySku();
            } else if (step.startsWith("text-sku=")) {
                // Sets the text without filterBySku(), so the filter stays on and meets the new
                // text only when another filter is applied.
                controller.setSkuFilterText(value);
            } else if (step.startsWith("text-supplier=")) {
                controller.setSupplierFilterText(value);
            } else if (step == "reset-supplier") {
                controller.resetFilterBySupplier();
            } else if (step == "reset-sku") {
                controller.resetFilterBySku();
            }
        }
        QCOMPARE(idsOf(controller.inventoryItems()), shown);
        // Filtering changes only what is shown. The original list keeps its five batches, which is
        // what lets a reset bring rows back.
        QCOMPARE(controller.originalInventoryItems().size(), 5);
    }

    void filterFlagsFollowTheTexts()
    {
        InventoryController controller(shelf());
        controller.setSupplierFilterText("Zenvora Pharma");
        controller.filterBySupplier();
        QVERIFY(controller.isSupplierFilterActive());
        controller.setSkuFilterText("dol");
        controller.filterBySku();
        QVERIFY(controller.isSkuFilterActive());
        // A reset clears both the flag and the text of its own filter and leaves the other filter
        // on.
        controller.resetFilterBySupplier();
        QVERIFY(!controller.isSupplierFilterActive());
        QVERIFY(controller.supplierFilterText().isEmpty());
        QVERIFY(controller.isSkuFilterActive());
    }

    // The rows in edit are not closed when a filter clears the ticks. Edit mode therefore runs on
    // with an empty selection, and the save has to know the edited records by other means than the
    // ticks.
    void aFilterEmptiesTheSelectionButKeepsEditMode()
    {
        InventoryController controller(shelf());
        controller.toggleSelectAll(true);
        controller.setEditMode();
        controller.setSkuFilterText("dolvex");
        controller.filterBySku();
        QVERIFY(controller.selectedItems().isEmpty());
        QVERIFY(controller.isEditMode());
        QVERIFY(!byId(controller, "A")->isViewMode);
        // No row stays ticked outside the selection.
        for (const InventoryRecordPtr &r : controller.originalInventoryItems())
            QVERIFY(!r->isSelected);
    }

    void twoSortsGiveEarliestThenLatest()
    {
        InventoryController controller(shelf());
        // The flag tells which way the next click will sort, not how the rows stand now: the shelf
        // is unsorted here and the flag is already true.
        QVERIFY(controller.isSortAscending());
        controller.onSortClick();
        // C has no expiry date and goes last when the earliest come first.
        QCOMPARE(idsOf(controller.inventoryItems()), (QStringList{"B", "E", "A", "D", "C"}));
        QVERIFY(!controller.isSortAscending());
        controller.onSortClick();
        // The second click turns the order round completely, so C, without a date, now leads.
        QCOMPARE(idsOf(controller.inventoryItems()), (QStringList{"C", "D", "A", "E", "B"}));
        QVERIFY(controller.isSortAscending());
    }

    void aFilterAfterASortStartsFromTheGivenOrder()
    {
        InventoryController controller(shelf());
        controller.onSortClick();
        controller.setSupplierFilterText("Zenvora Pharma");
        controller.filterBySupplier();
        // The sorted rows would give E, A, C. The filter builds its list from the original items,
        // so the sort is gone and the three stand as given.
        QCOMPARE(idsOf(controller.inventoryItems()), (QStringList{"A", "C", "E"}));
    }

    void untickingTheLastEndsEditMode()
    {
        InventoryController controller(shelf());
        // Counts notifications from here on, and the three calls below must raise one each.
        QSignalSpy changed(&controller, &ChangeNotifier::changed);
        const InventoryRecordPtr a = byId(controller, "A");
        controller.toggleSelection(a, true);
        QVERIFY(controller.atleastOneSelected());
        controller.setEditMode();
        QVERIFY(controller.isEditMode());
        QVERIFY(!a->isViewMode);
        controller.toggleSelection(a, false);
        QVERIFY(!controller.atleastOneSelected());
        QVERIFY(!controller.isEditMode());
        // Ending edit mode closes the rows again, so a is read-only although it was open a moment
        // ago.
        for (const InventoryRecordPtr &r : controller.originalInventoryItems())
            QVERIFY(r->isViewMode);
        // One for the tick, one for edit mode and one for the untick. The untick also ends edit
        // mode but still notifies only once.
        QCOMPARE(changed.count(), 3);
    }

    void aSecondTickSelectsOnce()
    {
        InventoryController controller(shelf());
        controller.toggleSelection(byId(controller, "A"), true);
        // Ticking a ticked row must change nothing. A second entry in the selection would send the
        // batch twice in one save.
        controller.toggleSelection(byId(controller, "A"), true);
        QCOMPARE(idsOf(controller.selectedItems()), QStringList{"A"});
        // Edit mode was not turned on here, so a ticked record counts as one to save even before
        // that.
        QCOMPARE(InventoryController::discountUpdateBody(controller.recordsToSave()).value("data").toArray().size(), 1);
    }

    void selectAllTicksTheShownOnly()
    {
        InventoryController controller(shelf());
        controller.setSupplierFilterText("Zenvora Pharma");
        controller.filterBySupplier();
        // B and D are hidden by the filter and must stay unticked, or a bulk update would change
        // rows the user cannot see.
        controller.toggleSelectAll(true);
        QCOMPARE(idsOf(controller.selectedItems()), (QStringList{"A", "C", "E"}));
        QVERIFY(!byId(controller, "B")->isSelected);
        controller.setEditMode();
        // Unticking all the shown rows leaves nothing selected, and that ends edit mode just as
        // unticking the last single row does.
        controller.toggleSelectAll(false);
        QVERIFY(controller.selectedItems().isEmpty());
        QVERIFY(!controller.isEditMode());
        QVERIFY(!byId(controller, "A")->isSelected);
    }

    void editModeOpensOnlyTheSelected()
    {
        InventoryController controller(shelf());
        controller.toggleSelection(byId(controller, "C"), true);
        controller.toggleSelection(byId(controller, "A"), true);
        // The selection keeps the order of the ticks, not the order of the table.
        QCOMPARE(idsOf(controller.selectedItems()), (QStringList{"C", "A"}));
        // Edit mode is one flag on the controller, while isViewMode is kept per record. Only the
        // records selected at this moment are opened.
        controller.setEditMode();
        QVERIFY(!byId(controller, "A")->isViewMode);
        QVERIFY(!byId(controller, "C")->isViewMode);
        QVERIFY(byId(controller, "B")->isViewMode);
    }

    void recalculation_data()
    {
        QTest::addColumn<QJsonObject>("json");
        // The texts are as typed into the four fields. Both lists put regular before premium and
        // loose before bulk, and the test reads them by position.
        QTest::addColumn<QStringList>("discounts"); // regLoose, regBulk, premLoose, premBulk
        QTest::addColumn<QStringList>("prices");    // regLoose, regBulk, preLoose, preBulk
        // 100 less 10 % is 90.00 for the pack, and a tenth of it, 9.00, for one tablet. The
        // premium prices have no discount and show 100.00 and 10.00.
        QTest::newRow("10 % of 100, ten a pack")
            << QJsonObject{{"mrp", 100}, {"pack", "10 Tablets"}} << QStringList{"10", "10", "0", "0"}
            << QStringList{"9.00", "90.00", "10.00", "100.00"};
        // Without a number the pack counts as one unit, so the loose price equals the pack price.
        QTest::newRow("no number in the pack")
            << QJsonObject{{"mrp", 100}, {"pack", "Strip"}} << QStringList{"10", "10", "0", "0"}
            << QStringList{"90.00", "90.00", "100.00", "100.00"};
        QTest::newRow("no pack") << QJsonObject{{"mrp", 100}} << QStringList{"10", "10", "20", "20"}
                                 << QStringList{"90.00", "90.00", "80.00", "80.00"};
        // Taken as it stands, a pack of 0 would mean a division by zero. As 1 it gives 50.00 for
        // both prices.
        QTest::newRow("pack 0 counts as 1") << QJsonObject{{"mrp", 50}, {"pack", "0"}} << QStringList{"0", "0", "0", "0"}
                                            << QStringList{"50.00", "50.00", "50.00", "50.00"};
        QTest::newRow("1x10 is ten") << QJsonObject{{"mrp", 100}, {"pack", "1x10"}} << QStringList{"10", "10", "0", "0"}
                                     << QStringList{"9.00", "90.00", "10.00", "100.00"};
        // A missing MRP gives prices of 0.00, not unset ones. The test dereferences the prices, so
        // they have to be there.
        QTest::newRow("no MRP") << QJsonObject{{"pack", "10"}} << QStringList{"10", "10", "10", "10"}
                                << QStringList{"0.00", "0.00", "0.00", "0.00"};
        // The four texts are a word, nothing, a number with a percent sign and one with a comma.
        // Each counts as no discount, which leaves 80.00 a pack and 80.00 / 4 = 20.00 loose.
        QTest::newRow("not a number counts as 0")
            << QJsonObject{{"mrp", 80}, {"pack", "4"}} << QStringList{"abc", "", "5%", "1,5"}
            << QStringList{"20.00", "80.00", "20.00", "80.00"};
        // Half of 12.35 is 6.175, exactly between two paise, and becomes 6.18.
        QTest::newRow("half a paisa away from zero")
            << QJsonObject{{"mrp", "12.35"}, {"pack", "1"}} << QStringList{"50", "50", "0", "0"}
            << QStringList{"6.18", "6.18", "12.35", "12.35"};
        // 10.01 less 7.5 % is 9.25925, rounded to 9.26, and a third of that is 3.0867, shown as
        // 3.09. Without a discount, 10.01 / 3 gives 3.34.
        QTest::newRow("pack price rounded before the division")
            << QJsonObject{{"mrp", "10.01"}, {"pack", "3"}} << QStringList{"0", "0", "7.5", "7.5"}
            << QStringList{"3.34", "10.01", "3.09", "9.26"};
        // 29.02 less 8 % is 26.6984, so 26.70 a pack and 2.67 loose. Less 12.5 % it is 25.3925, so
        // 25.39 a pack and 2.539, shown as 2.54, loose.
        QTest::newRow("decimal discount") << QJsonObject{{"mrp", "29.02"}, {"pack", "10 Tablets"}}
                                          << QStringList{"8", "8", "12.5", "12.5"}
                                          << QStringList{"2.67", "26.70", "2.54", "25.39"};
    }
    void recalculation()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QStringList, discounts);
        QFETCH(QStringList, prices);
        InventoryController controller({record(json)});
        controller.toggleSelectAll(true);
        // Created after the tick, so that only the notifications of the bulk update are counted.
        QSignalSpy changed(&controller, &ChangeNotifier::changed);
        controller.applyBulkUpdate({{"regLoose", discounts[0]},
                                    {"regBulk", discounts[1]},
                                    {"premLoose", discounts[2]},
                                    {"premBulk", discounts[3]}});
        // Four discounts and four prices change, yet the view is told once, when they are
        // consistent with each other.
        QCOMPARE(changed.count(), 1);
        const InventoryRecordPtr r = controller.inventoryItems().first();
        // The discount is kept as the text that was typed, even "abc" or "5%". It is read as a
        // number only for the arithmetic and for the body that is sent.
        QCOMPARE(r->regLooseDiscount, discounts[0]);
        QCOMPARE(r->regBulkDiscount, discounts[1]);
        QCOMPARE(r->preLooseDiscount, discounts[2]);
        QCOMPARE(r->preBulkDiscount, discounts[3]);
        QCOMPARE(r->regLoosePrice->toText(2), prices[0]);
        QCOMPARE(r->regBulkPrice->toText(2), prices[1]);
        QCOMPARE(r->preLoosePrice->toText(2), prices[2]);
        QCOMPARE(r->preBulkPrice->toText(2), prices[3]);
        // Edit mode is on; the row stays read-only until One by One opens it.
        QVERIFY(controller.isEditMode());
        QVERIFY(r->isViewMode);
    }

    void bulkUpdateTouchesTheSelectedOnly()
    {
        InventoryController controller(shelf());
        controller.toggleSelection(byId(controller, "B"), true);
        controller.applyBulkUpdate({{"regLoose", "1"}, {"regBulk", "2"}, {"premLoose", "3"}, {"premBulk", "4"}});
        QCOMPARE(byId(controller, "B")->preBulkDiscount, QStringLiteral("4"));
        QCOMPARE(byId(controller, "A")->preBulkDiscount, QStringLiteral("0"));
        // A was not selected, so its discount is still "0" and no price has been worked out for
        // it.
        QVERIFY(!byId(controller, "A")->regBulkPrice);
    }

    void recalculationLeavesMarginAndEffectivePrice()
    {
        // An MRP of 0 would make a margin worked out from it meaningless, so the record brings its
        // own margin and purchase price to see whether they survive.
        const InventoryRecordPtr r = record({{"mrp", 0}, {"margin", 12.5}, {"effectivePurchasePrice", 8}, {"pack", "10"}});
        InventoryController controller({r});
        controller.completeCalculationFunction(r);
        // The recalculation writes sales prices only. The stored margin stays at 12.5 although
        // shownMargin() gives 0 for this record.
        QCOMPARE(r->margin, std::optional<double>(12.5));
        QCOMPARE(r->effectivePurchasePrice->toText(2), QStringLiteral("8.00"));
        // MRP 0: a margin means nothing, and none is shown.
        QCOMPARE(r->shownMargin(), 0.0);
        QCOMPARE(r->regBulkPrice->toText(2), QStringLiteral("0.00"));
    }

    void theSaveBody()
    {
        // This batch is not sold loose, so its loose discount of 3 and loose price of 9 must not
        // reach the body. The discount "abc" has to become a number.
        const InventoryRecordPtr bulkOnly = record({{"inventoryID", "INV-1"},
                                                    {"aux", 1},
                                                    {"regLooseDiscount", "3"},
                                                    {"regBulkDiscount", "10"},
                                                    {"preBulkDiscount", "abc"},
                                                    {"regBulkPrice", 90},
                                                    {"regLoosePrice", 9}});
        // Sold loose, so the loose values count too. It has no inventoryID and no aux, and only
        // two of its four prices are set.
        const InventoryRecordPtr loose = record({{"sellLoose", true},
                                                 {"regLooseDiscount", "2.5"},
                                                 {"preLooseDiscount", "4"},
                                                 {"regBulkDiscount", "5"},
                                                 {"preBulkDiscount", "6"},
                                                 {"regLoosePrice", "9.75"},
                                                 {"preBulkPrice", "94"}});
        const QJsonObject body = InventoryController::discountUpdateBody({bulkOnly, loose});
        const QJsonArray data = body.value("data").toArray();
        QCOMPARE(data.size(), 2);
        // Discounts are sent as numbers, with "abc" as 0. The premium bulk price was not set, and
        // its key is left out instead of being sent as 0 or null.
        QCOMPARE(data.at(0).toObject(),
                 (QJsonObject{{"aux", 1},
                              {"inventoryID", "INV-1"},
                              {"updatedDiscounts", QJsonObject{{"regularBulk", 10.0}, {"premiumBulk", 0.0}}},
                              {"updatedSalesPrices", QJsonObject{{"regularBulk", 90.0}}}}));
        // The four discounts are there because the batch is sold loose. Prices still appear only
        // where they are set, and the missing id and aux go out as "" and 0.
        QCOMPARE(data.at(1).toObject(),
                 (QJsonObject{{"aux", 0},
                              {"inventoryID", ""},
                              {"updatedDiscounts", QJsonObject{{"regularLoose", 2.5},
                                                               {"premiumLoose", 4.0},
                                                               {"regularBulk", 5.0},
                                                               {"premiumBulk", 6.0}}},
                              {"updatedSalesPrices", QJsonObject{{"regularLoose", 9.75}, {"premiumBulk", 94.0}}}}));
    }

    void theDraftBody()
    {
        // Mixes numbers, texts, an empty text and missing fields, so that each way of filling a
        // line item is met at least once.
        const InventoryRecordPtr r = record({{"inventoryID", "INV-7"},
                                             {"supplier", supplier("SUP-2", "Medorra")},
                                             {"sku", sku("SKU-9", "Dolvex 650")},
                                             {"sellLoose", true},
                                             {"expiry", "2027-03-31 00:00:00.000"},
                                             {"batchNo", "B-77"},
                                             {"mrp", 25},
                                             {"effectivePurchasePrice", "18.4"},
                                             {"gst", 12},
                                             {"regBulkPrice", "22.5"},
                                             {"preLoosePrice", 2.25},
                                             {"preBulkPrice", "22.50"},
                                             {"regLooseDiscount", ""},
                                             {"regBulkDiscount", "10"}});
        const QJsonObject draft = InventoryController::purchaseDraftBody(*r, 4);
        QCOMPARE(draft.value("invoiceNo").toString(), QStringLiteral("added from inventory"));
        QCOMPARE(draft.value("supplierID").toString(), QStringLiteral("SUP-2"));
        const QJsonObject line = draft.value("lineItems").toArray().first().toObject();
        // Most amounts go out as text with no needless zeros but at least one decimal: 25 becomes
        // "25.0" and "22.50" becomes "22.5". The purchase price and the quantity stay numbers. A
        // price or pack that is not set is the word "null", an empty discount is "0", and the
        // expiry loses its time of day.
        QCOMPARE(line, (QJsonObject{{"skuID", "SKU-9"},
                                    {"skuName", "Dolvex 650"},
                                    {"packagingType", ""},
                                    {"sellLoose", true},
                                    {"expiryDate", "2027-03-31"},
                                    {"batchNo", "B-77"},
                                    {"hsn", ""},
                                    {"pack", "null"},
                                    {"MRP", "25.0"},
                                    {"purchasedQuantity", 4},
                                    {"effectivePurchasedPrice", 18.4},
                                    {"purchaseNotes", "This is a sample note."},
                                    {"gst", "12"},
                                    {"Reg_Loose_S_Price", "null"},
                                    {"Reg_Bulk_S_Price", "22.5"},
                                    {"Pre_Loose_S_Price", "2.25"},
                                    {"Pre_Bulk_S_Price", "22.5"},
                                    {"regLD", "0"},
                                    {"regBD", "10"},
                                    {"preLD", "0"},
                                    {"preBD", "0"},
                                    {"bill_product", ""}}));
        // Here a missing pack is an empty text, where the draft line has "null", and the hsn 3004
        // comes from the SKU, where the draft line leaves it empty.
        const QJsonObject item = InventoryController::purchaseListItem(*r, 4);
        QCOMPARE(item, (QJsonObject{{"buyingQuantity", 4},
                                    {"supplierID", "SUP-2"},
                                    {"skuID", "SKU-9"},
                                    {"pack", ""},
                                    {"hsn", "3004"},
                                    {"gst", "12"},
                                    {"medicine_name", "Dolvex 650"}}));
    }

    void aDraftOfABareBatch()
    {
        const QJsonObject line =
            InventoryController::purchaseDraftBody(*record({{"pack", "10"}}), 1).value("lineItems").toArray().first().toObject();
        // isNull() is false for a key that is absent, so this asks for expiryDate to be present
        // with the value null.
        QVERIFY(line.value("expiryDate").isNull());
        QCOMPARE(line.value("skuID").toString(), QString());
        // A missing MRP is sent as "0.0", unlike a missing sales price, which is sent as "null".
        QCOMPARE(line.value("MRP").toString(), QStringLiteral("0.0"));
        QCOMPARE(line.value("effectivePurchasedPrice").toDouble(), 0.0);
        QCOMPARE(line.value("pack").toString(), QStringLiteral("10"));
    }

    void theReturnBody()
    {
        // The first batch has both kinds of stock and the second only loose units, which shows
        // that the quantity returned counts packs alone.
        const QJsonObject body = InventoryController::returnBody(
            {record({{"inventoryID", "INV-1"}, {"supplier", supplier("SUP-1", "A")}, {"sku", sku("K1", "Dolvex")},
                     {"batchNo", "B1"}, {"quantityBulk", 3}, {"quantityLoose", 4}}),
             record({{"quantityLoose", 2}})});
        // The four loose units of the first batch are not mentioned, and the second returns 0
        // packs. Missing values differ by field: ids of batch and supplier and the name become "",
        // while skuID and batchNo become null.
        QCOMPARE(body, (QJsonObject{{"items", QJsonArray{QJsonObject{{"inventoryID", "INV-1"},
                                                                      {"supplierID", "SUP-1"},
                                                                      {"quantityReturning", 3.0},
                                                                      {"skuName", "Dolvex"},
                                                                      {"skuID", "K1"},
                                                                      {"batchNo", "B1"}},
                                                          QJsonObject{{"inventoryID", ""},
                                                                      {"supplierID", ""},
                                                                      {"quantityReturning", 0.0},
                                                                      {"skuName", ""},
                                                                      {"skuID", QJsonValue()},
                                                                      {"batchNo", QJsonValue()}}}}}));
    }

    void aSavedEditEndsEditMode()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/updateDiscountDetails/", {200, R"({"message": "Discount details updated successfully"})"});
        InventoryController controller(shelf());
        controller.toggleSelection(byId(controller, "B"), true);
        controller.toggleSelection(byId(controller, "A"), true);
        controller.setEditMode();
        // Changes the record directly, as an edit in the row would, without a recalculation. The
        // save must still pick up the new text.
        byId(controller, "A")->regBulkDiscount = "15";
        QVERIFY(!controller.isLoading());
        // Runs the event loop until the save is finished, so the answer has been handled when the
        // checks below look at the controller.
        waitForTask(controller.handleUpdate(m_fixture->pushPage()));
        QCOMPARE(server.countFor("/updateDiscountDetails/"), 1);
        const QJsonArray data = bodyOf(server.requests().first()).value("data").toArray();
        QCOMPARE(data.size(), 2);
        // The records go out in the order they were ticked, B before A.
        QCOMPARE(data.at(0).toObject().value("inventoryID").toString(), QStringLiteral("B"));
        QCOMPARE(data.at(1).toObject().value("updatedDiscounts").toObject().value("regularBulk").toDouble(), 15.0);
        QVERIFY(!controller.isEditMode());
        QVERIFY(!controller.isLoading());
        // A successful save leaves the table ready for the next round: nothing is selected, no row
        // is open and the saved discount stays on the record.
        QVERIFY(controller.selectedItems().isEmpty());
        for (const InventoryRecordPtr &r : controller.originalInventoryItems()) {
            QVERIFY(r->isViewMode);
            QVERIFY(!r->isSelected);
        }
        QCOMPARE(byId(controller, "A")->regBulkDiscount, QStringLiteral("15"));
    }

    // A save that got no reply, or a refusal, loses nothing: edit mode, the selection
    // and the typed discounts stay, the user is told, and a second try sends them.
    void anUnansweredSaveKeepsTheEdits_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("status");
        // The status is not used in this row, since the request goes to an address where nobody
        // answers.
        QTest::newRow("no server") << false << 0;
        QTest::newRow("server error") << true << 500;
        QTest::newRow("refused") << true << 400;
    }
    void anUnansweredSaveKeepsTheEdits()
    {
        QFETCH(bool, reachable);
        QFETCH(int, status);
        ScriptedServer server;
        server.setReply("/updateDiscountDetails/", {status, R"({"error": "no"})"});
        // The base URL is global, so the same controller can be turned from a dead address to a
        // working server further down.
        ApiConstants::setBaseUrl(reachable ? server.baseUrl() : unreachableBaseUrl());
        InventoryController controller(shelf());
        const InventoryRecordPtr a = byId(controller, "A");
        controller.toggleSelection(a, true);
        controller.setEditMode();
        a->regBulkDiscount = "15";
        // Works out the prices for the new discount, so the record holds both an edited text and
        // the prices that follow from it when the save fails.
        controller.completeCalculationFunction(a);
        QWidget *page = m_fixture->pushPage();
        waitForTask(controller.handleUpdate(page));
        // Nothing may be reset before the server has agreed. If edit mode or the selection were
        // cleared first, the retry below would have nothing to send.
        QVERIFY(controller.isEditMode());
        QVERIFY(!controller.isLoading());
        QCOMPARE(idsOf(controller.selectedItems()), QStringList{"A"});
        QVERIFY(a->isSelected);
        QVERIFY(!a->isViewMode);
        QCOMPARE(a->regBulkDiscount, QStringLiteral("15"));
        QCOMPARE(lastFlash(), QStringLiteral("Sales prices were not saved. Your changes are kept; please try again."));

        server.setReply("/updateDiscountDetails/", {200, R"({"message": "ok"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        // Forgets the request of the failed attempt, so that the count and first() below speak of
        // the second one only.
        server.clearRequests();
        waitForTask(controller.handleUpdate(page));
        QCOMPARE(server.countFor("/updateDiscountDetails/"), 1);
        QCOMPARE(bodyOf(server.requests().first()).value("data").toArray().first().toObject().value("inventoryID").toString(),
                 QStringLiteral("A"));
        QVERIFY(!controller.isEditMode());
    }

    // The selection emptied by a filter change does not lose what was edited.
    void aSaveAfterAFilterSendsWhatWasEdited()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/updateDiscountDetails/", {200, R"({"message": "ok"})"});
        InventoryController controller(shelf());
        controller.toggleSelection(byId(controller, "A"), true);
        controller.toggleSelection(byId(controller, "C"), true);
        controller.setEditMode();
        // C is edited and then hidden by the name filter, since "Parsanvo 500" does not contain
        // "dolvex". It is the record most easily lost.
        byId(controller, "C")->preBulkDiscount = "7";
        controller.completeCalculationFunction(byId(controller, "C"));
        controller.setSkuFilterText("dolvex");
        controller.filterBySku();
        QVERIFY(controller.selectedItems().isEmpty());
        QVERIFY(controller.isEditMode());
        // The records opened by setEditMode() are remembered apart from the selection, so both
        // come back although nothing is ticked and C is not on show.
        QCOMPARE(idsOf(controller.recordsToSave()), (QStringList{"A", "C"}));
        waitForTask(controller.handleUpdate(m_fixture->pushPage()));
        const QJsonArray data = bodyOf(server.requests().first()).value("data").toArray();
        QCOMPARE(data.size(), 2);
        QCOMPARE(data.at(1).toObject().value("inventoryID").toString(), QStringLiteral("C"));
        // C's edit reaches the server with the value typed before the filter, not the default of
        // 0.
        QCOMPARE(data.at(1).toObject().value("updatedDiscounts").toObject().value("premiumBulk").toDouble(), 7.0);
        QVERIFY(!controller.isEditMode());
        QVERIFY(byId(controller, "C")->isViewMode);
        // Saved: the next edit mode starts with nothing pending.
        QVERIFY(controller.recordsToSave().isEmpty());
    }

    void aBulkUpdateAfterAFilterIsSentToo()
    {
        InventoryController controller(shelf());
        controller.toggleSelection(byId(controller, "E"), true);
        // A bulk update marks its records for saving too, without a call to setEditMode() by the
        // test.
        controller.applyBulkUpdate({{"regLoose", "1"}, {"regBulk", "2"}, {"premLoose", "3"}, {"premBulk", "4"}});
        controller.setSupplierFilterText("Medorra Agencies");
        controller.filterBySupplier();
        // E belongs to another supplier and is neither shown nor ticked now, yet its new prices
        // are still due to be saved.
        QCOMPARE(idsOf(controller.recordsToSave()), QStringList{"E"});
    }

    void anEmptySaveSendsNothing()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        InventoryController controller(shelf());
        // Nothing is ticked, so edit mode starts without a single open row and the save has no
        // record to send.
        controller.setEditMode();
        QVERIFY(controller.isEditMode());
        waitForTask(controller.handleUpdate(m_fixture->pushPage()));
        // An empty save skips the request but still ends edit mode, and it says why nothing
        // happened.
        QCOMPARE(server.countFor("/updateDiscountDetails/"), 0);
        QVERIFY(!controller.isEditMode());
        QVERIFY(!controller.isLoading());
        QCOMPARE(lastFlash(), QStringLiteral("No sales price changes to save."));
    }

    void theSaveShowsTheSpinnerWhileItRuns()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/updateDiscountDetails/", {200, R"({"message": "ok"})"});
        InventoryController controller(shelf());
        controller.toggleSelection(byId(controller, "A"), true);
        // Connected after the tick, so the list holds only what the save itself announces.
        QList<bool> loading;
        connect(&controller, &ChangeNotifier::changed, this, [&] { loading.append(controller.isLoading()); });
        waitForTask(controller.handleUpdate(m_fixture->pushPage()));
        // Two notifications, no more: one when loading begins and one when it is over and the
        // state has been reset.
        QCOMPARE(loading, (QList<bool>{true, false}));
    }

    void aClosedTableOutlivesItsSave()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/updateDiscountDetails/", {200, R"({"message": "ok"})"});
        auto *controller = new InventoryController(shelf());
        controller->toggleSelection(controller->inventoryItems().first(), true);
        // A QCoro task starts at once, so handleUpdate() has already run up to its first wait when
        // it returns here.
        QCoro::Task<void> save = controller->handleUpdate(m_fixture->pushPage());
        // Destroys the controller in the middle of its save, as closing the table would. After the
        // wait the coroutine must not touch the members of the deleted object.
        delete controller;
        // A task can be moved but not copied. The wait shows that the coroutine reaches its end
        // without its controller.
        waitForTask(std::move(save));
        QCOMPARE(server.countFor("/updateDiscountDetails/"), 1);
    }

    void anInvalidQuantityOrdersNothing_data()
    {
        QTest::addColumn<qint64>("quantity");
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-3);
    }
    void anInvalidQuantityOrdersNothing()
    {
        QFETCH(qint64, quantity);
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        InventoryController controller(shelf());
        waitForTask(controller.processAdditionalPurchase(m_fixture->pushPage(), byId(controller, "A"), quantity));
        // The quantity is checked before anything is sent, so there is neither a draft nor a list
        // entry to undo.
        QVERIFY(server.requests().isEmpty());
        QCOMPARE(lastFlash(), QStringLiteral("Invalid quantity entered"));
    }

    // The purchase list hears of the extra purchase only once its draft is saved.
    void anExtraPurchaseReachesTheListAfterItsDraft()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/savePurchaseDraftFromInventory/", {200, R"({"message": "Draft saved successfully"})"});
        // The supplier is looked up between the two writes, so it needs an answer too.
        server.setReply("/getSupplierByID/", {200, R"({"supplierID": "S1", "entityName": "Zenvora Pharma", "gst": "27AAA"})"});
        server.setReply("/updatePurchaseList/", {200, json(QJsonObject{{"skuID", "K1"},
                                                                       {"buyingQuantity", 6},
                                                                       {"supplierID", "S1"},
                                                                       {"supplierName", "Zenvora Pharma"},
                                                                       {"medicine_name", "Dolvex 650"}})});
        InventoryController controller(shelf());
        waitForTask(controller.processAdditionalPurchase(m_fixture->pushPage(), byId(controller, "A"), 6));
        // Waits for the request instead of checking at once, because the list update may still be
        // under way when the task has ended.
        QTRY_COMPARE(server.countFor("/updatePurchaseList/"), 1);
        QStringList order;
        for (const RecordedRequest &request : server.requests())
            order.append(request.path);
        // The order matters as well as the content: the list entry must not exist unless the draft
        // behind it does.
        QCOMPARE(order, (QStringList{"/savePurchaseDraftFromInventory/", "/getSupplierByID/", "/updatePurchaseList/"}));
        const QJsonObject draft = bodyOf(server.requests().first());
        QCOMPARE(draft.value("lineItems").toArray().first().toObject().value("purchasedQuantity").toInt(), 6);
        const QJsonObject item = bodyOf(server.requests().last());
        QCOMPARE(item.value("buyingQuantity").toInt(), 6);
        QCOMPARE(item.value("supplierName").toString(), QStringLiteral("Zenvora Pharma"));
        // The list is shared by the whole process. Expecting one item also means that no earlier
        // test may leave one behind.
        QTRY_COMPARE(PurchaseViewModel::session().allPurchaseItems().size(), 1);
        QCOMPARE(PurchaseViewModel::session().allPurchaseItems().first().buyingQuantityInput, QStringLiteral("6"));
    }

    void aFailedDraftIsToldAndListsNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error": "down"})");
        // A status of 200 is not enough. A body that cannot be read as JSON counts as a draft that
        // was not saved.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    }
    void aFailedDraftIsToldAndListsNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/savePurchaseDraftFromInventory/", {status, body});
        InventoryController controller(shelf());
        waitForTask(controller.processAdditionalPurchase(m_fixture->pushPage(), byId(controller, "A"), 2));
        // There is no event to wait for when something should not happen. The short pause gives a
        // stray follow-up request time to arrive before the counts are read.
        QTest::qWait(50);
        QCOMPARE(server.countFor("/updatePurchaseList/"), 0);
        QCOMPARE(server.countFor("/getSupplierByID/"), 0);
        QVERIFY(PurchaseViewModel::session().allPurchaseItems().isEmpty());
        // The message names the medicine and says what was left undone, so the user knows that the
        // list was not changed either.
        QCOMPARE(lastFlash(), QStringLiteral("The purchase draft could not be saved, so Dolvex 650 was not added to the "
                                             "purchase list."));
    }

    void aReturnNeedsASelection()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        InventoryController controller(shelf());
        waitForTask(controller.updateStatusToReturnForMultiple(m_fixture->pushPage()));
        // Without a ticked row the method stops before the request, and the checks below show that
        // neither busy flag is left on.
        QVERIFY(server.requests().isEmpty());
        QCOMPARE(lastFlash(), QStringLiteral("Please select one or more items to return"));
        QVERIFY(!controller.isLoading());
        QVERIFY(!controller.isReturning());
    }

    void aMultiRowReturnLeavesTheLooseUnits()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/handlePurchaseReturnFromInventory/", {200, kReturned});
        // R1 has packs, loose units and a discount of its own, so it shows what is taken over,
        // what stays and what is reset. R2 is not ticked and must come through unchanged.
        InventoryController controller({record({{"inventoryID", "R1"},
                                                {"supplier", supplier("S1", "Zenvora Pharma")},
                                                {"sku", sku("K1", "Dolvex")},
                                                {"quantityBulk", 3},
                                                {"quantityLoose", 4},
                                                {"regBulkDiscount", "9"},
                                                {"status", "Sellable"},
                                                {"inventoryStatus", 1}}),
                                        record({{"inventoryID", "R2"}, {"quantityBulk", 1}})});
        const InventoryRecordPtr r1 = byId(controller, "R1");
        controller.toggleSelection(r1, true);
        controller.setEditMode();
        QList<std::pair<bool, bool>> flags;
        // Records both flags at each notification, since the view can see a state only when it is
        // announced.
        connect(&controller, &ChangeNotifier::changed, this,
                [&] { flags.append({controller.isLoading(), controller.isReturning()}); });
        waitForTask(controller.updateStatusToReturnForMultiple(m_fixture->pushPage()));
        QCOMPARE(bodyOf(server.requests().first()).value("items").toArray().first().toObject().value("quantityReturning").toDouble(),
                 3.0);
        // The three packs have left the batch and the four loose units remain, so R1 is still a
        // batch with stock.
        QCOMPARE(r1->quantityBulk, std::optional<double>(0));
        QCOMPARE(r1->quantityLoose, std::optional<double>(4));
        QVERIFY(!r1->isSelected);
        // The table gains a second row with the id R1 at its end, while the original list does
        // not.
        QCOMPARE(idsOf(controller.inventoryItems()), (QStringList{"R1", "R2", "R1"}));
        QCOMPARE(idsOf(controller.originalInventoryItems()), (QStringList{"R1", "R2"}));
        const InventoryRecordPtr onReturn = controller.inventoryItems().last();
        // The row on return is a separate object. Sharing R1 would give the batch that stays the
        // status and quantities of the one being sent back.
        QVERIFY(onReturn != r1);
        QCOMPARE(onReturn->status, std::optional<QString>("Being Returned"));
        QCOMPARE(onReturn->inventoryStatus, std::optional<int>(5));
        QCOMPARE(onReturn->quantityBulk, std::optional<double>(3));
        QCOMPARE(onReturn->quantityLoose, std::optional<double>(0));
        // The discount of "9" is not carried over to the row on return, which starts from "0.0",
        // though the name of the medicine is.
        QCOMPARE(onReturn->regBulkDiscount, QStringLiteral("0.0"));
        QVERIFY(!onReturn->isSelected);
        QVERIFY(onReturn->isViewMode);
        QCOMPARE(onReturn->itemName(), QStringLiteral("Dolvex"));
        QVERIFY(!controller.isEditMode());
        QVERIFY(controller.selectedItems().isEmpty());
        QVERIFY(!controller.isLoading());
        QVERIFY(!controller.isReturning());
        // The first change already announces the return, and the last one leaves both flags off,
        // so the spinner cannot stay on.
        QCOMPARE(flags.first(), std::make_pair(false, true));
        QCOMPARE(flags.last(), std::make_pair(false, false));
        // The record being returned goes at the next filter change.
        controller.filterBySupplier();
        QCOMPARE(idsOf(controller.inventoryItems()), (QStringList{"R1", "R2"}));
    }

    void aFailedReturnChangesNoBatch()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/handlePurchaseReturnFromInventory/", {500, R"({"error": "down"})"});
        InventoryController controller(shelf());
        controller.toggleSelection(byId(controller, "A"), true);
        waitForTask(controller.updateStatusToReturnForMultiple(m_fixture->pushPage()));
        // The one pack comes from the record() helper. Quantities must change only after the
        // server has agreed, or the table would show stock as gone that was never returned.
        QCOMPARE(byId(controller, "A")->quantityBulk, std::optional<double>(1));
        QCOMPARE(controller.inventoryItems().size(), 5);
        // The row stays ticked, so the user can try again without choosing it once more.
        QCOMPARE(idsOf(controller.selectedItems()), QStringList{"A"});
        QVERIFY(!controller.isLoading());
        QVERIFY(!controller.isReturning());
    }

    void aOneRowReturnIsTakenIn()
    {
        InventoryController controller(shelf());
        controller.toggleSelection(byId(controller, "B"), true);
        // The return dialog emptied A and hands over the batch being returned.
        byId(controller, "A")->quantityBulk = 0;
        // The returned batch has the same id as the emptied one, so the checks below compare
        // pointers to tell them apart.
        const InventoryRecordPtr returned =
            record({{"inventoryID", "A"}, {"status", "Being Returned"}, {"inventoryStatus", 5}, {"quantityBulk", 1}});
        controller.handleItemReturnCompletion(returned);
        // A has no stock left and drops out of the table, and the batch on return is added at the
        // end.
        QCOMPARE(idsOf(controller.inventoryItems()), (QStringList{"B", "C", "D", "E", "A"}));
        QVERIFY(controller.inventoryItems().last() == returned);
        // It joins the original list as well, and that is why the filter change below does not
        // remove it.
        QVERIFY(controller.originalInventoryItems().last() == returned);
        // B was ticked before the return and is not any more: taking in a returned batch clears
        // the selection.
        QVERIFY(controller.selectedItems().isEmpty());
        // Unlike a multi-row return, this one stays through a filter change.
        controller.filterBySku();
        QVERIFY(controller.inventoryItems().contains(returned));
    }

    void aBatchReturnedWholeIsNotSaved()
    {
        InventoryController controller(shelf());
        controller.toggleSelection(byId(controller, "A"), true);
        controller.toggleSelection(byId(controller, "B"), true);
        controller.setEditMode();
        // Stands for the return dialog, which takes the last pack while the record is still open
        // for editing.
        byId(controller, "A")->quantityBulk = 0;
        controller.handleItemReturnCompletion(record({{"inventoryID", "A2"}, {"status", "Being Returned"}}));
        // The return has cleared the ticks, so B is here as a pending edit. A was pending too but
        // has no stock left, and there is nothing to price.
        QCOMPARE(idsOf(controller.recordsToSave()), QStringList{"B"});
    }

    void anEndedEditRoundLeavesNothingPending()
    {
        InventoryController controller(shelf());
        controller.toggleSelection(byId(controller, "A"), true);
        controller.setEditMode();
        // The empty text hides nothing, but applying the filter still clears the ticks. A is now
        // pending without being selected.
        controller.filterBySku();
        controller.toggleSelection(byId(controller, "B"), true);
        // Unticking the only ticked row ends the edit round, and that must drop A from the pending
        // records along with B.
        controller.toggleSelection(byId(controller, "B"), false);
        QVERIFY(!controller.isEditMode());
        controller.toggleSelection(byId(controller, "C"), true);
        controller.setEditMode();
        // Only C, opened in the new round, is left. Had A stayed pending, this save would send a
        // batch the user is no longer editing.
        QCOMPARE(idsOf(controller.recordsToSave()), QStringList{"C"});
    }

    // Save, extra purchase and return on the demo store's batches.
    void againstTheStandIn()
    {
        // Declared first, so the process outlives the controller and the records that are used
        // with it.
        BackendProcess backend;
        QVERIFY2(backend.start(), backend.output().constData());
        QVERIFY(useStandInSession(backend));
        QWidget *page = m_fixture->pushPage();
        const InventoryItem stock = waitForTask(InventoryServices::getInventoryByskuID("SKU-000001", page));
        QList<InventoryRecordPtr> rows;
        for (const QJsonValue &value : stock.inventoryDetails) {
            QJsonObject batch = value.toObject();
            // As the home reads a batch: "quantity" packs and "tablets" loose units in stock.
            QCOMPARE(batch.value("quantity").toInteger(), batch.value("sellableInventory").toInteger());
            // The service names its fields differently from what fromJson() reads, so quantities,
            // SKU and supplier are put under the expected keys before a record is built.
            batch.insert("quantityBulk", batch.value("quantity"));
            batch.insert("quantityLoose", batch.value("tablets"));
            batch.insert("sku", QJsonObject{{"skuID", batch.value("skuID")}, {"medicine_name", batch.value("medicine_name")},
                                            {"hsn", batch.value("hsn")}});
            batch.insert("supplier", QJsonObject{{"supplierID", batch.value("supplierID")},
                                                 {"entityName", batch.value("supplierName")}});
            rows.append(record(batch));
        }
        InventoryController controller(rows);
        // The first batch is used for the saves and the second for the purchase and the return, so
        // that one step does not disturb the figures of another.
        QVERIFY(controller.inventoryItems().size() >= 2);
        const InventoryRecordPtr first = controller.inventoryItems().at(0);
        const InventoryRecordPtr second = controller.inventoryItems().at(1);

        controller.toggleSelection(first, true);
        controller.applyBulkUpdate({{"regLoose", "10"}, {"regBulk", "10"}, {"premLoose", "12"}, {"premBulk", "12"}});
        waitForTask(controller.handleUpdate(page));
        QVERIFY(!controller.isEditMode());
        QJsonObject stored;
        // Reads the batch back from the server, because the record in memory would show the new
        // values even if nothing had been stored.
        for (const QJsonValue &b : waitForTask(InventoryServices::getInventoryByskuID("SKU-000001", page)).inventoryDetails)
            if (b.toObject().value("inventoryID").toString() == *first->inventoryID)
                stored = b.toObject();
        QCOMPARE(stored.value("regBD").toDouble(), 10.0);
        // Compares as Money, so the small error a double may carry does not count as a difference
        // in price.
        QCOMPARE(Money::fromDouble(stored.value("Reg_Bulk_S_Price").toDouble()), *first->regBulkPrice);
        QCOMPARE(Money::fromDouble(stored.value("Pre_Loose_S_Price").toDouble()), *first->preLoosePrice);

        // A discount the stand-in refuses keeps the edit for another try.
        controller.toggleSelection(first, true);
        controller.setEditMode();
        // 150 % is accepted as text and sent. The refusal has to come from the server, and the
        // controller must then keep the edit.
        first->regBulkDiscount = "150";
        controller.completeCalculationFunction(first);
        waitForTask(controller.handleUpdate(page));
        QVERIFY(controller.isEditMode());
        QCOMPARE(first->regBulkDiscount, QStringLiteral("150"));
        // Ends edit mode by unticking the only row, which also drops the refused edit before the
        // next steps.
        controller.toggleSelection(first, false);

        waitForTask(controller.processAdditionalPurchase(page, second, 3));
        // The entry may reach the list after the task has ended, so the test waits for it before
        // taking the pointer below.
        QTRY_VERIFY(PurchaseViewModel::session().itemOf("SKU-000001"));
        const PurchaseOrderModel *listed = PurchaseViewModel::session().itemOf("SKU-000001");
        QCOMPARE(listed->buyingQuantityInput, QStringLiteral("3"));
        QCOMPARE(listed->supplierNameInput, *second->supplier->entityName);
        QVERIFY(!listed->isDirty);

        // Taken before the return, which sets the record's own quantity to 0 and would leave
        // nothing to compare with.
        const double packs = *second->quantityBulk;
        controller.toggleSelection(second, true);
        waitForTask(controller.updateStatusToReturnForMultiple(page));
        QCOMPARE(lastFlash(), QStringLiteral("1 item(s) successfully added to return.\n1 draft(s) created/updated."));
        QCOMPARE(second->quantityBulk, std::optional<double>(0));
        // The packs taken from the batch stand on the new last row, so the return moves stock
        // without losing or doubling any.
        QCOMPARE(controller.inventoryItems().last()->quantityBulk, std::optional<double>(packs));
    }
};

// These tests open a window and push pages, so they need a full application object and not the
// guiless one. The moc file follows because the class with Q_OBJECT is declared in this source
// file.
QTEST_MAIN(TestByExpiryController)
#include "test_by_expiry_controller.moc"

// The edit-by-SKU row: its record both ways, and the handlers the cells call while the
// user types.
#include "core/calculations/calculation_clock.h"
#include "inventory/add/models/inventory_supplier_search_model.h"
#include "inventory/by_sku/models/inventory_by_sku_id_row_handlers.h"
#include "inventory/by_sku/models/inventory_edit_row_data.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QtTest>

using namespace InventoryBySku;
using InventoryAdd::InventorySupplierSearchModel;

namespace {

// Builds a row that sells loose in packs of ten unless told otherwise. All four discounts start at
// "0", so a handler works from the plain MRP until a test sets a discount. The effective price,
// margin and selling prices keep the record's own defaults.
InventoryEditRowData rowWith(const QString &mrp, const QString &pack = QStringLiteral("10 Tablets"),
                             bool sellLoose = true)
{
    InventoryEditRowData row;
    row.mrp = mrp;
    row.pack = pack;
    row.sellLoose = sellLoose;
    row.quantity = QStringLiteral("1");
    row.tablets = QStringLiteral("0");
    row.regLD = row.regBD = row.preLD = row.preBD = QStringLiteral("0");
    return row;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for the slot of the same name, which then runs once per row. A slot renamed without
// its _data partner loses its table.
class TestBySkuRow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function and every table row, even a failed one, so the fixed time set
    // in theExpiryOfANewRow cannot reach a later test.
    void cleanup() { CalculationClock::reset(); }

    // The record has the 39 keys in their order, both as pairs and as written text.
    void theRecordKeysInOrder()
    {
        // Nothing is filled in on purpose: a blank record still has to write every key.
        const InventoryEditRowData row;
        const auto fields = row.toJsonFields();
        QStringList keys;
        for (const auto &field : fields)
            keys.append(field.first);
        // The comparison goes position by position, so a new field must be added here at the place
        // where it is written, and the count below raised with it.
        const QStringList expected{
            "purchaseDate", "supplierName", "batchNo", "expDate", "mrp", "quantity", "tablets",
            "effectivePurchasePrice", "margin", "regLD", "regBD", "preLD", "preBD", "Reg_Loose_S_Price",
            "Reg_Bulk_S_Price", "Pre_Loose_S_Price", "Pre_Bulk_S_Price", "inventoryID", "skuID", "medicine_name",
            "skuName", "supplierID", "pack", "packagingType", "category", "aux", "main", "inventoryStatus",
            "originalInventoryStatus", "originalQuantity", "originalTablets", "checkBox", "isNewRow", "saved",
            "sellLoose", "returned", "editorVisibility", "supplierEditorVisibility", "purchaseDateEditorVisibility"};
        QCOMPARE(keys.size(), 39);
        QCOMPARE(keys, expected);
        // The text keeps the order and reads back as the same record.
        const QByteArray text = row.toJsonText();
        // Starting at -1 lets the first key match at any position, while a missing key, for which
        // indexOf also gives -1, fails the "greater than" check. The quotes and colon in the
        // search text keep "quantity" from matching inside "originalQuantity".
        qsizetype at = -1;
        for (const QString &key : expected) {
            const qsizetype next = text.indexOf("\"" + key.toUtf8() + "\":");
            QVERIFY2(next > at, qPrintable(key));
            at = next;
        }
        // QJsonObject equality ignores the order of keys, so this proves only the content; the
        // loop above is what proves the order.
        QCOMPARE(QJsonDocument::fromJson(text).object(), row.toJson());
    }

    // Figures go as numbers (whole stays whole, not a number gives 0); discounts and prices
    // as typed; integers and truth values as JSON numbers and literals.
    void figuresAndTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        // The expected result is a QJsonValue rather than text, so that the number 12.5 and the
        // string "12.50" count as different answers.
        QTest::addColumn<QJsonValue>("written");
        QTest::newRow("whole quantity") << "quantity" << "5" << QJsonValue(5);
        QTest::newRow("decimal quantity") << "quantity" << "5.5" << QJsonValue(5.5);
        QTest::newRow("trailing zero") << "mrp" << "12.50" << QJsonValue(12.5);
        QTest::newRow("lone point") << "mrp" << "." << QJsonValue(0);
        QTest::newRow("letters") << "margin" << "abc" << QJsonValue(0);
        QTest::newRow("discount as typed") << "regLD" << "12.50" << QJsonValue("12.50");
        QTest::newRow("price as typed") << "Reg_Bulk_S_Price" << "abc" << QJsonValue("abc");
    }
    void figuresAndTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QJsonValue, written);
        InventoryEditRowData row;
        // The key chooses which member receives the typed text. The last branch takes every other
        // key, so a table row with a new key needs its own branch here.
        if (key == "quantity")
            row.quantity = typed;
        else if (key == "mrp")
            row.mrp = typed;
        else if (key == "margin")
            row.margin = typed;
        else if (key == "regLD")
            row.regLD = typed;
        else
            row.regBulkSPrice = typed;
        const QJsonValue value = row.toJson().value(key);
        QCOMPARE(value, written);
        QCOMPARE(value.type(), written.type());
    }

    void readingARecord()
    {
        // A partial record with some values of the wrong type. Reading it must fall back field by
        // field instead of rejecting the whole object.
        const InventoryEditRowData row = InventoryEditRowData::fromJson(
            {{"isNewRow", "true"}, {"inventoryStatus", "abc"}, {"quantity", 5}, {"margin", 12.5},
             {"saved", true}, {"aux", 1}, {"originalQuantity", 7.0}, {"supplierName", QJsonValue::Null}});
        // Absent keys do not share one default: mrp becomes "0", while a selling price such as
        // regLooseSPrice stays empty.
        QCOMPARE(row.mrp, QStringLiteral("0"));
        QCOMPARE(row.quantity, QStringLiteral("5"));
        QCOMPARE(row.margin, QStringLiteral("12.5"));
        QCOMPARE(row.regLooseSPrice, QString());
        // The text "true" is not a JSON truth value, so it reads as false; only the real literal
        // given for saved counts.
        QVERIFY(!row.isNewRow);
        QVERIFY(row.saved);
        // A status that is not a number falls back to 1, the same value that main gets when its
        // key is absent.
        QCOMPARE(row.inventoryStatus, 1);
        QCOMPARE(row.main, 1);
        QCOMPARE(row.aux, 1);
        QCOMPARE(row.originalQuantity, 7);
        QCOMPARE(row.supplierName, QString());
        // Back and forth keeps the record.
        const InventoryEditRowData again = InventoryEditRowData::fromJson(row.toJson());
        // The rows are compared through their JSON, so the defaults filled in by the first reading
        // must survive being written and read again.
        QCOMPARE(again.toJson(), row.toJson());
    }

    void marginAndEffectivePrice_data()
    {
        QTest::addColumn<QString>("mrp");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("margin");
        QTest::addColumn<QString>("change"); // "mrp", "price" or "margin"
        QTest::addColumn<QString>("expected");
        // The margin is the share of the MRP left after the price, so an MRP of 0 would mean
        // dividing by zero. The expected answer is "0.00", still with two decimals.
        QTest::newRow("MRP 0 gives margin 0") << "0" << "50" << "" << "price" << "0.00";
        QTest::newRow("100 and 80 give 20") << "100.00" << "80.00" << "" << "price" << "20.00";
        // Here the price is worked out from the margin: 12.5% of 80 is 10, which leaves 70.00.
        QTest::newRow("margin 12.5 on 80") << "80" << "" << "12.5" << "margin" << "70.00";
        QTest::newRow("margin 0 keeps the MRP") << "80" << "" << "0" << "margin" << "80.00";
        // The margin is measured against the new MRP: (120 - 90) / 120 gives 25.00.
        QTest::newRow("new MRP, same price") << "120" << "90" << "" << "mrp" << "25.00";
    }
    void marginAndEffectivePrice()
    {
        QFETCH(QString, mrp);
        QFETCH(QString, price);
        QFETCH(QString, margin);
        QFETCH(QString, change);
        QFETCH(QString, expected);
        InventoryEditRowData row = rowWith(mrp);
        // The price must be in the row before the call, because handleMRPChange is given only the
        // MRP and has to take the price from the row.
        row.effectivePurchasePrice = price;
        if (change == "price") {
            InventoryBySkuIDRowHandlers::handleEffectivePurchasePriceChange(row, price);
            QCOMPARE(row.margin, expected);
        } else if (change == "margin") {
            InventoryBySkuIDRowHandlers::handleMarginChange(row, margin);
            QCOMPARE(row.effectivePurchasePrice, expected);
        } else {
            InventoryBySkuIDRowHandlers::handleMRPChange(row, mrp);
            QCOMPARE(row.margin, expected);
            // A new MRP moves the margin and leaves the price text exactly as it was, "90" and not
            // "90.00".
            QCOMPARE(row.effectivePurchasePrice, price);
        }
    }

    // A new MRP reprices the packs always and the loose units only when the SKU sells loose.
    void anMrpChangeReprices()
    {
        InventoryEditRowData row = rowWith("120");
        row.regBD = "10";
        row.preBD = "5";
        row.regLD = "10";
        // An empty discount counts as none, so the premium loose price below is the full unit
        // price.
        row.preLD = "";
        InventoryBySkuIDRowHandlers::handleMRPChange(row, "120");
        QCOMPARE(row.regBulkSPrice, QStringLiteral("108.00"));
        QCOMPARE(row.preBulkSPrice, QStringLiteral("114.00"));
        // A loose unit costs the MRP divided by the pack size, 120 / 10 = 12, and the 10% discount
        // then gives 10.80. The bulk prices above take their discount from the whole 120.
        QCOMPARE(row.regLooseSPrice, QStringLiteral("10.80"));
        QCOMPARE(row.preLooseSPrice, QStringLiteral("12.00"));

        InventoryEditRowData notLoose = rowWith("120", "10 Tablets", false);
        // A marker that no calculation here would produce, so finding it unchanged shows that the
        // loose price was not touched.
        notLoose.regLooseSPrice = "1.11";
        InventoryBySkuIDRowHandlers::handleMRPChange(notLoose, "120");
        QCOMPARE(notLoose.regBulkSPrice, QStringLiteral("120.00"));
        QCOMPARE(notLoose.regLooseSPrice, QStringLiteral("1.11"));
    }

    void discountChanges_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("sellLoose");
        QTest::addColumn<QString>("expected");
        QTest::newRow("regular bulk") << "regBD" << true << "108.00";
        QTest::newRow("premium bulk") << "preBD" << true << "108.00";
        QTest::newRow("regular loose, sells loose") << "regLD" << true << "10.80";
        // When the SKU does not sell loose, the loose discount is taken from the MRP of the whole
        // pack: 120 less 10% is 108.00, not 10.80. An MRP change, by contrast, leaves the loose
        // price of such a row alone.
        QTest::newRow("regular loose, not loose") << "regLD" << false << "108.00";
        QTest::newRow("premium loose, sells loose") << "preLD" << true << "10.80";
    }
    void discountChanges()
    {
        QFETCH(QString, which);
        QFETCH(bool, sellLoose);
        QFETCH(QString, expected);
        InventoryEditRowData row = rowWith("120", "10 Tablets", sellLoose);
        // 90 and 25.00 agree with an MRP of 120. A discount changes only what the customer pays,
        // so both must come through unchanged.
        row.effectivePurchasePrice = "90";
        row.margin = "25.00";
        QString got;
        if (which == "regBD") {
            // The row's own discounts are still "0", so the expected price can only come from the
            // discount passed in.
            InventoryBySkuIDRowHandlers::handleRegularBulkDiscountChange(row, "10");
            got = row.regBulkSPrice;
        } else if (which == "preBD") {
            InventoryBySkuIDRowHandlers::handlePremiumBulkDiscountChange(row, "10");
            got = row.preBulkSPrice;
        } else if (which == "regLD") {
            InventoryBySkuIDRowHandlers::handleRegularLooseDiscountChange(row, "10");
            got = row.regLooseSPrice;
        } else {
            InventoryBySkuIDRowHandlers::handlePremiumLooseDiscountChange(row, "10");
            got = row.preLooseSPrice;
        }
        QCOMPARE(got, expected);
        QCOMPARE(row.margin, QStringLiteral("25.00"));
        QCOMPARE(row.effectivePurchasePrice, QStringLiteral("90"));
    }

    void looseUnitsFoldIntoPacks_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("loose");
        QTest::addColumn<QString>("quantityAfter");
        QTest::addColumn<QString>("looseAfter");
        // 23 loose units hold two full packs of 10 with 3 left over, so the quantity goes from 2
        // to 4 and the loose count becomes 3.
        QTest::newRow("23 of 10") << "10 Tablets" << "2" << "23" << "4" << "3";
        QTest::newRow("9 of 10 stays") << "10 Tablets" << "2" << "9" << "2" << "9";
        // An empty pack text counts as one unit per pack, so all 3 loose units become packs and
        // none remain.
        QTest::newRow("no pack: each unit a pack") << "" << "2" << "3" << "5" << "0";
        // Text that is not a number stays in the cell as typed, and the quantity is not touched.
        QTest::newRow("letters are no units") << "10 Tablets" << "2" << "abc" << "2" << "abc";
    }
    void looseUnitsFoldIntoPacks()
    {
        QFETCH(QString, pack);
        QFETCH(QString, quantity);
        QFETCH(QString, loose);
        QFETCH(QString, quantityAfter);
        QFETCH(QString, looseAfter);
        InventoryEditRowData row = rowWith("10", pack);
        row.quantity = quantity;
        row.tablets = loose;
        InventoryBySkuIDRowHandlers::handleLooseQuantityChange(row, loose);
        QCOMPARE(row.quantity, quantityAfter);
        QCOMPARE(row.tablets, looseAfter);
    }

    void parsePack_data()
    {
        QTest::addColumn<QString>("pack");
        // The column type, the values streamed in and the QFETCH below must all be the same type,
        // hence the explicit qint64 around each number.
        QTest::addColumn<qint64>("units");
        QTest::newRow("10 Tablets") << "10 Tablets" << qint64(10);
        QTest::newRow("10") << "10" << qint64(10);
        // The two numbers are not multiplied and the second is not used: "1x10" is 1 unit. Text
        // that does not begin with a number, or is empty, also gives 1, so the result can be used
        // as a divisor.
        QTest::newRow("1x10") << "1x10" << qint64(1);
        QTest::newRow("Strip of 10") << "Strip of 10" << qint64(1);
        QTest::newRow("empty") << "" << qint64(1);
    }
    void parsePack()
    {
        QFETCH(QString, pack);
        QFETCH(qint64, units);
        QCOMPARE(InventoryBySkuIDRowHandlers::parsePack(pack), units);
    }

    // A new row's status follows its expiry; a loaded row's never does.
    void theExpiryOfANewRow()
    {
        // Fixes "now" at 15 June 2026, so the dates below keep their meaning whenever the test
        // runs.
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 6, 15), QTime(10, 0)); });
        // The expiry day itself already counts as expired; the day after it does not.
        QVERIFY(InventoryBySkuIDRowHandlers::isDateExpired("2026-06-15"));
        // Dates are accepted with the day first as well as with the year first.
        QVERIFY(InventoryBySkuIDRowHandlers::isDateExpired("14-06-2026"));
        QVERIFY(!InventoryBySkuIDRowHandlers::isDateExpired("2026-06-16"));
        QVERIFY(!InventoryBySkuIDRowHandlers::isDateExpired(""));
        QVERIFY(!InventoryBySkuIDRowHandlers::isDateExpired("not a date"));

        InventoryEditRowData row = rowWith("10");
        row.isNewRow = true;
        InventoryBySkuIDRowHandlers::handleDateEntry("2026-01-01", "expDate", row);
        QCOMPARE(row.inventoryStatus, 3);
        InventoryBySkuIDRowHandlers::handleDateEntry("2027-01-01", "expDate", row);
        // Once the status is 3, a later valid date does not bring it back. Only clearing the
        // expiry, as in the next step, returns it to 1.
        QCOMPARE(row.inventoryStatus, 3);
        InventoryBySkuIDRowHandlers::handleDateEntry("", "expDate", row);
        QCOMPARE(row.inventoryStatus, 1);
        // The same past date in the purchase field leaves the status alone, because the field name
        // decides whether expiry is considered.
        InventoryBySkuIDRowHandlers::handleDateEntry("2026-01-01", "purchaseDate", row);
        QCOMPARE(row.inventoryStatus, 1);

        // isNewRow is left unset, which is what marks a loaded row, so the past expiry does not
        // change its status.
        InventoryEditRowData loaded = rowWith("10");
        InventoryBySkuIDRowHandlers::handleDateEntry("2026-01-01", "expDate", loaded);
        QCOMPARE(loaded.inventoryStatus, 1);
    }

    void theSupplierTypedOrPicked()
    {
        const QList<QJsonObject> suppliers{{{"entityName", "Apex Pharma"}, {"supplierID", "SUP-1"}},
                                           {{"entityName", "Bright Meds"}, {"supplierID", "SUP-2"}},
                                           {{"entityName", "No Id"}}};
        InventoryEditRowData row;
        // The false flag means the text was typed, so the handler looks for a supplier with that
        // name and takes its ID.
        InventoryBySkuIDRowHandlers::handleSupplierTextChange(suppliers, row, false, "Bright Meds");
        QCOMPARE(row.supplierID, QStringLiteral("SUP-2"));
        // Picked from the list: text changes meanwhile leave the ID alone.
        InventoryBySkuIDRowHandlers::handleSupplierTextChange(suppliers, row, true, "Bri");
        QCOMPARE(row.supplierID, QStringLiteral("SUP-2"));
        // The name must match exactly, including case. Without a match the old ID is cleared, so
        // the row cannot keep the ID of a supplier its text no longer names.
        InventoryBySkuIDRowHandlers::handleSupplierTextChange(suppliers, row, false, "apex pharma");
        QCOMPARE(row.supplierID, QString());
        InventoryBySkuIDRowHandlers::handleSupplierTextChange(suppliers, row, false, "No Id");
        QCOMPARE(row.supplierID, QString());

        QList<bool> flags;
        // The callback writes into a local list by reference, so the list must still exist when
        // the delayed second call arrives. Waiting for that call below ensures it does.
        InventoryBySkuIDRowHandlers::handleSupplierSelection(suppliers, row, "Apex Pharma",
                                                             [&flags](bool on) { flags.append(on); });
        QCOMPARE(row.supplierName, QStringLiteral("Apex Pharma"));
        QCOMPARE(row.supplierID, QStringLiteral("SUP-1"));
        // The flag is raised before the handler returns.
        QCOMPARE(flags, QList<bool>{true});
        // The flag drops only later, once the event loop has run, which is why this check retries.
        // The extra parentheses stop the macro from splitting the list at its comma.
        QTRY_COMPARE(flags, (QList<bool>{true, false}));
        // A name not in the list clears the ID left by the previous selection, and the handler is
        // called without a callback.
        InventoryBySkuIDRowHandlers::handleSupplierSelection(suppliers, row, "Unknown", {});
        QCOMPARE(row.supplierID, QString());
    }

    void theSupplierSuggestion()
    {
        const auto full = InventorySupplierSearchModel::setSupplierSearchDataToModel(
            {{"supplierID", "SUP-1"}, {"entityName", "Apex"}, {"gst", "27ABCDE1234F1Z5"}, {"city", "Pune"},
             {"addressPinCode", "411001"}, {"adminEmail", "a@b.c"}});
        QCOMPARE(full.supplierID, QStringLiteral("SUP-1"));
        QCOMPARE(full.gst, QStringLiteral("27ABCDE1234F1Z5"));
        // The address joins only the parts that have a value, so the missing ones leave no stray
        // commas.
        QCOMPARE(full.supplierAddress(), QStringLiteral("Pune, 411001"));
        const auto oneLine = InventorySupplierSearchModel::setSupplierSearchDataToModel(
            {{"entityName", "B"}, {"address", "12, MG Road, Camp, East"}, {"state", "MH"}});
        // An address on one line is split at its commas: the first piece becomes the unit number
        // and the last the area. Joining them again gives the same line, with the state added at
        // the end.
        QCOMPARE(oneLine.unitNo, QStringLiteral("12"));
        QCOMPARE(oneLine.area, QStringLiteral("East"));
        QCOMPARE(oneLine.supplierAddress(), QStringLiteral("12, MG Road, Camp, East, MH"));
        QCOMPARE(InventorySupplierSearchModel::setSupplierSearchDataToModel({}).supplierAddress(), QString());
        QCOMPARE(InventorySupplierSearchModel::setSupplierSearchDataToModel({}), InventorySupplierSearchModel());
    }
};

// The guiless main still creates a core application, whose event loop the delayed supplier flag
// depends on. The moc include below is needed because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(TestBySkuRow)
#include "test_by_sku_row.moc"

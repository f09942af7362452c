// The records of the add-inventory page: a row read from a stored draft or an imported
// map, the item and supplier suggestions, the saved column formats and their record,
// the page's first state and the item text that forgets a SKU.
#include "core/calculations/calculation_clock.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/add/models/excel_format_model.h"
#include "inventory/add/models/inventory_constants.h"
#include "inventory/add/models/inventory_item_search_model.h"
#include "inventory/add/models/inventory_row_data.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace InventoryAdd;

namespace {

// A draft row as plain JSON, with nearly every value as text. "margin" 1 and "regBSP" 55
// contradict the MRP, price and discounts on purpose, so a reader that copied them instead of
// working them out would fail the test that uses this row.
QJsonObject storedRow()
{
    return QJsonObject{{"skuID", "SKU-1"},          {"skuName", "Parsanvo 500"}, {"pack", "10 Tablets"},
                       {"batch", "NB-1"},            {"expDate", "2027-03-25"},   {"purchaseDate", "2026-12-01"},
                       {"mfgDate", "2026-01-01"},    {"quantity", "4"},           {"tablets", "3"},
                       {"mrp", "100"},               {"effectivePurchasePrice", "60"},
                       {"margin", "1"},              {"inventoryStatus", "2"},    {"regBD", "10"},
                       {"regLD", "10"},              {"preBD", "20"},             {"preLD", "20"},
                       {"regBSP", "55"},             {"supplierName", "Apex Pharma"},
                       {"supplierID", "SUP-9"},      {"packagingType", "Strip"},  {"bill_product", "PARSANVO 500MG"},
                       {"sellLoose", true},          {"aux", true}};
}

} // namespace

// QtTest runs each private slot as a test of its own, with init() before it and cleanup() after
// it. The class has no fields and each test builds its own rows, formats or page, so the only
// state that could pass from one test to the next is the CalculationClock.
class TestAddInventoryRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pins "now" to 17 December 2026, 10:00, so whatever asks CalculationClock gets the same
    // answer on any day the tests run. With data rows it runs again before each row.
    void init() { CalculationClock::setNow([] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); }); }
    // Runs after a failed test too, so the pinned time does not outlive the test that set it.
    void cleanup() { CalculationClock::reset(); }

    // A stored row reads back as it was entered; its prices are worked out again.
    void aStoredRowReadsBack()
    {
        const InventoryRowData row = InventoryRowData::fromJson(storedRow());
        QCOMPARE(row.itemName, QStringLiteral("Parsanvo 500"));
        QCOMPARE(row.skuID, QStringLiteral("SKU-1"));
        // Expiry and manufacture date keep month and year only: 2027-03-25 becomes 03/27 and the
        // 25 is dropped. The purchase date below keeps its day.
        QCOMPARE(row.expiry, QStringLiteral("03/27"));
        QCOMPARE(row.purchaseDate, QStringLiteral("01-Dec-26"));
        QCOMPARE(row.mfgDate, QStringLiteral("01/26"));
        // "quantity" fills the bulk count and "tablets" the loose one.
        QCOMPARE(row.quantityBulk, QStringLiteral("4"));
        QCOMPARE(row.quantityLoose, QStringLiteral("3"));
        // The stored status is a code, here the text "2", while the row holds its label.
        QCOMPARE(row.status, QStringLiteral("Hold"));
        QCOMPARE(row.supplier, QStringLiteral("Apex Pharma"));
        // The row has no "selectedSupplier" map, so the ID comes from the top-level "supplierID"
        // alone.
        QCOMPARE(row.selectedSupplier.supplierID, QStringLiteral("SUP-9"));
        QCOMPARE(row.billProduct, QStringLiteral("PARSANVO 500MG"));
        QVERIFY(row.sellLoose);
        QVERIFY(row.isAux);
        // The margin is worked out from the MRP and the price, whatever was stored.
        QCOMPARE(row.margin, QStringLiteral("40.00"));
        // Both texts carry two decimals: the stored "60" becomes "60.00", and the margin above is
        // (100 - 60) / 100 = 40 %.
        QCOMPARE(row.effectivePurchasePrice, QStringLiteral("60.00"));
        // "regBSP" disagreed with MRP 100 less 10 %: the price is worked out again.
        QCOMPARE(row.regBulkPrice, Money::fromRupees(90));
        // MRP 100 over the 10 tablets of the pack is 10 each; less "regLD" 10 % that is 9.
        QCOMPARE(row.regLoosePrice, Money::fromRupees(9));
        // The "pre" prices follow the same way from 20 %: 100 gives 80 for the pack, and 10 gives
        // 8 for a tablet.
        QCOMPARE(row.preBulkPrice, Money::fromRupees(80));
        QCOMPARE(row.preLoosePrice, Money::fromRupees(8));
    }

    // Each map holds at most one key, so the other expected values in its line show the defaults:
    // Sellable, discount "0", both flags false and no expiry.
    void fieldsOfOneKey_data()
    {
        // The values streamed into each row must follow this order of columns and match their
        // types. QtTest stores a plain literal as a QString, which is why "Hold" fits a QString
        // column.
        QTest::addColumn<QJsonObject>("map");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("regLooseDiscount");
        QTest::addColumn<bool>("sellLoose");
        QTest::addColumn<bool>("aux");
        QTest::addColumn<QString>("expiry");
        QTest::newRow("status code as text") << QJsonObject{{"inventoryStatus", "2"}} << "Hold" << "0" << false << false << "";
        // The code may come as a JSON number as well as text. Code 8 lies beyond the seven status
        // options of a new row, so a code is no position in that list.
        QTest::newRow("status code as number") << QJsonObject{{"inventoryStatus", 8}} << "Written Off" << "0" << false
                                              << false << "";
        // Only codes are looked up: even a valid label such as "Hold" falls back to Sellable.
        QTest::newRow("status that is no code") << QJsonObject{{"inventoryStatus", "Hold"}} << "Sellable" << "0" << false
                                               << false << "";
        QTest::newRow("status outside the table") << QJsonObject{{"inventoryStatus", "42"}} << "Sellable" << "0"
                                                 << false << false << "";
        QTest::newRow("no discount: 0, not empty") << QJsonObject{} << "Sellable" << "0" << false << false << "";
        // A missing key and an empty text differ: the first gives the default "0", the second is
        // kept as it came.
        QTest::newRow("an empty discount stays empty") << QJsonObject{{"regLD", ""}} << "Sellable" << "" << false << false
                                                      << "";
        QTest::newRow("sellLoose TRUE") << QJsonObject{{"sellLoose", "TRUE"}} << "Sellable" << "0" << true << false << "";
        QTest::newRow("sellLoose 1") << QJsonObject{{"sellLoose", 1}} << "Sellable" << "0" << true << false << "";
        // The text is read for its meaning: "0" is not empty, yet it counts as false.
        QTest::newRow("sellLoose \"0\"") << QJsonObject{{"sellLoose", "0"}} << "Sellable" << "0" << false << false << "";
        // Stricter than "sellLoose": the text "true" does not set the flag, only the JSON boolean
        // does.
        QTest::newRow("aux only as true") << QJsonObject{{"aux", "true"}} << "Sellable" << "0" << false << false << "";
        QTest::newRow("aux true") << QJsonObject{{"aux", true}} << "Sellable" << "0" << false << true << "";
        // A file row without an expiry keeps it empty, so the grid asks for it.
        QTest::newRow("no expiry stays empty") << QJsonObject{{"skuName", "X"}} << "Sellable" << "0" << false << false
                                              << "";
        // Dates with slashes are read day first; 31 could not be a month. The stored form, year
        // first, gives the same month/year text.
        QTest::newRow("expiry of a file") << QJsonObject{{"expDate", "31/03/2027"}} << "Sellable" << "0" << false
                                         << false << "03/27";
    }
    void fieldsOfOneKey()
    {
        QFETCH(QJsonObject, map);
        const InventoryRowData row = InventoryRowData::fromJson(map);
        // QTEST fetches the expected value by column name, so these strings must match those given
        // to addColumn.
        QTEST(row.status, "status");
        QTEST(row.regLooseDiscount, "regLooseDiscount");
        QTEST(row.sellLoose, "sellLoose");
        QTEST(row.isAux, "aux");
        QTEST(row.expiry, "expiry");
    }

    // The file import's resolved supplier, its ID replaced by a stored "supplierID".
    void theImportsSupplierRecord()
    {
        const QJsonObject supplier{{"supplierID", "SUP-1"}, {"entityName", "Apex"}, {"gst", "27AB"}, {"city", "Pune"}};
        InventoryRowData row = InventoryRowData::fromJson(QJsonObject{{"selectedSupplier", supplier}});
        QCOMPARE(row.selectedSupplier.entityName, QStringLiteral("Apex"));
        QCOMPARE(row.selectedSupplier.supplierID, QStringLiteral("SUP-1"));
        // The top-level ID wins over the one inside the record, but only the ID is replaced: the
        // city still comes from the record.
        row = InventoryRowData::fromJson(QJsonObject{{"selectedSupplier", supplier}, {"supplierID", "SUP-2"}});
        QCOMPARE(row.selectedSupplier.supplierID, QStringLiteral("SUP-2"));
        QCOMPARE(row.selectedSupplier.city, QStringLiteral("Pune"));
        // An empty ID makes no supplier: the result equals a default record.
        row = InventoryRowData::fromJson(QJsonObject{{"supplierID", ""}});
        QCOMPARE(row.selectedSupplier, InventorySupplierSearchModel());
    }

    void anItemHit()
    {
        // A search hit mixes types: "gst" comes as a number and is held as the text "12", and
        // "sellLoose" comes as the text "true" and is held as a bool.
        const InventoryItemSearchModel hit = InventoryItemSearchModel::setItemsSearchDateToModel(
            QJsonObject{{"skuID", "SKU-3"}, {"medicine_name", "Feverin"}, {"pack", "1x10"}, {"gst", 12},
                        {"category", "Tablet"}, {"packagingType", "Strip"}, {"sellLoose", "true"}, {"hsn", "3004"}});
        QCOMPARE(hit.skuID, QStringLiteral("SKU-3"));
        QCOMPARE(hit.medicineName, QStringLiteral("Feverin"));
        QCOMPARE(hit.gst, QStringLiteral("12"));
        QVERIFY(hit.sellLoose);
        QVERIFY(!hit.isCreateNewSku());
        // An empty object is accepted and gives a default record.
        QCOMPARE(InventoryItemSearchModel::setItemsSearchDateToModel({}), InventoryItemSearchModel());
        QVERIFY(InventoryItemSearchModel::createNewSkuEntry().isCreateNewSku());
        QCOMPARE(InventoryItemSearchModel::createNewSkuEntry().medicineName, QStringLiteral("+ Create New Sku"));
    }

    // Typing over the name of a row with a SKU forgets the SKU, so the renamed row
    // cannot book its stock to the old one; the same text typed again changes nothing.
    void editingTheItemTextForgetsTheSku()
    {
        InventoryRowData row;
        row.itemName = QStringLiteral("Parsanvo 500");
        row.skuID = QStringLiteral("SKU-1");
        row.pack = QStringLiteral("10 Tablets");
        row.packagingType = QStringLiteral("Strip");
        row.sellLoose = true;
        row.batch = QStringLiteral("NB-1");
        // The SKU is held twice, in the row and in its selected item; an edit has to clear both,
        // or the old SKU would survive in one of them.
        row.selectedItem.skuID = QStringLiteral("SKU-1");
        row.onItemTextEdited(QStringLiteral("Parsanvo 500"));
        QCOMPARE(row.skuID, QStringLiteral("SKU-1"));
        row.onItemTextEdited(QStringLiteral("Parsanvo 650"));
        QCOMPARE(row.itemName, QStringLiteral("Parsanvo 650"));
        QVERIFY(row.skuID.isEmpty());
        QVERIFY(row.pack.isEmpty());
        QVERIFY(row.packagingType.isEmpty());
        QVERIFY(!row.sellLoose);
        QVERIFY(row.selectedItem.skuID.isEmpty());
        // The batch is not part of what the item brought, so it outlives the change of name.
        QCOMPARE(row.batch, QStringLiteral("NB-1"));
    }

    void aNewPageHasOneEmptyRow()
    {
        AddInventoryModel page;
        QCOMPARE(page.rowCount(), 1);
        QVERIFY(!page.itemsList().first().hasSku());
        QCOMPARE(page.itemsList().first().status, QStringLiteral("Sellable"));
        QCOMPARE(page.itemsList().first().statusOptions.size(), 7);
        QCOMPARE(page.selectedExcelFormat.dropdownName, QStringLiteral("Create New Format"));
        QCOMPARE(page.selectedFormatName, QStringLiteral("Create New Format"));
        // The one empty row does not pass the form checks.
        QVERIFY(!page.runFormChecks());
        // Every row a page holds has a key of its own.
        page.appendEmptyRow();
        page.setItemsList({InventoryRowData(), InventoryRowData()});
        // Key 0 would mean a row without a key; two default rows handed in together must still
        // come out with different ones.
        QVERIFY(page.itemsList().at(0).rowKey != 0);
        QVERIFY(page.itemsList().at(0).rowKey != page.itemsList().at(1).rowKey);
    }

    // The grid-focus key lands on the first row whose SKU is empty once trimmed.
    void theFirstRowWithoutSku()
    {
        AddInventoryModel page;
        InventoryRowData chosen;
        chosen.skuID = QStringLiteral("SKU-1");
        InventoryRowData blank;
        blank.skuID = QStringLiteral("  ");
        // The order makes trimming matter: the row of blanks is at 2 and the wholly empty one at
        // 3, so without trimming the answer would be 3.
        page.setItemsList({chosen, chosen, blank, InventoryRowData()});
        QCOMPARE(page.firstRowWithoutSku(), 2);
        page.setItemsList({chosen});
        // With no such row the answer is -1, so a caller must check it before using it as an
        // index.
        QCOMPARE(page.firstRowWithoutSku(), -1);
    }

    void theGridsTitles()
    {
        const QStringList titles = addInventoryItemHeaders();
        QCOMPARE(titles.size(), 15);
        QCOMPARE(titles.first(), QStringLiteral("S.No."));
        // Titles go by position: a column added before this one shifts it and changes the count of
        // 15.
        QCOMPARE(titles.at(12), QStringLiteral("Eff.P.Price"));
        QCOMPARE(titles.last(), QStringLiteral("Sales\nDisc./Prices"));
    }

    void theColumnFormatRecord()
    {
        ExcelFormatModel format = ExcelFormatModel::getDefaultNewFormat();
        format.formatName = QStringLiteral("Apex");
        format.rowStartIndex = QStringLiteral("2");
        format.skuNameIndex = QStringLiteral("A");
        format.preBDIndex = QStringLiteral("AB");
        const OrderedJsonObject record = format.toRecord();
        // Compares the order of the keys as well as their names. Columns left unset are still
        // listed, while the dropdown name and the saving flag are not part of the record.
        QCOMPARE(record.keys(),
                 (QStringList{"inventoryExcelFormatID", "formatName", "rowStartIndex", "skuNameIndex", "packIndex",
                              "purchaseDateIndex", "supplierIndex", "batchIndex", "mfgDateIndex", "expiryIndex",
                              "statusIndex", "quantityBulkIndex", "quantityLooseIndex", "MRPIndex", "effPPriceIndex",
                              "marginIndex", "regLDIndex", "regBDIndex", "preLDIndex", "preBDIndex"}));
        QVERIFY(record.toJsonText().startsWith(QStringLiteral(R"({"inventoryExcelFormatID":"","formatName":"Apex",)")));
        // Read back as the service lists it: the name also names it in the dropdown.
        QJsonObject listed = record.toJsonObject();
        // Replaces the empty ID that the record carried, as a format not yet saved has none.
        listed.insert("inventoryExcelFormatID", "FMT-1");
        const ExcelFormatModel read = ExcelFormatModel::assignValuesFromExcelFormat(listed);
        QCOMPARE(read.dropdownName, QStringLiteral("Apex"));
        QCOMPARE(read.formatName, QStringLiteral("Apex"));
        QCOMPARE(read.preBDIndex, QStringLiteral("AB"));
        QCOMPARE(read.inventoryExcelFormatID, QStringLiteral("FMT-1"));
        // A column never set comes back empty; QString() equals an empty text here, so null and
        // empty are not told apart.
        QCOMPARE(read.packIndex, QString());
        QCOMPARE(ExcelFormatModel::assignValuesFromExcelFormat({}), ExcelFormatModel());
    }

    void formatCopiesAndNames()
    {
        ExcelFormatModel saved = ExcelFormatModel::assignValuesFromExcelFormat(
            QJsonObject{{"inventoryExcelFormatID", "FMT-1"}, {"formatName", "Apex"}, {"batchIndex", "C"}});
        // Set on the source so that the false in the copy shows the flag is left behind while the
        // ID and the columns are copied.
        saved.isSaving = true;
        const ExcelFormatModel copy = ExcelFormatModel::cloneFormat(saved);
        QCOMPARE(copy.batchIndex, QStringLiteral("C"));
        QCOMPARE(copy.inventoryExcelFormatID, QStringLiteral("FMT-1"));
        QVERIFY(!copy.isSaving);
        // Cleared on a copy, because the list of formats below still needs the saved one intact.
        ExcelFormatModel cleared = saved;
        cleared.clearAllData();
        // Clearing spares the format name alone among the texts checked here; the dropdown name
        // and the ID go with the columns.
        QCOMPARE(cleared.formatName, QStringLiteral("Apex"));
        QVERIFY(cleared.batchIndex.isEmpty() && cleared.dropdownName.isEmpty() && cleared.inventoryExcelFormatID.isEmpty());
        QVERIFY(!cleared.isSaving);

        const QList<ExcelFormatModel> formats{ExcelFormatModel::getDefaultNewFormat(), saved,
                                              ExcelFormatModel::assignValuesFromExcelFormat({})};
        // The built-in entry's name counts as taken too.
        QVERIFY(ExcelFormatModel::isExcelFormatNameAlreadyExists("Create New Format", formats));
        QVERIFY(ExcelFormatModel::isExcelFormatNameAlreadyExists("Apex", formats));
        // Names are compared exactly: another case or a trailing blank makes a different name.
        QVERIFY(!ExcelFormatModel::isExcelFormatNameAlreadyExists("apex", formats));
        QVERIFY(!ExcelFormatModel::isExcelFormatNameAlreadyExists("Apex ", formats));
        // The format read from an empty object has no name and is left out; the others keep their
        // order.
        QCOMPARE(ExcelFormatModel::getAvailableExcelFormatNameForDropDown(formats),
                 (QStringList{"Create New Format", "Apex"}));
    }

    void aSuppliersAddress()
    {
        const auto supplier = InventorySupplierSearchModel::setSupplierSearchDataToModel(
            QJsonObject{{"supplierID", "SUP-1"}, {"city", "Pune"}, {"pin", "411030"}, {"adminEmail", "a@b.in"}});
        // Only the parts that are present are joined, so no stray comma appears, and the e-mail is
        // no part of the address.
        QCOMPARE(supplier.supplierAddress(), QStringLiteral("Pune, 411030"));
        QCOMPARE(InventorySupplierSearchModel().supplierAddress(), QString());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so moc's output has to be included after it;
// without that line the program would not link.
QTEST_MAIN(TestAddInventoryRecords)
#include "test_add_inventory_records.moc"

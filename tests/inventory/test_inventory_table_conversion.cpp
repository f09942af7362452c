/*
 * Checks how an inventory home row becomes a record of the expiry table, and how a card type and
 * month label become the breadcrumb text. A row can reach its record by two routes: directly,
 * through recordOf or _convertList, or through rowMap followed by the record's fromJson. Tests
 * with fixed expectations pin the direct route, and two more run the same row through both routes
 * and require equal results. Most rows start from fullRow and change a few fields. A change to one
 * route therefore needs the same change in the other.
 */
#include "inventory/by_expiry/views/inventory_table.h"
#include "inventory/by_expiry/views/view_inventory_screen_adapter.h"
#include "inventory/home/models/inventory_home_model.h"
#include "inventory/home/models/inventory_model.h"

#include <QtTest>

using InventoryByExpiry::InventoryRecordPtr;
using InventoryByExpiry::InventoryTable;
using InventoryByExpiry::ViewInventoryScreenAdapter;

namespace {
// Neighbouring fields of the same kind hold different values, such as 4 packs and 7 loose units,
// so a conversion that swaps two of them is noticed.
InventoryHome::InventoryModel fullRow()
{
    InventoryHome::InventoryModel row;
    row.inventoryID = QStringLiteral("INV-77");
    row.isAux = true;
    row.purchaseDate = QDateTime(QDate(2025, 3, 5), QTime(0, 0));
    row.expiry = QDateTime(QDate(2026, 1, 31), QTime(0, 0));
    row.supplier = InventoryHome::Supplier{QStringLiteral("Kaveri Distributors"), QStringLiteral("SUP-3")};
    row.sku = InventoryHome::Sku{QStringLiteral("Paracip 650"), QStringLiteral("SKU/9?&#"), QStringLiteral("3004")};
    row.pack = QStringLiteral("15");
    row.batch = QStringLiteral("B-12");
    row.gst = QStringLiteral("12");
    row.mrp = 30.5;
    row.pRate = 20.25;
    row.quantityBulk = 4;
    row.quantityLoose = 7;
    row.inventoryStatus = 1;
    row.status = QStringLiteral("Sellable");
    row.effectivePurchasePrice = 19.8;
    // This equals (30.5 - 19.8) / 30.5 as a percentage, taken from the MRP and the effective
    // purchase price above. Its many decimals show whether the conversion rounds it.
    row.margin = 35.08196721;
    row.regLoosePrice = 1.9;
    row.regBulkPrice = 28.5;
    row.preLoosePrice = 1.8;
    row.preBulkPrice = 27;
    row.regLooseDiscount = QStringLiteral("7.5");
    row.regBulkDiscount = QStringLiteral("5");
    row.preLooseDiscount = QStringLiteral("");
    row.preBulkDiscount = QStringLiteral("10");
    row.sellLoose = true;
    return row;
}
// The first field in which two records differ, empty when they agree.
QString firstDifference(const InventoryByExpiry::InventoryModel &a, const InventoryByExpiry::InventoryModel &b)
{
// The macro returns from the enclosing function with the field's name at the first mismatch. It
// negates ==, so a NaN on both sides would count as a difference.
#define SAME(field)                                                                                                    \
    if (!(a.field == b.field))                                                                                         \
        return QStringLiteral(#field);
    // Only the fields listed here are compared. A field added to the record needs its own line, or
    // the two routes could differ in it unnoticed.
    SAME(inventoryID)
    SAME(isAux)
    SAME(purchaseDate)
    SAME(expiry)
    SAME(quantityBulk)
    SAME(quantityLoose)
    SAME(supplier)
    SAME(sku)
    SAME(pack)
    SAME(batch)
    SAME(mrp)
    SAME(pRate)
    SAME(gst)
    SAME(status)
    SAME(inventoryStatus)
    SAME(effectivePurchasePrice)
    SAME(margin)
    SAME(sellLoose)
    SAME(regLoosePrice)
    SAME(regBulkPrice)
    SAME(preLoosePrice)
    SAME(preBulkPrice)
    SAME(regLooseDiscount)
    SAME(regBulkDiscount)
    SAME(preLooseDiscount)
    SAME(preBulkDiscount)
    SAME(isSelected)
    SAME(isViewMode)
#undef SAME
    return {};
}
} // namespace

// The home's rows turned into the table's records, and the breadcrumb of a page.
class TestInventoryTableConversion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyFieldOfAHomeRowArrives()
    {
        const InventoryHome::InventoryModel row = fullRow();
        const QList<InventoryRecordPtr> records = ViewInventoryScreenAdapter::_convertList({row});
        // Checking the size first keeps first() from being called on an empty list.
        QCOMPARE(records.size(), 1);
        const auto &r = *records.first();
        QCOMPARE(r.inventoryID, std::optional<QString>(QStringLiteral("INV-77")));
        QVERIFY(r.isAux);
        QCOMPARE(r.purchaseDate, std::optional<QDateTime>(QDateTime(QDate(2025, 3, 5), QTime(0, 0))));
        QCOMPARE(r.expiry, std::optional<QDateTime>(QDateTime(QDate(2026, 1, 31), QTime(0, 0))));
        QCOMPARE(r.quantityBulk, std::optional<double>(4));
        QCOMPARE(r.quantityLoose, std::optional<double>(7));
        // Supplier and SKU may be absent, so their presence is checked before they are
        // dereferenced.
        QVERIFY(r.supplier);
        QCOMPARE(r.supplier->supplierID, std::optional<QString>(QStringLiteral("SUP-3")));
        QCOMPARE(r.supplier->entityName, std::optional<QString>(QStringLiteral("Kaveri Distributors")));
        QVERIFY(r.sku);
        // An ID with path and query characters stays whole.
        QCOMPARE(r.sku->skuID, std::optional<QString>(QStringLiteral("SKU/9?&#")));
        QCOMPARE(r.sku->medicine_name, std::optional<QString>(QStringLiteral("Paracip 650")));
        QCOMPARE(r.sku->hsn, std::optional<QString>(QStringLiteral("3004")));
        QCOMPARE(r.pack, std::optional<QString>(QStringLiteral("15")));
        QCOMPARE(r.batch, std::optional<QString>(QStringLiteral("B-12")));
        QCOMPARE(r.gst, std::optional<QString>(QStringLiteral("12")));
        // Prices turn from doubles into whole paise: 30.5 becomes 3050 and 20.25 becomes 2025.
        QCOMPARE(r.mrp, std::optional<Money>(Money::fromPaise(3050)));
        QCOMPARE(r.pRate, std::optional<Money>(Money::fromPaise(2025)));
        QCOMPARE(r.status, std::optional<QString>(QStringLiteral("Sellable")));
        QCOMPARE(r.inventoryStatus, std::optional<int>(1));
        QCOMPARE(r.effectivePurchasePrice, std::optional<Money>(Money::fromPaise(1980)));
        QVERIFY(r.margin);
        // The margin stays a double and keeps its decimals, unlike the prices. QCOMPARE allows a
        // tiny relative difference between doubles.
        QCOMPARE(*r.margin, 35.08196721);
        QCOMPARE(r.regLoosePrice, std::optional<Money>(Money::fromPaise(190)));
        QCOMPARE(r.regBulkPrice, std::optional<Money>(Money::fromPaise(2850)));
        QCOMPARE(r.preLoosePrice, std::optional<Money>(Money::fromPaise(180)));
        QCOMPARE(r.preBulkPrice, std::optional<Money>(Money::fromPaise(2700)));
        QCOMPARE(r.regLooseDiscount, QStringLiteral("7.5"));
        QCOMPARE(r.regBulkDiscount, QStringLiteral("5"));
        QCOMPARE(r.preLooseDiscount, QString()); // the field's current text, even empty
        QCOMPARE(r.preBulkDiscount, QStringLiteral("10"));
        QVERIFY(r.sellLoose);
        // fullRow sets neither of these two flags; a converted record comes out unselected and in
        // view mode.
        QVERIFY(!r.isSelected);
        QVERIFY(r.isViewMode);
    }

    void aBareRowHasNeitherSupplierNorSkuNorDates()
    {
        // Apart from the pack, the row keeps its defaults, so the checks below show which defaults
        // become absent values and which become real ones.
        InventoryHome::InventoryModel row;
        row.pack = QStringLiteral("10");
        const InventoryRecordPtr r = ViewInventoryScreenAdapter::_convertList({row}).first();
        QVERIFY(!r->supplier);
        QVERIFY(!r->sku);
        QVERIFY(!r->purchaseDate);
        QVERIFY(!r->expiry);
        QVERIFY(!r->inventoryID);
        QVERIFY(!r->isAux);
        QVERIFY(!r->sellLoose);
        // No stock is 0 packs and 0 units, not absent ones.
        QCOMPARE(r->quantityBulk, std::optional<double>(0));
        QCOMPARE(r->quantityLoose, std::optional<double>(0));
        // An unset price is a present amount of zero, so code that tests only for presence will
        // treat it as a price.
        QCOMPARE(r->mrp, std::optional<Money>(Money()));
        // An untouched discount reads "0" and an untouched GST reads "NA"; neither comes out
        // empty.
        QCOMPARE(r->regBulkDiscount, QStringLiteral("0"));
        QCOMPARE(r->gst, std::optional<QString>(QStringLiteral("NA")));
    }

    void rowsKeepTheirOrderAndStayUnchanged()
    {
        QList<InventoryHome::InventoryModel> rows;
        for (int i = 0; i < 5; ++i) {
            InventoryHome::InventoryModel row = fullRow();
            row.inventoryID = QStringLiteral("INV-%1").arg(i);
            rows.append(row);
        }
        // QList shares its data until one side is changed, so this copy is cheap and would still
        // hold the old rows if the conversion altered the originals.
        const QList<InventoryHome::InventoryModel> before = rows;
        const QList<InventoryRecordPtr> records = ViewInventoryScreenAdapter::_convertList(rows);
        QCOMPARE(records.size(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(records.at(i)->inventoryID, std::optional<QString>(QStringLiteral("INV-%1").arg(i)));
        QVERIFY(rows == before);
        // Each record is an object of its own.
        records.first()->regBulkDiscount = QStringLiteral("99");
        QCOMPARE(records.at(1)->regBulkDiscount, QStringLiteral("5"));
        QVERIFY(ViewInventoryScreenAdapter::_convertList({}).isEmpty());
    }

    void aDateWithATimeOfDayKeepsIt()
    {
        InventoryHome::InventoryModel row;
        row.expiry = QDateTime(QDate(2025, 12, 1), QTime(13, 45, 10, 250));
        const QVariantMap map = ViewInventoryScreenAdapter::rowMap(row);
        // The map carries dates as text, and the milliseconds have to be in it, because the
        // record's reader has nothing else to rebuild the time from.
        QCOMPARE(map.value(QStringLiteral("expiry")).toString(), QStringLiteral("2025-12-01 13:45:10.250"));
        // An unset date reads as an empty text, and an unset isAux as 0 under the key "aux".
        QCOMPARE(map.value(QStringLiteral("purchaseDate")).toString(), QString());
        QCOMPARE(map.value(QStringLiteral("aux")).toInt(), 0);
        const InventoryRecordPtr r = ViewInventoryScreenAdapter::_convertList({row}).first();
        QCOMPARE(r->expiry, std::optional<QDateTime>(QDateTime(QDate(2025, 12, 1), QTime(13, 45, 10, 250))));
    }

    // The quick conversion gives what the record's reader makes of the row's map.
    void theConversionIsTheReaderOfTheRowMap_data()
    {
        QTest::addColumn<InventoryHome::InventoryModel>("row");
        QTest::newRow("full") << fullRow();
        QTest::newRow("bare") << InventoryHome::InventoryModel();
        InventoryHome::InventoryModel row = fullRow();
        // NaN and the infinities have no ordinary amount, so the test fixes no result for them and
        // asks only that both routes treat them alike.
        row.margin = std::numeric_limits<double>::quiet_NaN();
        row.mrp = std::numeric_limits<double>::infinity();
        row.pRate = -std::numeric_limits<double>::infinity();
        QTest::newRow("not numbers") << row;
        row = fullRow();
        // 12.345 lies half a paisa between 1234 and 1235, and 0.1 + 0.2 is slightly more than 0.3
        // in binary. The negative price tests rounding below zero.
        row.mrp = 12.345;
        row.pRate = 0.1 + 0.2;
        row.effectivePurchasePrice = -3.005;
        // In paise this is 1e19, more than a signed 64-bit integer can hold (about 9.2e18).
        row.regBulkPrice = 1e17;
        // The nearest double to 2.675 is slightly below it, so rounding the binary value and
        // rounding the written decimal can give different paise.
        row.preBulkPrice = 2.675;
        QTest::newRow("roundings and a huge price") << row;
        row = fullRow();
        // The other dates are in local time; this one shows whether both routes treat a UTC time
        // alike.
        row.expiry = QDateTime(QDate(2025, 12, 1), QTime(13, 45, 10, 250), Qt::UTC);
        row.purchaseDate = QDateTime(QDate(2025, 2, 29), QTime(0, 0)); // no such day
        QTest::newRow("utc and invalid dates") << row;
        row = fullRow();
        row.pack = QString();
        row.batch = QStringLiteral("");
        row.status = QString();
        row.gst = QString();
        // Here the SKU and the supplier exist but hold only null texts, unlike in the bare row,
        // which has neither.
        row.sku = InventoryHome::Sku{QString(), QString(), QString()};
        row.supplier = InventoryHome::Supplier{QString(), QString()};
        row.regBulkDiscount = QString();
        // This exceeds the largest 32-bit int, 2147483647, while the record keeps the status as an
        // int, so both routes have to narrow it in the same way.
        row.inventoryStatus = 10000000000LL;
        row.quantityBulk = -2;
        QTest::newRow("empty texts and odd numbers") << row;
    }
    void theConversionIsTheReaderOfTheRowMap()
    {
        QFETCH(InventoryHome::InventoryModel, row);
        const auto viaMap = InventoryByExpiry::InventoryModel::fromJson(ViewInventoryScreenAdapter::rowMap(row));
        const auto quick = ViewInventoryScreenAdapter::recordOf(row);
        // Comparing with an empty text makes a failure print the name of the first differing
        // field.
        QCOMPARE(firstDifference(quick, viaMap), QString());
    }

    // Prices near and far from half a paisa, small and large, read as the reader reads them.
    void amountsRoundAsTheReaderRoundsThem()
    {
        QList<double> values;
        // The factor 0.005 steps through every half paisa from -10 to 10, and 0.0049 falls just
        // short of the half at small i. The two larger factors carry the same question up to about
        // 2.5 million.
        for (int i = -2000; i <= 2000; ++i)
            values << i * 0.005 << i * 0.0049 << i * 1.115 << i * 1234.565;
        // The fraction .125 is exact in binary, so 123456789.125 is a true half paisa. 5e-324 is
        // the smallest positive double, and -0.0 checks the sign of zero.
        values << 1e9 + 0.005 << 123456789.125 << 5e-324 << 0.0 << -0.0 << 99999999999999.99;
        InventoryHome::InventoryModel row;
        for (double value : values) {
            row.mrp = value;
            const auto viaMap = InventoryByExpiry::InventoryModel::fromJson(ViewInventoryScreenAdapter::rowMap(row));
            const auto quick = ViewInventoryScreenAdapter::recordOf(row);
            // Seventeen significant digits identify a double exactly, so the printed value can be
            // used to repeat a failure.
            QVERIFY2(quick.mrp == viaMap.mrp, qPrintable(QString::number(value, 'g', 17)));
        }
    }

    void breadcrumbs_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("text");
        const QString expired = QStringLiteral("Manage Inventory > Inventory Expired in ");
        const QString expiring = QStringLiteral("Manage Inventory > Inventory Expiring in ");
        // Types 1 to 4 have fixed texts. The month is ignored there, as the Jan'20 given with type
        // 2 shows; with type 0 the label decides.
        QTest::newRow("current") << 1 << "" << "Manage Inventory > Total Inventory";
        QTest::newRow("expired card") << 2 << "Jan'20" << "Manage Inventory > Expired Inventory";
        QTest::newRow("this month") << 3 << "" << "Manage Inventory > Expiring This Month";
        QTest::newRow("slow moving") << 4 << "" << "Manage Inventory > Slow Moving Inventory";
        // A label starting with "Before" follows "Expired" directly, without the "in" of the other
        // labels.
        QTest::newRow("before") << 0 << "Before Jan'24" << "Manage Inventory > Inventory Expired Before Jan'24";
        QTest::newRow("last month") << 0 << "May'25" << expired + "May'25";
        // The current month still counts as expiring; only earlier months count as expired.
        QTest::newRow("this month label") << 0 << "Jun'25" << expiring + "Jun'25";
        QTest::newRow("next year") << 0 << "Jan'26" << expiring + "Jan'26";
        // The year outweighs the month: December comes after June, but 2024 is before 2025, so
        // this has expired.
        QTest::newRow("last year, later month") << 0 << "Dec'24" << expired + "Dec'24";
        // A range holds two apostrophes and is still accepted, whereas "Jun'25'x" below is not.
        QTest::newRow("range") << 0 << "Feb'26 - Dec'26" << expiring + "Feb'26 - Dec'26";
        QTest::newRow("no apostrophe") << 0 << "June 2025" << "Inventory date unknown";
        QTest::newRow("two apostrophes") << 0 << "Jun'25'x" << "Inventory date unknown";
        QTest::newRow("unknown month is this month") << 0 << "Xyz'25" << expiring + "Xyz'25";
        // The first three letters find the month, in any case, while the breadcrumb shows the
        // label as it was given.
        QTest::newRow("full month name") << 0 << "March'25" << expired + "March'25";
        QTest::newRow("lower case") << 0 << "apr'25" << expired + "apr'25";
        // Under three letters: looked up as it stands, so unknown, so this month.
        QTest::newRow("two letters") << 0 << "Ja'25" << expiring + "Ja'25";
        // An unreadable year is taken as 2025, so January lies before June and has expired, while
        // December in the next row is still to come.
        QTest::newRow("no year is this year") << 0 << "Jan'xx" << expired + "Jan'xx";
        QTest::newRow("no year, later month") << 0 << "Dec'" << expiring + "Dec'";
    }
    void breadcrumbs()
    {
        QFETCH(int, type);
        QFETCH(QString, month);
        QFETCH(QString, text);
        // The fixed date of 15 June 2025 stands in for today, so the expected texts do not change
        // as time passes.
        QCOMPARE(InventoryTable::getExpiryText(type, month, QDate(2025, 6, 15)), text);
    }
};

// The guiless main creates only a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestInventoryTableConversion)
#include "test_inventory_table_conversion.moc"

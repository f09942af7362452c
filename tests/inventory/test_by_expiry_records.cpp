// The by-expiry batch record and its lenient reader: every rule of the reader
// as a table of maps and the field they give.
#include "inventory/by_expiry/models/inventory_model.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QtTest>

using namespace InventoryByExpiry;

namespace {

// Stands for an absent value in the expected column. It keeps a missing field apart from a field
// that holds an empty text, which would show as an empty string.
const QString kNone = QStringLiteral("<none>");

QString text(const std::optional<QString> &value)
{
    return value ? *value : kNone;
}

QString number(const std::optional<double> &value)
{
    // Format 'g' with 12 digits drops trailing zeros and hides binary rounding, so 4.0 reads "4"
    // and 33.333 reads "33.333" in the tables.
    return value ? QString::number(*value, 'g', 12) : kNone;
}

// Amounts are compared as text with two decimals, which is why a row that sends 99.9 expects
// "99.90" and one that sends 8 expects "8.00".
QString money(const std::optional<Money> &value)
{
    return value ? value->toText(2) : kNone;
}

// A UTC time already ends in Z in ISO form, while a local time carries no mark and gets " local"
// added. A reader that kept an offset such as +05:30 instead of converting to UTC would fail its
// row, because the text would differ.
QString date(const std::optional<QDateTime> &value)
{
    if (!value)
        return kNone;
    // UTC for a zoned text, local otherwise: both written so a table row says which.
    return value->toString(Qt::ISODateWithMs) + (value->timeSpec() == Qt::UTC ? QString() : QStringLiteral(" local"));
}

// One field of the record as text, so a table can name field and value.
QString field(const InventoryModel &r, const QString &name)
{
    // The names are those of the record's members, not of the keys in the map. A row that sends
    // purchase_date therefore still asks for purchaseDate.
    if (name == "inventoryID") return text(r.inventoryID);
    if (name == "isAux") return r.isAux ? "true" : "false";
    if (name == "purchaseDate") return date(r.purchaseDate);
    if (name == "expiry") return date(r.expiry);
    if (name == "quantityBulk") return number(r.quantityBulk);
    if (name == "quantityLoose") return number(r.quantityLoose);
    if (name == "supplier") return r.supplier ? text(r.supplier->supplierID) + "|" + text(r.supplier->entityName) : kNone;
    if (name == "sku") return r.sku ? text(r.sku->skuID) + "|" + text(r.sku->medicine_name) + "|" + text(r.sku->hsn) : kNone;
    if (name == "pack") return text(r.pack);
    if (name == "batch") return text(r.batch);
    if (name == "mrp") return money(r.mrp);
    if (name == "pRate") return money(r.pRate);
    if (name == "gst") return text(r.gst);
    if (name == "status") return text(r.status);
    if (name == "inventoryStatus") return r.inventoryStatus ? QString::number(*r.inventoryStatus) : kNone;
    if (name == "effectivePurchasePrice") return money(r.effectivePurchasePrice);
    if (name == "margin") return number(r.margin);
    if (name == "sellLoose") return r.sellLoose ? "true" : "false";
    if (name == "regLoosePrice") return money(r.regLoosePrice);
    if (name == "regBulkPrice") return money(r.regBulkPrice);
    if (name == "preLoosePrice") return money(r.preLoosePrice);
    if (name == "preBulkPrice") return money(r.preBulkPrice);
    if (name == "regLooseDiscount") return r.regLooseDiscount;
    if (name == "regBulkDiscount") return r.regBulkDiscount;
    if (name == "preLooseDiscount") return r.preLooseDiscount;
    if (name == "preBulkDiscount") return r.preBulkDiscount;
    if (name == "isSelected") return r.isSelected ? "true" : "false";
    if (name == "isViewMode") return r.isViewMode ? "true" : "false";
    // A mistyped name in a table ends the run here instead of passing as some value. qFatal does
    // not return, so the function needs no result after it.
    qFatal("no such field");
}

// A moment given in milliseconds reads differently in each time zone, so its expected text is
// worked out on the machine that runs the test. Texts without a zone need no such help, as they
// name local time directly.
QString localIso(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(Qt::ISODateWithMs) + " local";
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and the ending _data. A
// row's JSON is parsed, read by InventoryModel::fromJson and compared as text or as a plain value.
// The tests that need a type JSON cannot carry build a QVariantMap instead.
class TestByExpiryRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheBatchMap_data()
    {
        // The column names and types must match the QFETCH calls of the test below; a mismatch
        // shows up at run time and not when compiling.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        QTest::newRow("id as text") << QByteArray(R"({"inventoryID": 42})") << "inventoryID" << "42";
        QTest::newRow("id missing") << QByteArray(R"({})") << "inventoryID" << kNone;
        QTest::newRow("id null") << QByteArray(R"({"inventoryID": null})") << "inventoryID" << kNone;

        // The two keys follow different rules. aux counts as the number 1 but not as true or "1";
        // isAux takes true and "1" but not the word "true". Either key is enough, so aux 0 does
        // not cancel isAux true.
        QTest::newRow("aux 1") << QByteArray(R"({"aux": 1})") << "isAux" << "true";
        QTest::newRow("isAux true") << QByteArray(R"({"aux": 0, "isAux": true})") << "isAux" << "true";
        QTest::newRow("isAux text 1") << QByteArray(R"({"isAux": "1"})") << "isAux" << "true";
        QTest::newRow("aux true alone") << QByteArray(R"({"aux": true})") << "isAux" << "false";
        QTest::newRow("aux text 1") << QByteArray(R"({"aux": "1"})") << "isAux" << "false";
        QTest::newRow("isAux text true") << QByteArray(R"({"isAux": "true"})") << "isAux" << "false";

        // Null and a missing key both count as absent, and the quantity the user entered then
        // takes the place of the packs, whether it comes as text or as a number.
        QTest::newRow("packs null, entered 4") << QByteArray(R"({"quantityBulk": null, "userEnteredQuantity": "4"})")
                                               << "quantityBulk" << "4";
        QTest::newRow("packs missing, entered 4") << QByteArray(R"({"userEnteredQuantity": 4})") << "quantityBulk"
                                                  << "4";
        // A value that is present but unreadable blocks the fallback: "many" gives none, not the 4
        // beside it.
        QTest::newRow("packs not a number, no fallback")
            << QByteArray(R"({"quantityBulk": "many", "userEnteredQuantity": 4})") << "quantityBulk" << kNone;
        QTest::newRow("packs text 2.5") << QByteArray(R"({"quantityBulk": "2.5"})") << "quantityBulk" << "2.5";
        QTest::newRow("loose 5") << QByteArray(R"({"quantityLoose": 5})") << "quantityLoose" << "5";

        QTest::newRow("status text 3") << QByteArray(R"({"inventoryStatus": "3"})") << "inventoryStatus" << "3";
        QTest::newRow("status 3") << QByteArray(R"({"inventoryStatus": 3})") << "inventoryStatus" << "3";
        // A status text has to be written as a whole number, so "3.0" is refused although its
        // value is whole. In the next row 3.5 gives none and is not cut down to 3.
        QTest::newRow("status text 3.0") << QByteArray(R"({"inventoryStatus": "3.0"})") << "inventoryStatus" << kNone;
        QTest::newRow("status decimal 3.5") << QByteArray(R"({"inventoryStatus": 3.5})") << "inventoryStatus"
                                            << kNone;
        QTest::newRow("status not integer") << QByteArray(R"({"inventoryStatus": "held"})") << "inventoryStatus"
                                            << kNone;

        // An empty text means no price, which is not the same as a price of zero.
        QTest::newRow("mrp empty") << QByteArray(R"({"mrp": ""})") << "mrp" << kNone;
        QTest::newRow("mrp text 12.50") << QByteArray(R"({"mrp": "12.50"})") << "mrp" << "12.50";
        QTest::newRow("mrp number") << QByteArray(R"({"mrp": 99.9})") << "mrp" << "99.90";
        // The text must be a number as a whole; the reader does not pick the 12 out of "Rs 12".
        QTest::newRow("mrp not a number") << QByteArray(R"({"mrp": "Rs 12"})") << "mrp" << kNone;
        QTest::newRow("rate") << QByteArray(R"({"pRate": "7.25"})") << "pRate" << "7.25";
        QTest::newRow("effective price") << QByteArray(R"({"effectivePurchasePrice": 8})") << "effectivePurchasePrice"
                                         << "8.00";
        QTest::newRow("margin text") << QByteArray(R"({"margin": "33.333"})") << "margin" << "33.333";
        // Infinity and NaN are refused as margins, because once let in they would spread through
        // every sum they take part in.
        QTest::newRow("margin infinite text") << QByteArray(R"({"margin": "Infinity"})") << "margin" << kNone;
        QTest::newRow("margin NaN text") << QByteArray(R"({"margin": "NaN"})") << "margin" << kNone;
        QTest::newRow("price") << QByteArray(R"({"regBulkPrice": "90"})") << "regBulkPrice" << "90.00";
        // QVariant by itself would convert true to 1, so the reader has to turn a bool away before
        // it asks for a number.
        QTest::newRow("price bool") << QByteArray(R"({"preLoosePrice": true})") << "preLoosePrice" << kNone;

        // Discounts are kept as text and not reformatted: 5 becomes "5" and not "5.00", and "
        // 7.50" keeps its leading blank.
        QTest::newRow("discount number 5") << QByteArray(R"({"regBulkDiscount": 5})") << "regBulkDiscount" << "5";
        QTest::newRow("discount text kept") << QByteArray(R"({"preBulkDiscount": " 7.50"})") << "preBulkDiscount"
                                            << " 7.50";
        // The reader fills in "0" for a missing or null discount, whereas a record made in code
        // starts with "0.0". The two defaults are told apart on purpose by these tests.
        QTest::newRow("discount missing") << QByteArray(R"({})") << "regLooseDiscount" << "0";
        QTest::newRow("discount null") << QByteArray(R"({"preLooseDiscount": null})") << "preLooseDiscount" << "0";

        QTest::newRow("pack number") << QByteArray(R"({"pack": 10})") << "pack" << "10";
        // batchNo wins when both keys are present. A null batchNo counts as absent, so batch is
        // read next, and its number 77 becomes text.
        QTest::newRow("batchNo first") << QByteArray(R"({"batchNo": "B1", "batch": "B2"})") << "batch" << "B1";
        QTest::newRow("batch fallback") << QByteArray(R"({"batchNo": null, "batch": 77})") << "batch" << "77";
        QTest::newRow("gst number") << QByteArray(R"({"gst": 12})") << "gst" << "12";
        QTest::newRow("status text") << QByteArray(R"({"status": "Being Returned"})") << "status"
                                     << "Being Returned";

        // The same values count as for isAux, and the number 1 as well: true, 1 and "1" are yes,
        // but the word "true" is no.
        QTest::newRow("sellLoose true") << QByteArray(R"({"sellLoose": true})") << "sellLoose" << "true";
        QTest::newRow("sellLoose 1") << QByteArray(R"({"sellLoose": 1})") << "sellLoose" << "true";
        QTest::newRow("sellLoose text 1") << QByteArray(R"({"sellLoose": "1"})") << "sellLoose" << "true";
        QTest::newRow("sellLoose text true") << QByteArray(R"({"sellLoose": "true"})") << "sellLoose" << "false";

        // A whole number is taken as milliseconds since 1970. This one is midnight UTC on
        // 2025-03-25, so at +05:30 the expected text says 05:30 on that day.
        QTest::newRow("expiry ms") << QByteArray(R"({"expiry": 1742860800000})") << "expiry"
                                   << localIso(1742860800000);
        QTest::newRow("expiry empty") << QByteArray(R"({"expiry": ""})") << "expiry" << kNone;
        // Dates must start with the year. A day-first text is refused rather than guessed at,
        // since 03/04 could mean two days.
        QTest::newRow("expiry day first") << QByteArray(R"({"expiry": "25/03/2025"})") << "expiry" << kNone;
        // A date without a time means midnight in local time, not in UTC.
        QTest::newRow("expiry date alone") << QByteArray(R"({"expiry": "2025-03-25"})") << "expiry"
                                           << "2025-03-25T00:00:00.000 local";
        QTest::newRow("expiry blank and ms") << QByteArray(R"({"expiry": "2025-03-25 10:20:30.456"})") << "expiry"
                                             << "2025-03-25T10:20:30.456 local";
        QTest::newRow("expiry T and Z") << QByteArray(R"({"expiry": "2025-03-25T10:20:30Z"})") << "expiry"
                                        << "2025-03-25T10:20:30.000Z";
        // The offset is taken off to reach UTC: 10:20:30 less 5:30 is 04:50:30. The fraction .5
        // means five tenths of a second, so it gives 500 milliseconds and not 5.
        QTest::newRow("expiry offset") << QByteArray(R"({"expiry": "2025-03-25T10:20:30.5+05:30"})") << "expiry"
                                       << "2025-03-25T04:50:30.500Z";
        // Digits after the third decimal are dropped, so .123456 becomes .123.
        QTest::newRow("expiry micro") << QByteArray(R"({"expiry": "2025-03-25T10:20:30.123456"})") << "expiry"
                                      << "2025-03-25T10:20:30.123 local";
        // Seconds may be left out and then count as zero.
        QTest::newRow("expiry minutes only") << QByteArray(R"({"expiry": "2025-03-25T10:20"})") << "expiry"
                                             << "2025-03-25T10:20:00.000 local";
        QTest::newRow("expiry offset without colon") << QByteArray(R"({"expiry": "2025-03-25 10:20:30+0530"})")
                                                     << "expiry" << "2025-03-25T04:50:30.000Z";
        // An offset may be hours alone. At -02 the clock is behind UTC, so 01:00 becomes 03:00.
        QTest::newRow("expiry offset hours") << QByteArray(R"({"expiry": "2025-03-25T01:00:00-02"})") << "expiry"
                                             << "2025-03-25T03:00:00.000Z";
        // From here on the text looks almost right but is refused whole: a T with no time, a
        // one-digit month, an hour past the day's end, words after the date. None of them falls
        // back to the part that could be read.
        QTest::newRow("expiry T alone") << QByteArray(R"({"expiry": "2025-03-25T"})") << "expiry" << kNone;
        QTest::newRow("expiry one-digit month") << QByteArray(R"({"expiry": "2025-3-25"})") << "expiry" << kNone;
        QTest::newRow("expiry hour 25") << QByteArray(R"({"expiry": "2025-03-25 25:00:00"})") << "expiry" << kNone;
        QTest::newRow("expiry words after") << QByteArray(R"({"expiry": "2025-03-25 soon"})") << "expiry" << kNone;
        // 30 February gives none and does not roll over into March.
        QTest::newRow("expiry not a date") << QByteArray(R"({"expiry": "2025-02-30"})") << "expiry" << kNone;
        // A number with a fraction is not taken as milliseconds, so 1.5 is not rounded to a moment
        // in 1970.
        QTest::newRow("expiry decimal") << QByteArray(R"({"expiry": 1.5})") << "expiry" << kNone;
        QTest::newRow("expDate fallback") << QByteArray(R"({"expiry": null, "expDate": "2026-01-31"})") << "expiry"
                                          << "2026-01-31T00:00:00.000 local";
        QTest::newRow("purchase_date fallback") << QByteArray(R"({"purchase_date": "2024-12-01"})")
                                                << "purchaseDate" << "2024-12-01T00:00:00.000 local";

        QTest::newRow("supplier map") << QByteArray(R"({"supplier": {"supplierID": 9, "entityName": "Zenvora"}})")
                                      << "supplier" << "9|Zenvora";
        QTest::newRow("supplierData fallback")
            << QByteArray(R"({"supplierData": {"supplierID": "S1"}})") << "supplier" << "S1|" + kNone;
        // Null is passed over and the next key is tried; the supplier found there may lack its ID.
        QTest::newRow("supplierObj fallback") << QByteArray(R"({"supplier": null, "supplierObj": {"entityName": "A"}})")
                                              << "supplier" << kNone + "|A";
        // A text where a map is expected ends the search. supplierData holds a usable supplier
        // here, yet the result is none, just as "many" blocks the fallback for the packs.
        QTest::newRow("supplier text") << QByteArray(R"({"supplier": "Zenvora", "supplierData": {"supplierID": "S"}})")
                                       << "supplier" << kNone;
        QTest::newRow("sku map") << QByteArray(R"({"sku": {"skuID": "K1", "medicine_name": "Dolvex", "hsn": 3004}})")
                                 << "sku" << "K1|Dolvex|3004";
        // The medicine's name is accepted under a second spelling, and an absent hsn stays absent.
        QTest::newRow("sku medicineName") << QByteArray(R"({"sku": {"skuID": "K1", "medicineName": "Dolvex"}})")
                                          << "sku" << "K1|Dolvex|" + kNone;
        QTest::newRow("sku plain text") << QByteArray(R"({"sku": "K1"})") << "sku" << kNone;
        QTest::newRow("skuObj fallback") << QByteArray(R"({"skuObj": {"skuID": "K2"}})") << "sku"
                                         << "K2|" + kNone + "|" + kNone;

        // What the map says about selection and view mode is ignored. A record read from a map
        // starts unselected and in view mode even when the map states the opposite.
        QTest::newRow("never selected") << QByteArray(R"({"isSelected": true})") << "isSelected" << "false";
        QTest::newRow("read-only") << QByteArray(R"({"isViewMode": false})") << "isViewMode" << "true";
    }
    void readsTheBatchMap()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        // The fetched variable is also called field and hides the function, so the leading :: is
        // needed to reach the function.
        QCOMPARE(::field(InventoryModel::fromJson(document.object()), field), expected);
    }

    // A map built in code may already hold a QDateTime, a Supplier or a Sku. The reader has to
    // take it as it is and not expect a text or a nested map.
    void valuesOfTheirOwnKindAreTakenAsTheyAre()
    {
        const QDateTime when(QDate(2025, 7, 1), QTime(9, 30));
        const Supplier supplier{QStringLiteral("S1"), QStringLiteral("Zenvora")};
        const Sku sku{QStringLiteral("K1"), QStringLiteral("Dolvex"), std::nullopt};
        const InventoryModel record = InventoryModel::fromJson(
            QVariantMap{{"expiry", when}, {"supplier", QVariant::fromValue(supplier)}, {"sku", QVariant::fromValue(sku)}});
        QCOMPARE(record.expiry, std::optional<QDateTime>(when));
        // An empty optional never equals a plain value, so this also proves that a supplier was
        // found.
        QVERIFY(record.supplier == supplier);
        QVERIFY(record.sku == sku);
    }

    // JSON text cannot tell 3.0 from 3 once parsed; a map built in code can.
    void aDecimalStatusGivesNone()
    {
        // Both values are whole, so the type held by the QVariant decides: the double is refused
        // and the int is taken.
        QVERIFY(!InventoryModel::fromJson(QVariantMap{{"inventoryStatus", 3.0}}).inventoryStatus);
        QCOMPARE(InventoryModel::fromJson(QVariantMap{{"inventoryStatus", 3}}).inventoryStatus, std::optional<int>(3));
    }

    void aRecordMadeInCodeShowsZeroPointZero()
    {
        // No map is read here, so these are the default values of the members themselves.
        InventoryModel record;
        record.inventoryID = QStringLiteral("INV-1");
        QCOMPARE(record.regLooseDiscount, QStringLiteral("0.0"));
        QCOMPARE(record.regBulkDiscount, QStringLiteral("0.0"));
        QCOMPARE(record.preLooseDiscount, QStringLiteral("0.0"));
        QCOMPARE(record.preBulkDiscount, QStringLiteral("0.0"));
        QVERIFY(!record.isSelected);
        QVERIFY(record.isViewMode);
    }

    void theShownMarginIsZeroWithoutAnMrp_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("expected");
        QTest::newRow("with MRP") << QByteArray(R"({"mrp": 100, "margin": 25.5})") << 25.5;
        // A huge margin next to an MRP of zero shows that the stored margin is left out altogether
        // and not scaled or cut.
        QTest::newRow("MRP 0") << QByteArray(R"({"mrp": 0, "margin": -1e300})") << 0.0;
        QTest::newRow("no MRP") << QByteArray(R"({"margin": 12})") << 0.0;
        QTest::newRow("no margin") << QByteArray(R"({"mrp": 10})") << 0.0;
        // An MRP below zero counts like none, so the margin of 40 is not shown.
        QTest::newRow("negative MRP") << QByteArray(R"({"mrp": -5, "margin": 40})") << 0.0;
    }
    void theShownMarginIsZeroWithoutAnMrp()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, expected);
        const double margin = InventoryModel::fromJson(QJsonDocument::fromJson(json).object()).shownMargin();
        // QCOMPARE allows doubles a relative difference, which leaves no slack against an expected
        // 0.0: nothing but zero passes there. The check for a finite value comes first to name
        // that failure clearly.
        QVERIFY(std::isfinite(margin));
        QCOMPARE(margin, expected);
    }

    void emptyStockCountsAbsentAsZero_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("empty");
        QTest::newRow("nothing") << QByteArray(R"({})") << true;
        // Zero may come as a number or as the text "0"; both count as no stock.
        QTest::newRow("zeros") << QByteArray(R"({"quantityBulk": 0, "quantityLoose": "0"})") << true;
        // One quantity above zero is enough to make the batch count as stocked, whichever of the
        // two it is.
        QTest::newRow("loose only") << QByteArray(R"({"quantityBulk": 0, "quantityLoose": 5})") << false;
        QTest::newRow("packs only") << QByteArray(R"({"quantityBulk": 2})") << false;
    }
    void emptyStockCountsAbsentAsZero()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, empty);
        QCOMPARE(InventoryModel::fromJson(QJsonDocument::fromJson(json).object()).isEmptyStock(), empty);
    }
};

// The record needs no window, so this main creates a core application and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestByExpiryRecords)
#include "test_by_expiry_records.moc"

/*
 * Checks purchase and sale row arithmetic, along with the readers for pack sizes, number texts,
 * halved percentages and supplier addresses. Qt Test calls a slot ending in _data to fill a table,
 * then runs the slot of the same name once per row. QFETCH reads a column by its name and exact
 * type, so the two slots must change together. The class keeps nothing between tests; the state
 * they share is the log buffer, which the logging test clears before reading it.
 */
#include "core/calculations/number_text.h"
#include "core/calculations/pack_size.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/calculations/sku_utils.h"
#include "core/calculations/supplier_address_utils.h"
#include "core/calculations/type_convert_utils.h"
#include "support/log_lines.h"

#include <QJsonDocument>
#include <QtTest>
#include <cmath>
#include <limits>

using P = PriceCalculationFunctions;

class TestPriceCalculations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Traces one row through its results. 100 x 10 = 1000; the first discount takes 10% (100), the
    // second takes 5% of the remaining 900 (45), not of 1000. That leaves 855, and 12% tax makes
    // it 957.6.
    void purchaseRowAmount()
    {
        // In order: rate, quantity, two discounts, tax, free quantity, MRP, the percentages for
        // regBP, regLP, preBP and preLP, and the pack. They are all texts, so swapping two still
        // compiles.
        const auto result = P::calculateAmount("100", "10", "10", "5", "12", "2", "150", "10", "20", "15", "25",
                                               "Strip of 10 tablets");
        QVERIFY(result.has_value());
        const QMap<QString, double> &m = *result;
        // The size check catches a key added or dropped; value() alone would return 0.0 for a
        // missing key without complaint.
        QCOMPARE(m.size(), 12);
        QCOMPARE(m.value("discountAmount1"), 100.0);
        QCOMPARE(m.value("discountAmount2"), 45.0);
        QCOMPARE(m.value("totalDiscountAmount"), 145.0);
        QCOMPARE(m.value("amountWithoutGst"), 855.0);
        QCOMPARE(m.value("amountWithGst"), 957.6);
        // Free units share the cost: 957.6 / (10 + 2) = 79.8, so the margin is (150 - 79.8) / 150
        // = 46.8%. The taxable rate leaves the free units out: 855 / 10 = 85.5.
        QCOMPARE(m.value("effectivePurchasePrice"), 79.8);
        QCOMPARE(m.value("margin"), 46.8);
        QCOMPARE(m.value("taxableRate"), 85.5);
        // regBP and preBP take 10% and 15% off 150. regLP and preLP take 20% and 25% off, then
        // divide by the 10 read from the pack text: 120 / 10 = 12 and 112.5 / 10 = 11.25.
        QCOMPARE(m.value("regBP"), 135.0);
        QCOMPARE(m.value("preBP"), 127.5);
        QCOMPARE(m.value("regLP"), 12.0);
        QCOMPARE(m.value("preLP"), 11.25);
    }

    void purchaseRowWithoutQuantity()
    {
        // The dereference relies on a result being there: empty texts and "abc" have to count as 0
        // rather than fail the row.
        const auto m = *P::calculateAmount("100", "0", "", "abc", "12", "0", "150", "", "", "", "", "");
        QCOMPARE(m.value("effectivePurchasePrice"), 0.0); // 0 / 0
        // A price of 0 against an MRP of 150 would work out as a 100% margin; without a quantity
        // it has to be 0.
        QCOMPARE(m.value("margin"), 0.0);
        QCOMPARE(m.value("taxableRate"), 0.0);
        QCOMPARE(m.value("amountWithGst"), 0.0);
    }

    void purchaseRowWithoutMrp()
    {
        const auto m = *P::calculateAmount("100", "1", "", "", "", "", "", "", "", "", "", "10");
        QCOMPARE(m.value("margin"), 0.0);
        QCOMPARE(m.value("effectivePurchasePrice"), 100.0);
    }

    void salePrice_data()
    {
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("mrp");
        QTest::addColumn<double>("expected");
        QTest::newRow("89.991 rounds down") << 10.0 << 99.99 << 89.99;
        QTest::newRow("full discount") << 100.0 << 99.99 << 0.0;
        QTest::newRow("no discount") << 0.0 << 12.5 << 12.5;
        // 0.125 is exact in binary, so this row really hits the tie: half away from zero gives
        // 0.13, where rounding to even would give 0.12.
        QTest::newRow("exact tie away from zero") << 50.0 << 0.25 << 0.13;
    }
    void salePrice()
    {
        QFETCH(double, discount);
        QFETCH(double, mrp);
        QFETCH(double, expected);
        // QCOMPARE on doubles tolerates a relative difference of about 1e-12, so the last bits of
        // a price do not matter, but an expected 0.0 needs an exact zero.
        QCOMPARE(P::calculateSalePrice(discount, mrp), expected);
    }

    void loosePrices_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<double>("mrp");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("expected");
        QTest::newRow("strip of 10") << "10 tablets" << 100.0 << 0.0 << 10.0;
        QTest::newRow("discounted") << "Strip of 15" << 100.0 << 10.0 << 6.0;
        QTest::newRow("no number: pack of one") << "bottle" << 45.5 << 0.0 << 45.5;
        QTest::newRow("zero: pack of one") << "0 ml" << 45.5 << 0.0 << 45.5;
        QTest::newRow("decimal pack") << "2.5 ml" << 10.0 << 0.0 << 4.0;
    }
    void loosePrices()
    {
        QFETCH(QString, pack);
        QFETCH(double, mrp);
        QFETCH(double, discount);
        QFETCH(double, expected);
        QCOMPARE(P::calculateSaleLoosePrice(pack, mrp, discount), expected);
    }

    // The flag decides whether to divide. With true, 25 / 3 is written with two decimals as
    // "8.33"; with false the given text comes back unchanged, "25.5" and not "25.50".
    void loosePriceText()
    {
        QCOMPARE(P::calculateLoosePrice("100", "10 tablets", true), QStringLiteral("10.00"));
        QCOMPARE(P::calculateLoosePrice("25", "Strip of 3", true), QStringLiteral("8.33"));
        QCOMPARE(P::calculateLoosePrice("25.5", "Strip of 3", false), QStringLiteral("25.5"));
    }

    // The discount is (MRP - rate) / MRP in percent, to two decimals: (3 - 2) / 3 gives 33.33. An
    // MRP of zero or below gives 0 without dividing.
    void discountFromSellRate()
    {
        QCOMPARE(P::calculateDiscountFromSellRate(100, 89.5), 10.5);
        QCOMPARE(P::calculateDiscountFromSellRate(0, 10), 0.0);
        QCOMPARE(P::calculateDiscountFromSellRate(-5, 10), 0.0);
        QCOMPARE(P::calculateDiscountFromSellRate(3, 2), 33.33);
    }

    // The purchase price is the first argument and the MRP the second, against the order in the
    // function's name. A price above the MRP is not clipped to 0: (100 - 120) / 100 = -20%.
    void margins()
    {
        QCOMPARE(P::calculateMarginFromMrpAndEffectivePurchasePrice(75, 100), 25.0);
        QCOMPARE(P::calculateMarginFromMrpAndEffectivePurchasePrice(75, 0), 0.0);
        QCOMPARE(P::calculateMarginFromMrpAndEffectivePurchasePrice(120, 100), -20.0);
        QCOMPARE(P::calculateMarginFromMrpAndEffectivePurchasePrice(2, 3), 33.33);
    }

    // The reverse of the margin: 123.456 x (1 - 20 / 100) = 98.7648, rounded to 98.76. A margin of
    // 0 hands back the MRP with its third decimal.
    void effectivePriceFromMargin()
    {
        QCOMPARE(P::calculateEffectivePurchasePriceFromMrpAndMargin(0, 123.456), 123.456); // unrounded
        QCOMPARE(P::calculateEffectivePurchasePriceFromMrpAndMargin(20, 123.456), 98.76);
        QCOMPARE(P::calculateEffectivePurchasePriceFromMrpAndMargin(100, 50), 0.0);
    }

    void freePaidSplit_data()
    {
        QTest::addColumn<QVariant>("total");
        QTest::addColumn<QVariant>("paid");
        QTest::addColumn<QVariant>("free");
        QTest::addColumn<double>("paidPart");
        QTest::addColumn<double>("freePart");
        QTest::newRow("whole ratio") << QVariant(12) << QVariant(10) << QVariant(2) << 10.0 << 2.0;
        // The free part is rounded, 5 x 2 / 12 = 0.83, and the paid part is the remaining 4.17, so
        // the two still add up to the total.
        QTest::newRow("rounded free part") << QVariant(5) << QVariant(10) << QVariant(2) << 5 - 0.83 << 0.83;
        QTest::newRow("numeric texts") << QVariant("5") << QVariant("10") << QVariant("2") << 5 - 0.83 << 0.83;
        // Paid and free both 0 give no ratio, so the total counts as paid. In the next row paid is
        // 0 and free is 3, so the whole 6 is free.
        QTest::newRow("no reference") << QVariant(7.5) << QVariant(0) << QVariant(0) << 7.5 << 0.0;
        QTest::newRow("absent values count as 0") << QVariant(6) << QVariant() << QVariant(3) << 0.0 << 6.0;
    }
    void freePaidSplit()
    {
        QFETCH(QVariant, total);
        QFETCH(QVariant, paid);
        QFETCH(QVariant, free);
        QFETCH(double, paidPart);
        QFETCH(double, freePart);
        const QList<double> split = P::calculateFreePaidQuantityRatio(total, paid, free);
        QCOMPARE(split.size(), 2);
        QCOMPARE(split[0], paidPart);
        QCOMPARE(split[1], freePart);
    }

    void precisionText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << QVariant(0) << "0.00";
        QTest::newRow("empty") << QVariant("") << "0.00";
        QTest::newRow("not a number") << QVariant("abc") << "0.00";
        QTest::newRow("absent") << QVariant() << "0.00";
        QTest::newRow("one decimal") << QVariant(12.5) << "12.50";
        QTest::newRow("text") << QVariant("7.125") << "7.13";
        QTest::newRow("negative") << QVariant(-3.1) << "-3.10";
    }
    void precisionText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(P::applyPrecisionOnStringDouble(value), expected);
    }

    void safeParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("asDouble");
        QTest::addColumn<qint64>("asInt");
        // The column is qint64, so the literals need LL: a plain 3 is an int, and the table
        // insists on the exact type.
        QTest::newRow("half up") << "2.5" << 2.5 << 3LL;
        QTest::newRow("half away from zero") << "-2.5" << -2.5 << -3LL;
        QTest::newRow("no digits") << "abc" << 0.0 << 0LL;
        QTest::newRow("empty") << "" << 0.0 << 0LL;
        QTest::newRow("blanks around") << " 4.4 " << 4.4 << 4LL;
        // NaN is turned into 0 so that it cannot spread through later sums.
        QTest::newRow("not a finite number") << "nan" << 0.0 << 0LL;
        QTest::newRow("group separator is not a number") << "1,000" << 0.0 << 0LL;
    }
    void safeParsing()
    {
        QFETCH(QString, text);
        QFETCH(double, asDouble);
        QFETCH(qint64, asInt);
        QCOMPARE(P::safeParseToDouble(text), asDouble);
        QCOMPARE(P::safeParseToInt(text), asInt);
    }

    // Half of 18 is written "9.0%", with at least one decimal, and half of 0.25 keeps the three it
    // needs. A percent sign and outer blanks are dropped first.
    void halfOfPercentage_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("number") << QVariant(18) << "9.0%";
        QTest::newRow("percent text") << QVariant("18%") << "9.0%";
        QTest::newRow("odd") << QVariant(5) << "2.5%";
        QTest::newRow("decimal") << QVariant("0.25") << "0.125%";
        QTest::newRow("empty") << QVariant("") << "0.0%";
        QTest::newRow("null text") << QVariant("null") << "0.0%";
        QTest::newRow("absent") << QVariant() << "0.0%";
        QTest::newRow("blanks") << QVariant(" 12 ") << "6.0%";
        // Unreadable text gives "0%" without a decimal, unlike the "0.0%" for empty, absent and
        // "null" values, so a comparison of texts must allow for both.
        QTest::newRow("not a number") << QVariant("GST") << "0%";
    }
    void halfOfPercentage()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(divideBy2(value), expected);
    }

    // One reading of pack sizes for the bill, the prices and the negative
    // inventory rows: a product of two counts, else the first number.
    void packSizes_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<double>("units");  // PackSize::unitsOf, -1 for nothing
        QTest::addColumn<double>("value");  // PackSize::value (getPackValue)
        QTest::addColumn<qint64>("intValue"); // PackSize::intValue (getPackIntValue)
        QTest::addColumn<qint64>("count");  // PackSize::count (SKUUtils::packInt)
        QTest::newRow("tablets") << "10 Tablets" << 10.0 << 10.0 << 10LL << 10LL;
        // A product needs two whole counts and nothing after them, so this reads as 10 and not as
        // 5000.
        QTest::newRow("strength after the count") << "10 x 500mg" << 10.0 << 10.0 << 10LL << 10LL;
        QTest::newRow("strip of ten") << "1x10" << 10.0 << 10.0 << 10LL << 10LL;
        QTest::newRow("blanks around x") << "1 x 10" << 10.0 << 10.0 << 10LL << 10LL;
        QTest::newRow("box of a hundred") << "10 x 10" << 100.0 << 100.0 << 100LL << 100LL;
        QTest::newRow("capital X") << "10X10" << 100.0 << 100.0 << 100LL << 100LL;
        QTest::newRow("multiplication sign") << QString::fromUtf8("2\u00D75") << 10.0 << 10.0 << 10LL << 10LL;
        QTest::newRow("blanks around the product") << " 3 x 4 " << 12.0 << 12.0 << 12LL << 12LL;
        QTest::newRow("product and a word: first number") << "1x10 Tablets" << 1.0 << 1.0 << 1LL << 1LL;
        QTest::newRow("three counts: first number") << "10 x 10 x 10" << 10.0 << 10.0 << 10LL << 10LL;
        QTest::newRow("decimal count: first number") << "1.5x10" << 1.5 << 1.5 << 2LL << 2LL;
        QTest::newRow("strip of 15") << "Strip of 15 tablets" << 15.0 << 15.0 << 15LL << 15LL;
        QTest::newRow("decimal rounds half away") << "2.5 ml" << 2.5 << 2.5 << 3LL << 3LL;
        QTest::newRow("leading point") << ".5ml" << 0.5 << 0.5 << 1LL << 1LL;
        QTest::newRow("below one half") << "0.3 g" << 0.3 << 0.3 << 0LL << 0LL;
        // The readings part ways here: unitsOf() finds nothing, value() and intValue() fall back
        // to 1, and count() gives 0. In the next row unitsOf() does find a number, 0, yet the
        // other three answer the same.
        QTest::newRow("no number") << "bottle" << -1.0 << 1.0 << 1LL << 0LL;
        QTest::newRow("zero") << "0 tabs" << 0.0 << 1.0 << 1LL << 0LL;
        QTest::newRow("zero count in a product") << "0x10" << 0.0 << 1.0 << 1LL << 0LL;
        QTest::newRow("empty") << "" << -1.0 << 1.0 << 1LL << 0LL;
        // 400 nines exceed the largest double, about 1.8e308, so the text counts as unreadable and
        // not as infinity.
        QTest::newRow("too large to read") << QString(400, QLatin1Char('9')) << -1.0 << 1.0 << 1LL << 0LL;
    }
    void packSizes()
    {
        QFETCH(QString, pack);
        QFETCH(double, units);
        QFETCH(double, value);
        QFETCH(qint64, intValue);
        QFETCH(qint64, count);
        QCOMPARE(PackSize::unitsOf(pack).value_or(-1.0), units);
        QCOMPARE(PackSize::value(pack), value);
        QCOMPARE(PackSize::intValue(pack), intValue);
        QCOMPARE(PackSize::count(pack), count);
        QCOMPARE(SKUUtils::packInt(pack), count);
    }

    void packSizeFallbacksAreLogged()
    {
        // The pack rows of the earlier tests log the same messages into this buffer; without the
        // reset an old line could satisfy the checks below.
        Logger::resetForTesting();
        PackSize::value("bottle");
        PackSize::value("0 tabs");
        PackSize::value(QString(400, QLatin1Char('9')));
        QVERIFY(logContains("SALES      |  no numeric value found in pack 'bottle', using 1.0 as default"));
        QVERIFY(logContains("SALES      |  pack value is zero or negative: 0.0, using 1.0 as default"));
        QVERIFY(logContains("SALES      |  error parsing pack '999"));
        const qsizetype lines = Logger::bufferedLines().size();
        PackSize::value("1x10");
        QCOMPARE(Logger::bufferedLines().size(), lines); // a readable pack logs nothing
    }

    // Ties the pack reading to the price: "1x10" is ten units, so 100 / 10 = 10, where the first
    // number alone would leave 100. "10 x 10" gives 100 / 100.
    void loosePriceOfAStripOfTen()
    {
        QCOMPARE(P::calculateSaleLoosePrice("1x10", 100.0, 0.0), 10.0);
        QCOMPARE(P::calculateLoosePrice("100", "10 x 10", true), QStringLiteral("1.00"));
    }

    void numberTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("asDouble"); // -99 for nothing
        QTest::addColumn<qint64>("asWhole");  // -99 for nothing
        QTest::addColumn<QString>("text");
        QTest::newRow("integral real") << QVariant(2.0) << 2.0 << 2LL << "2";
        QTest::newRow("fraction") << QVariant(2.5) << 2.5 << -99LL << "2.5";
        QTest::newRow("shortest form") << QVariant(0.1 + 0.2) << 0.1 + 0.2 << -99LL << "0.30000000000000004";
        QTest::newRow("large integral") << QVariant(1e20) << 1e20 << -99LL << "1e+20";
        QTest::newRow("whole text") << QVariant("7") << 7.0 << 7LL << "7";
        // A text is whole only when written without point or exponent: the real 2.0 gives 2, but "
        // 2.0 " and "1e3" give a double and no whole number. textOf() returns the text as it is,
        // blanks included.
        QTest::newRow("decimal text") << QVariant(" 2.0 ") << 2.0 << -99LL << " 2.0 ";
        QTest::newRow("exponent text") << QVariant("1e3") << 1000.0 << -99LL << "1e3";
        QTest::newRow("nan text") << QVariant("nan") << -99.0 << -99LL << "nan";
        QTest::newRow("infinity text") << QVariant("inf") << -99.0 << -99LL << "inf";
        QTest::newRow("nan number") << QVariant(std::nan("")) << -99.0 << -99LL << "nan";
        QTest::newRow("group separator") << QVariant("1,000") << -99.0 << -99LL << "1,000";
        QTest::newRow("flag") << QVariant(true) << -99.0 << -99LL << "true";
        QTest::newRow("absent") << QVariant() << -99.0 << -99LL << "";
        QTest::newRow("json number") << QVariant(QJsonValue(12.75)) << 12.75 << -99LL << "12.75";
        QTest::newRow("negative whole") << QVariant(-3.0) << -3.0 << -3LL << "-3";
        // The limit for whole numbers lies between this row and the next, far below the qint64
        // maximum of about 9.2e18; past it the text takes exponent form too.
        QTest::newRow("whole below 9e15") << QVariant(8999999999999998.0) << 8999999999999998.0
                                          << 8999999999999998LL << "8999999999999998";
        QTest::newRow("whole beyond 9e15") << QVariant(9.5e15) << 9.5e15 << -99LL << "9.5e+15";
    }
    void numberTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(double, asDouble);
        QFETCH(qint64, asWhole);
        QFETCH(QString, text);
        QCOMPARE(NumberText::toDouble(value).value_or(-99.0), asDouble);
        QCOMPARE(NumberText::toWhole(value).value_or(-99), asWhole);
        QCOMPARE(NumberText::textOf(value), text);
        // A JSON value reads as its text does, numbers included.
        const QJsonValue json = QJsonValue::fromVariant(value);
        // fromVariant() turns NaN into JSON null, so that row checks here that null reads as
        // nothing.
        QCOMPARE(NumberText::toDouble(json).value_or(-99.0), asDouble);
        QCOMPARE(NumberText::toWhole(json).value_or(-99), asWhole);
    }

    // The two functions differ beyond the qint64 range: nearestWhole() gives nothing for 1e19,
    // while truncatedWhole() stops at the largest value for 1e300. NaN has no nearest limit and
    // gives nothing in both.
    void wholeNumbersOfReals()
    {
        QCOMPARE(NumberText::nearestWhole(2.5), std::optional<qint64>(3));
        QCOMPARE(NumberText::nearestWhole(-2.5), std::optional<qint64>(-3));
        QCOMPARE(NumberText::nearestWhole(1e19), std::nullopt);
        QCOMPARE(NumberText::nearestWhole(std::nan("")), std::nullopt);
        QCOMPARE(NumberText::truncatedWhole(-7.9), std::optional<qint64>(-7));
        QCOMPARE(NumberText::truncatedWhole(1e300), std::optional<qint64>(std::numeric_limits<qint64>::max()));
        QCOMPARE(NumberText::truncatedWhole(std::nan("")), std::nullopt);
    }

    // The address is cut into parts that fill area, locality, street and unitNo from the last part
    // backwards, so a short address leaves the front fields empty.
    void supplierAddress_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("expected"); // unitNo, street, locality, area, city, pin, state
        QTest::newRow("three comma parts")
            << R"({"address": " 12 MG Road , Indiranagar,Bengaluru ", "city": "Bengaluru", "pin": "560038"})"
            << QStringList{"", "12 MG Road", "Indiranagar", "Bengaluru", "Bengaluru", "560038", ""};
        QTest::newRow("four words without commas")
            << R"({"address": "Shop4 Station Road Thane"})"
            << QStringList{"Shop4", "Station", "Road", "Thane", "", "", ""};
        // Six parts for four fields: the last three keep their places, and the first three are
        // joined again with commas as unitNo.
        QTest::newRow("more than four parts")
            << R"({"address": "Flat 2, Block B, Lake View, Main Road, Kormangala, Bengaluru"})"
            << QStringList{"Flat 2, Block B, Lake View", "Main Road", "Kormangala", "Bengaluru", "", "", ""};
        QTest::newRow("one part") << R"({"address": "Andheri"})" << QStringList{"", "", "", "Andheri", "", "", ""};
        QTest::newRow("two parts") << R"({"address": "Sector 5, Noida"})"
                                   << QStringList{"", "", "Sector 5", "Noida", "", "", ""};
        QTest::newRow("empty commas skipped") << R"({"address": ",, Noida ,"})"
                                              << QStringList{"", "", "", "Noida", "", "", ""};
        // A street that is already filled in keeps the address text from being split, so locality
        // and area stay empty.
        QTest::newRow("filled parts are kept")
            << R"({"unitNo": "", "street": " Park St ", "address": "a, b, c", "state": "WB"})"
            << QStringList{"", "Park St", "", "", "", "", "WB"};
        QTest::newRow("pin from the address pin code, as a number")
            << R"({"addressPinCode": 400001})" << QStringList{"", "", "", "", "", "400001", ""};
        QTest::newRow("pin field wins") << R"({"pin": " 110001 ", "addressPinCode": "400001"})"
                                        << QStringList{"", "", "", "", "", "110001", ""};
    }
    void supplierAddress()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, expected);
        const auto parts = resolveSupplierAddress(QJsonDocument::fromJson(record.toUtf8()).object());
        // The seven keys have to be there even when empty; value() would hide a missing one behind
        // an empty string.
        QCOMPARE(parts.size(), 7);
        const QStringList keys{"unitNo", "street", "locality", "area", "city", "pin", "state"};
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(parts.value(keys[i]), expected[i]);
    }
};

QTEST_GUILESS_MAIN(TestPriceCalculations)
#include "test_price_calculations.moc"

/*
 * Pins how loosely typed values, held in QVariant or QJsonValue, become flags, numbers and text.
 * Unusable input gives false, zero or empty text instead of an error, so callers get no sign that
 * a value was bad. The parse functions and the json functions differ in places, for example on
 * fractional text, so one cannot simply replace the other.
 */
#include "core/utils/json_values.h"
#include "core/utils/value_parsing.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>
#include <cmath>
#include <limits>

class TestValueParsing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<double>("asDouble");
        QTest::addColumn<qlonglong>("asInt");
        QTest::newRow("absent") << QVariant() << false << 0.0 << 0LL;
        // A flag is not a number: true reads as 0 in both numeric forms.
        QTest::newRow("true") << QVariant(true) << true << 0.0 << 0LL;
        QTest::newRow("text TRUE") << QVariant(QStringLiteral("TRUE")) << true << 0.0 << 0LL;
        QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << true << 1.0 << 1LL;
        // Text is stricter than numbers as a flag: "1" and "TRUE" count as true, but "yes" and "7"
        // do not, while the real 7.9 does.
        QTest::newRow("text yes") << QVariant(QStringLiteral("yes")) << false << 0.0 << 0LL;
        QTest::newRow("int 1") << QVariant(1) << true << 1.0 << 1LL;
        QTest::newRow("real 0.0") << QVariant(0.0) << false << 0.0 << 0LL;
        QTest::newRow("real 7.9") << QVariant(7.9) << true << 7.9 << 7LL;
        // The fraction is cut towards zero, so -7.9 gives -7 and not -8.
        QTest::newRow("real -7.9") << QVariant(-7.9) << true << -7.9 << -7LL;
        // Fractional text is not cut like a real: "3.5" gives 0 as a whole number, though 3.5 as a
        // double.
        QTest::newRow("text 3.5") << QVariant(QStringLiteral("3.5")) << false << 3.5 << 0LL;
        QTest::newRow("text 7") << QVariant(QStringLiteral("7")) << false << 7.0 << 7LL;
        QTest::newRow("text abc") << QVariant(QStringLiteral("abc")) << false << 0.0 << 0LL;
        QTest::newRow("empty text") << QVariant(QString()) << false << 0.0 << 0LL;
        QTest::newRow("list") << QVariant(QVariantList{1}) << false << 0.0 << 0LL;
        // NaN reads as zero in both numeric forms so it cannot spread through sums, yet as a flag
        // it still counts as true.
        QTest::newRow("nan") << QVariant(std::nan("")) << true << 0.0 << 0LL;
        QTest::newRow("text nan") << QVariant(QStringLiteral("nan")) << false << 0.0 << 0LL;
        QTest::newRow("text inf") << QVariant(QStringLiteral("inf")) << false << 0.0 << 0LL;
        // Converting a double beyond the integer range is undefined in C++, so the result must be
        // clamped to the largest value.
        QTest::newRow("real beyond a whole number") << QVariant(1e300) << true << 1e300
                                                    << std::numeric_limits<qlonglong>::max();
        // This is 2^53 + 1, which a double cannot hold; parseInt must therefore not go through
        // one, or the last digit turns from 3 to 2.
        QTest::newRow("large whole number stays exact") << QVariant(qlonglong(9007199254740993)) << true
                                                        << 9007199254740992.0 << 9007199254740993LL;
    }
    void parse()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, asBool);
        QFETCH(double, asDouble);
        QFETCH(qlonglong, asInt);
        QCOMPARE(parseBool(value), asBool);
        // QCOMPARE allows doubles a tiny relative difference, so the exact last digit is proved by
        // the parseInt check below.
        QCOMPARE(parseDouble(value), asDouble);
        QCOMPARE(parseInt(value), asInt);
    }
    void jsonNumbers()
    {
        QCOMPARE(parseInt(QJsonValue(2.0)), 2LL);
        QCOMPARE(parseInt(QJsonValue(7.9)), 7LL);
        QVERIFY(!parseBool(QJsonValue(QJsonArray{})));
        QCOMPARE(parseDouble(QJsonValue(QStringLiteral("12.25"))), 12.25);
        QCOMPARE(parseDouble(QJsonValue(QStringLiteral("nan"))), 0.0);
    }

    // The server's values read and written as NumberText does.
    void jsonValues_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<int>("count");
        QTest::newRow("whole number") << QJsonValue(5) << "5" << 5.0 << 5;
        QTest::newRow("integral real") << QJsonValue(2.0) << "2" << 2.0 << 2;
        QTest::newRow("fraction") << QJsonValue(12.5) << "12.5" << 12.5 << 12;
        // The text uses the fewest digits that read back as the same double, which for this sum is
        // not "0.3".
        QTest::newRow("shortest form") << QJsonValue(0.1 + 0.2) << "0.30000000000000004" << 0.1 + 0.2 << 0;
        // Written without an exponent, and the count stops at the largest int instead of wrapping.
        QTest::newRow("large integral") << QJsonValue(1e15) << "1000000000000000" << 1e15
                                        << std::numeric_limits<int>::max();
        // The text keeps its blanks while the number ignores them, and the count is cut from 7.9
        // to 7, where parseInt gives 0 for fractional text.
        QTest::newRow("numeric text") << QJsonValue(" 7.9 ") << " 7.9 " << 7.9 << 7;
        QTest::newRow("nan text") << QJsonValue("nan") << "nan" << 0.0 << 0;
        QTest::newRow("other text") << QJsonValue("abc") << "abc" << 0.0 << 0;
        QTest::newRow("flag") << QJsonValue(true) << "" << 0.0 << 0;
        QTest::newRow("null") << QJsonValue() << "" << 0.0 << 0;
        QTest::newRow("negative count") << QJsonValue(-3.7) << "-3.7" << -3.7 << -3;
    }
    void jsonValues()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QFETCH(double, number);
        QFETCH(int, count);
        QCOMPARE(jsonText(value), text);
        QCOMPARE(jsonNumber(value), number);
        QCOMPARE(jsonCount(value), count);
    }

    void compactJsonText()
    {
        // QJsonObject keeps its keys sorted, so the expected order is stable; the blank inside "x
        // y" is data and stays.
        QCOMPARE(compactJson(QJsonObject{{"a", 1}, {"b", "x y"}}), QStringLiteral(R"({"a":1,"b":"x y"})"));
        QCOMPARE(compactJson(QJsonArray{"S1", 2}), QStringLiteral(R"(["S1",2])"));
    }
};

QTEST_GUILESS_MAIN(TestValueParsing)
#include "test_value_parsing.moc"

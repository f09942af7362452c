/*
 * Checks the static conversions that turn loosely typed values and pack texts into numbers for
 * sales. The two table-driven tests take their rows from the _data method of the same name, while
 * the JSON test reads its values out of a parsed object. The pack test empties the log before it
 * converts, so it can tell a silent reading from one that fell back to 1.0 and logged why.
 */
#include "sales/controllers/common_sales_controller.h"
#include "support/log_lines.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <cmath>

class TestCommonSalesController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conversions_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("asDouble");
        QTest::addColumn<qint64>("asInt");
        QTest::newRow("integral number") << QVariant(2.0) << 2.0 << 2LL;
        // The integer conversion does not truncate: 2.5 gives 0, not 2.
        QTest::newRow("fraction") << QVariant(2.5) << 2.5 << 0LL;
        QTest::newRow("whole text") << QVariant("7") << 7.0 << 7LL;
        // Text is stricter than a number here: QVariant(2.0) gives the integer 2, but the text
        // "2.0" gives 0.
        QTest::newRow("decimal text") << QVariant("2.0") << 2.0 << 0LL;
        QTest::newRow("signed text") << QVariant("-3") << -3.0 << -3LL;
        QTest::newRow("not a number") << QVariant("abc") << 0.0 << 0LL;
        QTest::newRow("nan text") << QVariant("nan") << 0.0 << 0LL;
        QTest::newRow("nan number") << QVariant(std::nan("")) << 0.0 << 0LL;
        QTest::newRow("absent") << QVariant() << 0.0 << 0LL;
        QTest::newRow("flag") << QVariant(true) << 0.0 << 0LL;
    }
    void conversions()
    {
        QFETCH(QVariant, value);
        QFETCH(double, asDouble);
        QFETCH(qint64, asInt);
        QCOMPARE(CommonSalesController::convertToDouble(value), asDouble);
        QCOMPARE(CommonSalesController::convertToInt(value), asInt);
        // The text form of a row's value must give the same double, so 2.5 and "2.5" agree, and
        // true is 0.0 both as a flag and as "true".
        QCOMPARE(CommonSalesController::convertToDouble(value.toString()), asDouble);
    }

    void conversionsOfJsonValues()
    {
        const QJsonObject o = QJsonDocument::fromJson(R"({"a": 2, "b": 2.0, "c": "12.75", "d": null, "e": 3.5})").object();
        QCOMPARE(CommonSalesController::convertToInt(o.value("a")), qint64(2));
        // JSON 2 and 2.0 both give 2, while 3.5 below gives 0 just as a fractional QVariant does.
        QCOMPARE(CommonSalesController::convertToInt(o.value("b")), qint64(2));
        QCOMPARE(CommonSalesController::convertToDouble(o.value("c")), 12.75);
        QCOMPARE(CommonSalesController::convertToDouble(o.value("d")), 0.0);
        QCOMPARE(CommonSalesController::convertToDouble(o.value("missing")), 0.0);
        QCOMPARE(CommonSalesController::convertToInt(o.value("e")), qint64(0));
    }

    // The bill reads pack sizes as the price arithmetic does, with its log lines.
    void packValues_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("intValue");
        QTest::addColumn<QString>("logged");
        QTest::newRow("strip of ten") << "1x10" << 10.0 << 10LL << "";
        QTest::newRow("strength after the count") << "10 x 500mg" << 10.0 << 10LL << "";
        // A positive value below one is kept without a log line, so the integer reading may be 0
        // even though the default is 1.
        QTest::newRow("below one half") << "0.3 g" << 0.3 << 0LL << "";
        QTest::newRow("no number")
            << "Bottle" << 1.0 << 1LL << "SALES      |  no numeric value found in pack 'Bottle', using 1.0 as default";
        QTest::newRow("zero") << "0 ml" << 1.0 << 1LL
                              << "SALES      |  pack value is zero or negative: 0.0, using 1.0 as default";
    }
    void packValues()
    {
        QFETCH(QString, pack);
        QFETCH(double, value);
        QFETCH(qint64, intValue);
        QFETCH(QString, logged);
        // Lines left by an earlier row would break the check for an empty log or satisfy the one
        // for an expected line.
        Logger::resetForTesting();
        QCOMPARE(CommonSalesController::getPackValue(pack), value);
        QCOMPARE(CommonSalesController::getPackIntValue(pack), intValue);
        if (logged.isEmpty())
            QVERIFY(Logger::bufferedLines().isEmpty());
        else
            QVERIFY(logContains(logged));
    }
};

QTEST_GUILESS_MAIN(TestCommonSalesController)
#include "test_common_sales_controller.moc"

// The order texts of a submission are written directly: they must read back
// as the same JSON and the same numbers as the slow path gives.
#include "core/calculations/money.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/utils/json_text_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <cmath>

// Compares the fast number reader and the direct JSON writer with their slower counterparts.
// Number texts go through orderNumber() and convertToDouble(), which must agree. Text from
// JsonTextWriter is parsed again by QJsonDocument, which must return the values that were put in.
class TestOrderText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // There is no column for the expected value, since the slow path supplies it. The texts
    // include blanks, signs, grouping, exponents and malformed numbers, plus one integer too large
    // for 64 bits.
    void numbersReadAsConvertToDouble_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *t : {"26.70", " 12 ", "-3", "0", "0.1", "1234567.891", "", " ", "abc", "1,000", "1e3", "+5",
                              ".5", "5.", "--1", "1.2.3", "12abc", "0.30000000000000004", "99999999999999999999"})
            QTest::newRow(t) << QString::fromLatin1(t);
        // Arabic-Indic one and two: digits to Unicode but not ASCII, which a direct reader could
        // treat differently from the slow path.
        QTest::newRow("arabic digits") << QStringLiteral("\u0661\u0662");
    }
    void numbersReadAsConvertToDouble()
    {
        QFETCH(QString, text);
        QCOMPARE(CommonSalesController::orderNumber(text), CommonSalesController::convertToDouble(text));
    }

    // Amounts are given in hundredths and written without trailing zeros: 42950 becomes 429.5, not
    // 429.50, and 22500 becomes 225.
    void amountsAsTheNumbersOfTheirTexts_data()
    {
        QTest::addColumn<qint64>("paise");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("whole") << qint64(22500) << QByteArray("225");
        QTest::newRow("tenths") << qint64(42950) << QByteArray("429.5");
        QTest::newRow("paise") << qint64(8010) << QByteArray("80.1");
        QTest::newRow("one paisa") << qint64(1) << QByteArray("0.01");
        QTest::newRow("negative") << qint64(-435) << QByteArray("-4.35");
        QTest::newRow("zero") << qint64(0) << QByteArray("0");
        QTest::newRow("large") << qint64(1234567891234) << QByteArray("12345678912.34");
    }
    void amountsAsTheNumbersOfTheirTexts()
    {
        QFETCH(qint64, paise);
        QFETCH(QByteArray, written);
        const Money amount = Money::fromPaise(paise);
        JsonTextWriter out;
        // The array is there because QJsonDocument holds an array or an object at its top level.
        out.beginArray().value(amount).endArray();
        QCOMPARE(out.text(), QByteArray("[") + written + "]");
        // Read back, the number is the amount's text read as a number.
        QCOMPARE(QJsonDocument::fromJson(out.text()).array().first().toDouble(), amount.toText(2).toDouble());
    }

    void writtenTextIsJson()
    {
        JsonTextWriter out;
        // Holds what JSON requires to be escaped, namely quotes, a backslash, line feed, tab and
        // the control character 1, next to two non-ASCII letters.
        const QString awkward = QStringLiteral("Dr \"Rao\" \\ Ward 5\n\t\u00e9\u20b9\x01");
        out.beginObject()
            .key(QLatin1StringView("name")).value(awkward)
            .key(QLatin1StringView("n")).value(qint64(-7))
            .key(QLatin1StringView("x")).value(0.1)
            .key(QLatin1StringView("flag")).value(true)
            .key(QLatin1StringView("list")).beginArray().value(1).value(QStringLiteral("a")).endArray()
            .key(QLatin1StringView("nested")).value(QJsonValue(QJsonObject{{"k", QJsonArray{1, 2}}}))
            .key(QLatin1StringView("bad")).value(std::nan(""))
            .endObject();
        QJsonParseError error{};
        const QJsonObject o = QJsonDocument::fromJson(out.text(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(o.value("name").toString(), awkward);
        QCOMPARE(o.value("n").toInteger(), -7);
        QCOMPARE(o.value("x").toDouble(), 0.1);
        QVERIFY(o.value("flag").toBool());
        QCOMPARE(o.value("list").toArray(), (QJsonArray{1, "a"}));
        QCOMPARE(o.value("nested").toObject().value("k").toArray(), (QJsonArray{1, 2}));
        // JSON has no form for NaN, so the writer has to put null to keep the text parseable.
        QVERIFY(o.value("bad").isNull());
        // The keys stay in the order they were written; a QJsonObject would sort them and begin
        // with "bad".
        QVERIFY(out.text().startsWith("{\"name\":"));
    }
};

QTEST_GUILESS_MAIN(TestOrderText)
#include "test_order_text.moc"

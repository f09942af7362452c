// The order texts of a submission are written directly: they must read back
// as the same JSON and the same numbers as the slow path gives.
#include "core/utils/rounding.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/utils/json_text_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <cmath>

class TestOrderText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numbersReadAsConvertToDouble_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *t : {"26.70", " 12 ", "-3", "0", "0.1", "1234567.891", "", " ", "abc", "1,000", "1e3", "+5",
                              ".5", "5.", "--1", "1.2.3", "12abc", "0.30000000000000004", "99999999999999999999"})
            QTest::newRow(t) << QString::fromLatin1(t);
        QTest::newRow("arabic digits") << QStringLiteral("\u0661\u0662");
    }
    void numbersReadAsConvertToDouble()
    {
        QFETCH(QString, text);
        QCOMPARE(CommonSalesController::orderNumber(text), CommonSalesController::convertToDouble(text));
    }

    void centsAsTheDecimalRounding_data()
    {
        QTest::addColumn<double>("amount");
        for (const double a : {0.0, 80.1, 26.7 * 3, 1.005, 2.675, 10.125, 99.556, 1e7 + 0.015, 123456789.125, -4.355,
                               0.1 + 0.2, 53.4, 1.0 / 3.0, 1e12 + 0.005})
            QTest::newRow(qPrintable(QString::number(a, 'g', 17))) << a;
        QTest::newRow("nan") << std::nan("");
    }
    void centsAsTheDecimalRounding()
    {
        QFETCH(double, amount);
        QCOMPARE(JsonTextWriter::cents(amount), Rounding::r2OrZero(amount));
    }

    void writtenTextIsJson()
    {
        JsonTextWriter out;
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
        QVERIFY(o.value("bad").isNull());
        QVERIFY(out.text().startsWith("{\"name\":"));
    }
};

QTEST_GUILESS_MAIN(TestOrderText)
#include "test_order_text.moc"

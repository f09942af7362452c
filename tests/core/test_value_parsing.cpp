#include "core/utils/value_parsing.h"

#include <QJsonArray>
#include <QtTest>
#include <cmath>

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
        QTest::newRow("true") << QVariant(true) << true << 0.0 << 0LL;
        QTest::newRow("text TRUE") << QVariant(QStringLiteral("TRUE")) << true << 0.0 << 0LL;
        QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << true << 1.0 << 1LL;
        QTest::newRow("text yes") << QVariant(QStringLiteral("yes")) << false << 0.0 << 0LL;
        QTest::newRow("int 1") << QVariant(1) << true << 1.0 << 1LL;
        QTest::newRow("real 0.0") << QVariant(0.0) << false << 0.0 << 0LL;
        QTest::newRow("real 7.9") << QVariant(7.9) << true << 7.9 << 7LL;
        QTest::newRow("real -7.9") << QVariant(-7.9) << true << -7.9 << -7LL;
        QTest::newRow("text 3.5") << QVariant(QStringLiteral("3.5")) << false << 3.5 << 0LL;
        QTest::newRow("text 7") << QVariant(QStringLiteral("7")) << false << 7.0 << 7LL;
        QTest::newRow("text abc") << QVariant(QStringLiteral("abc")) << false << 0.0 << 0LL;
        QTest::newRow("empty text") << QVariant(QString()) << false << 0.0 << 0LL;
        QTest::newRow("list") << QVariant(QVariantList{1}) << false << 0.0 << 0LL;
        QTest::newRow("nan") << QVariant(std::nan("")) << true << 0.0 << 0LL;
    }
    void parse()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, asBool);
        QFETCH(double, asDouble);
        QFETCH(qlonglong, asInt);
        QCOMPARE(parseBool(value), asBool);
        if (!std::isnan(value.toDouble()) || value.typeId() != QMetaType::Double)
            QCOMPARE(parseDouble(value), asDouble);
        QCOMPARE(parseInt(value), asInt);
    }
    void jsonNumbers()
    {
        QCOMPARE(parseInt(QJsonValue(2.0)), 2LL);
        QCOMPARE(parseInt(QJsonValue(7.9)), 7LL);
        QVERIFY(!parseBool(QJsonValue(QJsonArray{})));
        QCOMPARE(parseDouble(QJsonValue(QStringLiteral("12.25"))), 12.25);
    }
};

QTEST_GUILESS_MAIN(TestValueParsing)
#include "test_value_parsing.moc"

// Under a C library locale that writes decimals with a comma, the by-expiry
// records read, price and send the same numbers as anywhere else.
#include "inventory/by_expiry/controllers/inventory_controller.h"
#include "support/comma_decimal_locale.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

using namespace InventoryByExpiry;

// Takes one record through parsing, pricing and body building while the C library writes 1.5 as
// "1,5". m_locales is a member because the directory given to activate() has to last as long as
// the tests that run under that locale.
class TestByExpiryCommaLocale : public QObject {
    Q_OBJECT

    QTemporaryDir m_locales;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_locales.isValid());
        const QString failure = CommaDecimalLocale::activate(m_locales.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Proves that the locale took hold. Without this check a run that still used the point
        // would pass the test below and show nothing.
        char written[16];
        std::snprintf(written, sizeof written, "%.1f", 1.5);
        QCOMPARE(QByteArray(written), QByteArray("1,5"));
    }
    // The C locale belongs to the whole process, so it is put back once the tests are done.
    void cleanupTestCase() { CommaDecimalLocale::restore(); }

    void readsPricesAndSendsWithAPoint()
    {
        const auto record = InventoryRecordPtr::create(InventoryModel::fromJson(QJsonObject{
            {"inventoryID", "INV-1"}, {"mrp", "99.90"}, {"pack", "10 Tablets"}, {"quantityBulk", "2.5"},
            {"margin", "12.5"}, {"sellLoose", true}}));
        QCOMPARE(record->mrp->paise(), qint64(9990));
        QCOMPARE(record->quantityBulk, std::optional<double>(2.5));
        QCOMPARE(record->shownMargin(), 12.5);
        // A comma is no decimal point in a typed discount either: it reads as 0 %.
        QVERIFY(!InventoryModel::fromJson(QJsonObject{{"mrp", "99,90"}}).mrp);

        InventoryController controller({record});
        controller.toggleSelectAll(true);
        // 99.90 less 10.5 % is 89.4105, kept as 89.41, and a tenth of that gives 8.94 for one
        // tablet. "1,5" counts as no discount, so the premium loose price is 99.90 / 10 = 9.99.
        controller.applyBulkUpdate({{"regLoose", "10.5"}, {"regBulk", "10.5"}, {"premLoose", "1,5"}, {"premBulk", "0"}});
        QCOMPARE(record->regBulkPrice->toText(2), QStringLiteral("89.41"));
        QCOMPARE(record->regLoosePrice->toText(2), QStringLiteral("8.94"));
        QCOMPARE(record->preLoosePrice->toText(2), QStringLiteral("9.99"));

        const QByteArray sent = QJsonDocument(InventoryController::discountUpdateBody({record})).toJson(QJsonDocument::Compact);
        // The key regularBulk stands once among the discounts and once among the prices, hence two
        // searches of the same text.
        QVERIFY2(sent.contains("\"regularBulk\":10.5"), sent.constData());
        QVERIFY2(sent.contains("\"regularBulk\":89.41"), sent.constData());
        const QJsonObject line = InventoryController::purchaseDraftBody(*record, 2).value("lineItems").toArray().first().toObject();
        // A price sent as text drops the trailing zero, so 99.90 goes out as "99.9".
        QCOMPARE(line.value("MRP").toString(), QStringLiteral("99.9"));
        QCOMPARE(line.value("Reg_Bulk_S_Price").toString(), QStringLiteral("89.41"));
    }
};

QTEST_GUILESS_MAIN(TestByExpiryCommaLocale)
#include "test_by_expiry_comma_locale.moc"

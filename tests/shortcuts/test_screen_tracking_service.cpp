/*
 * Checks the static record of the current screen and the grid flag derived from its identifier.
 * The tests register screens through setCurrentScreen and read back currentScreen and
 * hasGridFunctionality, while warnings are looked up in the log. Record and log outlive a test, so
 * init clears both first. A widget passed along ties the record to its lifetime, which the last
 * test ends in a chosen order.
 */
#include "core/logging/logger.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "support/log_lines.h"

#include <QWidget>
#include <QtTest>
#include <memory>

// Which grid screen the grid-focus key addresses.
class TestScreenTrackingService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Logger::resetForTesting();
        ScreenTrackingService::resetForTesting();
    }

    void nothingRecordedAtFirst()
    {
        QVERIFY(!ScreenTrackingService::currentScreen());
        QVERIFY(!ScreenTrackingService::hasGridFunctionality());
    }

    // The 8 grid names and the 9 others together are the 17 valid screens listed by the warning in
    // invalidIdentifierWarnsAndIsRecorded, so a new screen needs a row here and a place in that
    // text.
    void gridScreens_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<bool>("grid");
        for (const char *name : {"Sell", "SmallSales", "Purchase", "PurchaseReturn", "InventoryTransfer", "AddInventory",
                                 "EditInventory", "EditSku"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        for (const char *name :
             {"Inventory", "Customer", "Reports", "Sku", "Accounting", "Setup", "Performance", "Delivery", "Promotions"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
        // Identifiers are matched exactly: "sell" is recorded as given, but it is not "Sell" and
        // so has no grid.
        QTest::newRow("case matters") << QStringLiteral("sell") << false;
    }
    void gridScreens()
    {
        QFETCH(QString, identifier);
        QFETCH(bool, grid);
        ScreenTrackingService::setCurrentScreen(identifier);
        QCOMPARE(ScreenTrackingService::currentScreen(), std::optional<QString>(identifier));
        QCOMPARE(ScreenTrackingService::hasGridFunctionality(), grid);
    }

    void invalidIdentifierWarnsAndIsRecorded()
    {
        ScreenTrackingService::setCurrentScreen(QStringLiteral("Sell"));
        // Has to come before the invalid call, because the log keeps its lines and a later check
        // could not tell which call warned.
        QVERIFY(!logContains(QStringLiteral("SCREEN_TRACKING:")));
        ScreenTrackingService::setCurrentScreen(QStringLiteral("Checkout"));
        QVERIFY(logContains(QStringLiteral(
            "SCREEN_TRACKING: Warning - Invalid screen identifier \"Checkout\". Valid screens: [Sell, SmallSales, "
            "Purchase, PurchaseReturn, Inventory, InventoryTransfer, AddInventory, EditInventory, EditSku, Customer, "
            "Reports, Sku, Accounting, Setup, Performance, Delivery, Promotions]")));
        // The warning does not reject the value: "Checkout" replaces "Sell", and the grid flag
        // goes from true to false with it.
        QCOMPARE(ScreenTrackingService::currentScreen(), std::optional<QString>(QStringLiteral("Checkout")));
        QVERIFY(!ScreenTrackingService::hasGridFunctionality());
    }

    // The screen that registered last is the one whose destruction clears the record.
    void destroyedScreenClearsOnlyItsOwnRecord()
    {
        auto sales = std::make_unique<QWidget>();
        auto purchase = std::make_unique<QWidget>();
        ScreenTrackingService::setCurrentScreen(QStringLiteral("Sell"), sales.get());
        ScreenTrackingService::setCurrentScreen(QStringLiteral("Purchase"), purchase.get());
        // Destroyed while "Purchase" is on record, so a clean-up still tied to the older widget
        // would show as a lost record.
        sales.reset();
        QCOMPARE(ScreenTrackingService::currentScreen(), std::optional<QString>(QStringLiteral("Purchase")));
        purchase.reset();
        QVERIFY(!ScreenTrackingService::currentScreen());
        QVERIFY(!ScreenTrackingService::hasGridFunctionality());

        // A registration without a screen stays until the next one.
        auto addInventory = std::make_unique<QWidget>();
        ScreenTrackingService::setCurrentScreen(QStringLiteral("AddInventory"), addInventory.get());
        // No widget is given here, so the earlier tie to addInventory must end as well; otherwise
        // its reset would wipe "EditSku".
        ScreenTrackingService::setCurrentScreen(QStringLiteral("EditSku"));
        addInventory.reset();
        QCOMPARE(ScreenTrackingService::currentScreen(), std::optional<QString>(QStringLiteral("EditSku")));
    }
};

QTEST_MAIN(TestScreenTrackingService)
#include "test_screen_tracking_service.moc"

/*
 * Checks which pages the purchase navigation offers from a given page and what it opens for a
 * given key. Plain labels are registered with the screen factory under the real screen names, and
 * each creation adds the name and arguments to a shared list. The tests call the helper and then
 * compare that list and the navigator's stack. The registration happens once for the whole run,
 * while the list is emptied and the fixture rebuilt before every test and data row.
 */
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "purchase/helpers/purchase_navigation_helper.h"
#include "support/app_fixture.h"

#include <QLabel>
#include <QtTest>

namespace {
// One request to the factory: the name it was asked for and the arguments passed along.
struct Opened {
    QString screen;
    QVariantList args;
};
// Shared by the registered creators and the tests, so init() has to empty it or the size checks
// would count screens of earlier rows.
QList<Opened> opened;

// Plain pages in place of the purchase screens, recording how they were asked for.
void registerStandIns()
{
    for (const QString &name : {QStringLiteral("PurchaseInvoiceMainView"), QStringLiteral("PurchaseReturnViewWrapper")}) {
        // The name is captured by value, because the creator is called long after the loop
        // variable is gone.
        ScreenFactory::registerScreen(name, [name](const QVariantList &args) {
            opened << Opened{name, args};
            return new QLabel(name);
        });
    }
}

// Joins value and label into one text, such as "purchase_return=Purchase Return", so that a single
// comparison covers both and the order as well.
QStringList labels(const QList<DropdownOption> &options)
{
    QStringList out;
    for (const DropdownOption &o : options)
        out << o.value + QLatin1Char('=') + o.label;
    return out;
}
} // namespace

class TestPurchaseNavigation : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;

private Q_SLOTS:
    void initTestCase() { registerStandIns(); }
    void init()
    {
        opened.clear();
        m_fixture = std::make_unique<AppFixture>();
    }
    void cleanup() { m_fixture.reset(); }

    void options_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("options");
        // The current page is left out of its own options, and the other two keep a fixed order.
        QTest::newRow("invoice") << QStringLiteral("purchase_invoice")
                                 << QStringList{QStringLiteral("purchase_return=Purchase Return"),
                                                QStringLiteral("expiry_return=Expiry Return")};
        QTest::newRow("return") << QStringLiteral("purchase_return")
                                << QStringList{QStringLiteral("purchase_invoice=Purchase Invoice"),
                                               QStringLiteral("expiry_return=Expiry Return")};
        QTest::newRow("expiry") << QStringLiteral("expiry_return")
                                << QStringList{QStringLiteral("purchase_invoice=Purchase Invoice"),
                                               QStringLiteral("purchase_return=Purchase Return")};
        QTest::newRow("other") << QStringLiteral("sales") << QStringList{};
        // Keys are compared exactly, so a different case counts as an unknown page and gets no
        // options.
        QTest::newRow("case matters") << QStringLiteral("Purchase_Invoice") << QStringList{};
    }
    void options()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, options);
        QCOMPARE(labels(PurchaseNavigationHelper::getNavigationOptions(current)), options);
    }

    void opens_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariantList>("args");
        // A new invoice is asked for with one empty text, not with an empty argument list.
        QTest::newRow("new invoice") << QStringLiteral("purchase_invoice") << QStringLiteral("PurchaseInvoiceMainView")
                                     << QVariantList{QString()};
        // Both returns open the same screen; the flag alone tells them apart, false for a purchase
        // return and true for an expiry return.
        QTest::newRow("purchase return") << QStringLiteral("purchase_return")
                                         << QStringLiteral("PurchaseReturnViewWrapper") << QVariantList{false};
        QTest::newRow("expiry return") << QStringLiteral("expiry_return") << QStringLiteral("PurchaseReturnViewWrapper")
                                       << QVariantList{true};
    }
    void opens()
    {
        QFETCH(QString, key);
        QFETCH(QString, screen);
        QFETCH(QVariantList, args);
        // This page is the bottom of the stack, so a screen opened on top brings the depth to 2.
        QWidget *invoice = m_fixture->pushPage(QStringLiteral("invoice"));
        PurchaseNavigationHelper::navigateToPage(invoice, key);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().screen, screen);
        QCOMPARE(opened.first().args, args);
        // Pushed on top: the screen beneath stays as it was and comes back on pop.
        Navigator *nav = m_fixture->navigator();
        QCOMPARE(nav->depth(), 2);
        QCOMPARE(nav->pages().first(), invoice);
        nav->pop();
        QCOMPARE(nav->currentPage(), invoice);
    }

    void otherKeyDoesNothing()
    {
        QWidget *page = m_fixture->pushPage();
        PurchaseNavigationHelper::navigateToPage(page, QStringLiteral("sales"));
        // An empty key must be ignored just as an unknown one is: nothing is created and the depth
        // stays at 1.
        PurchaseNavigationHelper::navigateToPage(page, QString());
        QVERIFY(opened.isEmpty());
        QCOMPARE(m_fixture->navigator()->depth(), 1);
    }
};

QTEST_MAIN(TestPurchaseNavigation)
#include "test_purchase_navigation.moc"

// The item state's row work and the last-purchase margins beside each row:
// the cache, one request per SKU while one runs, and when nothing is asked.
#include "core/calculations/calculation_clock.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_item_provider.h"
#include "support/scripted_rest.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// The tests script, hold and count requests by this one path, so a count of 0 speaks only for
// margin requests.
const QString kMargins = QStringLiteral("/getRetailPurchaseLastMargin/");

// Builds a filled row whose amount has not been calculated yet. Quantity 2 at rate 50 is enough
// for an amount above zero once a calculation runs, and updateQuantity() relies on that
// difference.
PurchaseInvoiceRowData item(const QString &sku)
{
    PurchaseInvoiceRowData row;
    row.skuID = sku;
    row.itemSearchText = QStringLiteral("Item ") + sku;
    row.quantity = QStringLiteral("2");
    row.pRate = QStringLiteral("50");
    row.mrp = QStringLiteral("80");
    row.gst = QStringLiteral("12");
    return row;
}

} // namespace

// Each test calls the item provider, which works on the rows owned by the invoice provider. The
// effect is then read from four places: the rows, the margin cache, the in-flight SKU set and the
// requests the scripted server counted. The server, the invoice and the item provider are built
// anew for each test, so a cached margin or a request count cannot carry over.
class TestPurchaseItemProvider : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    std::unique_ptr<PurchaseInvoiceProvider> m_invoice;
    // Declared last so that it is also destroyed first: it is handed a raw pointer to m_invoice in
    // init().
    std::unique_ptr<PurchaseItemProvider> m_items;

    ScriptedServer &server() { return *m_rest->server; }
    // Looks the row up again on each call, so a check made after a task sees what the task wrote.
    const PurchaseInvoiceRowData &row(int i) const { return m_invoice->itemsList().at(i); }

    // Kept out of init() because the "no supplier" case needs an invoice without one. The date is
    // in the form the invoice shows; the request carries it as 2026-03-05.
    void withSupplier()
    {
        SupplierSearchModel supplier;
        supplier.supplierID = QStringLiteral("S1");
        m_invoice->setSelectedSupplier(supplier);
        m_invoice->invoiceDateController() = QStringLiteral("05-Mar-26");
    }

private Q_SLOTS:
    void init()
    {
        m_rest = std::make_unique<ScriptedRest>();
        m_invoice = std::make_unique<PurchaseInvoiceProvider>();
        m_items = std::make_unique<PurchaseItemProvider>();
        m_items->setInvoiceProvider(m_invoice.get());
        // K1 stands in two rows so that one answer has to reach both, K2 is missing from the
        // default reply below, and the last row is empty as on a real invoice.
        m_invoice->itemsList() = {item("K1"), item("K2"), item("K1"), PurchaseInvoiceRowData()};
        // Purchase rate 60 against MRP 80 gives (80 - 60) / 80 = 25 percent, the margin expected
        // for K1.
        server().setReply(kMargins,
                          {200, R"({"lastMargins":{"K1":{"effectivePurchaseRateIncFreeQty":"60","mrp":"80"}}})"});
    }
    void cleanup()
    {
        // The item provider goes before the invoice it points to.
        m_items.reset();
        m_invoice.reset();
        m_rest.reset();
        // Cleanup also runs after a failed check has left a test early, so a fixed clock does not
        // reach the next test.
        CalculationClock::reset();
    }

    void cachedMarginIsShownWithoutARequest()
    {
        withSupplier();
        // 18.5 differs from the 25 the server would give, so the value itself shows that it came
        // from the cache.
        m_invoice->lastMarginCache().insert(QStringLiteral("K1"), 18.5);
        waitForTask(m_items->fetchLastMarginsForSkus({QStringLiteral("K1")}, m_rest->page()));
        QCOMPARE(row(0).lastMargin, std::optional<double>(18.5));
        QCOMPARE(row(2).lastMargin, std::optional<double>(18.5));
        QVERIFY(!row(0).isLastMarginLoading);
        QCOMPARE(server().countFor(kMargins), 0);
    }

    // Two rows of K1 while its request runs: both load, one request, both get it.
    void oneRequestPerSkuWhileOneRuns()
    {
        withSupplier();
        // Holding the reply keeps the request running long enough to look at the loading flags and
        // the in-flight set.
        server().hold(kMargins);
        QWidget *page = m_rest->page();
        // The padded " K1 " must come out as the same SKU; the body checked at the end lists K1
        // once.
        auto first = m_items->fetchLastMarginsForSkus({QStringLiteral("K1"), QStringLiteral(" K1 ")}, page);
        QTRY_COMPARE(server().heldCount(kMargins), 1);
        QVERIFY(row(0).isLastMarginLoading);
        QVERIFY(row(2).isLastMarginLoading);
        QVERIFY(m_items->inFlightMarginSkuIDs().contains(QStringLiteral("K1")));
        // A second ask while the first runs marks the rows but sends nothing.
        m_invoice->itemsList()[2].isLastMarginLoading = false;
        // This task ends while the first request is still held, so the second ask does not wait
        // for the running one.
        waitForTask(m_items->fetchLastMarginsForSkus({QStringLiteral("K1")}, page));
        QVERIFY(row(2).isLastMarginLoading);
        // Gives an unwanted second request time to reach the server; without the wait, a count of
        // 1 would prove little.
        QTest::qWait(20);
        QCOMPARE(server().countFor(kMargins), 1);

        QVERIFY(server().release(kMargins));
        waitForTask(std::move(first));
        QCOMPARE(row(0).lastMargin, std::optional<double>(25));
        QCOMPARE(row(2).lastMargin, std::optional<double>(25));
        QVERIFY(!row(0).isLastMarginLoading && !row(2).isLastMarginLoading);
        QVERIFY(m_items->inFlightMarginSkuIDs().isEmpty());
        QCOMPARE(m_invoice->lastMarginCache().value(QStringLiteral("K1")), 25.0);
        const QJsonObject sent = QJsonDocument::fromJson(server().requests().last().body).object();
        QCOMPARE(sent.value("skuIDList").toArray(), QJsonArray{"K1"});
        QCOMPARE(sent.value("invoiceDate").toString(), QStringLiteral("2026-03-05"));
    }

    // Each case spoils one condition and leaves the others met, so a request in any of them points
    // to the check that failed.
    void noRequestWithoutWhatItNeeds_data()
    {
        QTest::addColumn<bool>("supplier");
        QTest::addColumn<QStringList>("skuIDs");
        QTest::addColumn<bool>("sidePanel");
        QTest::newRow("no supplier") << false << QStringList{"K1"} << false;
        QTest::newRow("empty SKU ID") << true << QStringList{" ", ""} << false;
        QTest::newRow("SKU in no row") << true << QStringList{"K9"} << false;
        QTest::newRow("saved purchase loading from the side panel") << true << QStringList{"K1"} << true;
    }
    void noRequestWithoutWhatItNeeds()
    {
        QFETCH(bool, supplier);
        QFETCH(QStringList, skuIDs);
        QFETCH(bool, sidePanel);
        if (supplier)
            withSupplier();
        m_invoice->setLoadingFromSidePanel(sidePanel);
        waitForTask(m_items->fetchLastMarginsForSkus(skuIDs, m_rest->page()));
        QTest::qWait(20);
        QCOMPARE(server().countFor(kMargins), 0);
        // A row marked as loading here would have no reply coming to clear the mark.
        for (const PurchaseInvoiceRowData &r : m_invoice->itemsList())
            QVERIFY(!r.isLastMarginLoading);
    }

    void emptyInvoiceDateAsksForToday()
    {
        withSupplier();
        m_invoice->invoiceDateController().clear();
        // Fixes "now" at 9 July 2026, which makes the date in the request predictable.
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 7, 9), QTime(10, 0)); });
        waitForTask(m_items->fetchLastMarginsForSkus({QStringLiteral("K2")}, m_rest->page()));
        const QJsonObject sent = QJsonDocument::fromJson(server().requests().last().body).object();
        QCOMPARE(sent.value("invoiceDate").toString(), QStringLiteral("2026-07-09"));
    }

    // No margin in the reply, or a failed request: the rows stop loading, keep
    // their margin, and the next ask tries again.
    void missingMarginIsAskedAgain_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not in the reply") << 200 << QByteArray(R"({"lastMargins":{}})");
        QTest::newRow("refused") << 500 << QByteArray("down");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        QTest::newRow("entry without mrp") << 200
                                           << QByteArray(R"({"lastMargins":{"K2":{"effectivePurchaseRateIncFreeQty":"5"}}})");
    }
    void missingMarginIsAskedAgain()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        withSupplier();
        // An older margin is put in first, to show that a reply without a usable one does not wipe
        // it.
        m_invoice->itemsList()[1].lastMargin = 9.0;
        server().setReply(kMargins, {status, body});
        waitForTask(m_items->fetchLastMarginsForSkus({QStringLiteral("K2")}, m_rest->page()));
        QCOMPARE(row(1).lastMargin, std::optional<double>(9.0));
        QVERIFY(!row(1).isLastMarginLoading);
        QVERIFY(!m_invoice->lastMarginCache().contains(QStringLiteral("K2")));
        QVERIFY(m_items->inFlightMarginSkuIDs().isEmpty());
        // With K2 neither cached nor in flight, the same ask has to send a second request.
        waitForTask(m_items->fetchLastMarginsForSkus({QStringLiteral("K2")}, m_rest->page()));
        QCOMPARE(server().countFor(kMargins), 2);
    }

    void existingRowsAskOnceForAllTheirSkus()
    {
        withSupplier();
        // The rows K1, K2, K1 and empty become the list K1, K2: duplicates merge and the empty row
        // is left out.
        waitForTask(m_items->fetchLastMarginsForExistingRows(m_rest->page()));
        QTRY_VERIFY(!row(0).isLastMarginLoading && !row(1).isLastMarginLoading);
        QCOMPARE(server().countFor(kMargins), 1);
        QCOMPARE(QJsonDocument::fromJson(server().requests().last().body).object().value("skuIDList").toArray(),
                 (QJsonArray{"K1", "K2"}));
    }

    void updateQuantity_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("recalculated");
        QTest::newRow("a row") << 0 << true;
        // The list has rows 0 to 3, so 4 is the first index outside it.
        QTest::newRow("past the last row") << 4 << false;
        QTest::newRow("negative") << -1 << false;
    }
    void updateQuantity()
    {
        QFETCH(int, index);
        QFETCH(bool, recalculated);
        QSignalSpy changed(m_items.get(), &PurchaseItemProvider::changed);
        // The new quantity is written into the row beforehand, because updateQuantity() is given
        // only the index and reads the rest from the row.
        m_invoice->itemsList()[0].quantity = QStringLiteral("3");
        m_items->updateQuantity(index);
        QCOMPARE(changed.count(), recalculated ? 1 : 0);
        QCOMPARE(row(0).isRowEdited, recalculated);
        QCOMPARE(row(0).amount > 0, recalculated);
        QCOMPARE(m_invoice->totalAmount().isZero(), !recalculated);
    }

    void clearRowErasingSkuName()
    {
        m_invoice->itemsList()[1].lastMargin = 4.0;
        QSignalSpy changed(m_items.get(), &PurchaseItemProvider::changed);
        // Index 7 lies outside the four rows: nothing is cleared and no signal goes out.
        m_items->clearRowErasingSkuName(7);
        QCOMPARE(changed.count(), 0);
        m_items->clearRowErasingSkuName(1);
        QCOMPARE(changed.count(), 1);
        QVERIFY(row(1).skuID.isEmpty());
        QVERIFY(!row(1).lastMargin);
        // Only the item and its margin go; the quantity already typed stays.
        QCOMPARE(row(1).quantity, QStringLiteral("2"));
    }
};

QTEST_MAIN(TestPurchaseItemProvider)
#include "test_purchase_item_provider.moc"

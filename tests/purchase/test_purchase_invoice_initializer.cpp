// The invoice screen's bundle: wired and first loaded on the turn after the
// screen is first shown (with a draft ID that draft too, as "aiUpload"),
// never for a screen gone before then, never twice; an opener's saved
// purchase lands in the screen's own invoice once the first load is done.
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/controllers/purchase_item_provider.h"
#include "purchase/controllers/purchase_supplier_provider.h"
#include "support/scripted_rest.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// Checks when a PurchaseInvoiceMultiProvider is wired to its screen and which paths it then
// requests, in order. init() gives each test a new scripted server whose replies must be in place
// before a screen is shown, since showing the widget is what starts the load. The tests separate
// what holds at once from what holds only after the event loop has turned, and count both requests
// and the bundle's signals. They also cover a screen deleted early, an invoice initialised by
// hand, and an opener's purchase handed over before and after the first load.
class TestPurchaseInvoiceInitializer : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    // Borrowed from m_rest, so it may be used only between init() and cleanup().
    ScriptedServer *m_server = nullptr;

    // Keeps the order of arrival and any repeats, so a comparison with the expected list also
    // catches a reordered or a doubled request.
    QStringList paths() const
    {
        QStringList out;
        for (const RecordedRequest &request : m_server->requests())
            out << request.path;
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_rest = std::make_unique<ScriptedRest>();
        m_server = m_rest->server.get();
        m_server->setReply("/get_suppliers/", {200, R"([{"supplierID":"S1","entityName":"Ram Medicals","gst":"29AB"}])"});
        m_server->setReply("/getPurchaseDrafts/", {200, R"({"drafts":[]})"});
        m_server->setReply("/getAllPurchaseDateWise/", {200, "[]"});
        // The ID here has to match the "AI-9" of the draft row below, because the test waits until
        // the invoice reports that ID.
        m_server->setReply("/getPurchaseDraftById/",
                           {200, R"({"draftID":"AI-9","draftType":"aiUpload","invoiceNo":"77","line_items":[]})"});
        m_server->setReply("/getSupplierExcelFormat/", {200, R"({"globalFormat":{},"localFormat":{}})"});
    }
    void cleanup() { m_rest.reset(); }

    void theFirstShowWiresAndLoads_data()
    {
        QTest::addColumn<QString>("draftID");
        QTest::addColumn<QStringList>("expected");
        const QStringList first{"/get_suppliers/", "/getPurchaseDrafts/", "/getAllPurchaseDateWise/"};
        QTest::newRow("new invoice") << QString() << first;
        // The draft's request is expected fourth, after the three common ones, so a draft fetched
        // too early fails the comparison.
        QTest::newRow("draft given") << "AI-9" << (first + QStringList{"/getPurchaseDraftById/"});
    }
    void theFirstShowWiresAndLoads()
    {
        QFETCH(QString, draftID);
        QFETCH(QStringList, expected);
        QWidget screen;
        auto *bundle = new PurchaseInvoiceMultiProvider(&screen, draftID);
        // The spy exists before the screen is shown, so the one emission of the first load cannot
        // be missed.
        QSignalSpy finished(bundle, &PurchaseInvoiceMultiProvider::firstLoadFinished);
        // A turn of the event loop with the screen still hidden: without it, the three checks
        // below would hold merely because nothing had had a chance to run.
        QCoreApplication::processEvents();
        QVERIFY(!bundle->initializer()->hasWired());
        QVERIFY(!bundle->item()->invoiceProvider());
        QCOMPARE(m_server->requests().size(), 0);

        screen.show();
        // Wired on the next turn, not within the show itself.
        QVERIFY(!bundle->initializer()->hasWired());
        QTRY_VERIFY(bundle->initializer()->hasWired());
        QCOMPARE(bundle->item()->invoiceProvider(), bundle->invoice());
        QCOMPARE(bundle->supplier()->invoiceProvider(), bundle->invoice());
        QCOMPARE(bundle->supplier()->excelFormatProvider(), bundle->excelFormat());
        QCOMPARE(bundle->invoice()->excelFormatProvider(), bundle->excelFormat());
        QCOMPARE(bundle->invoice()->historyProvider(), bundle->history());
        // Waiting for the signal first lets the request list be compared directly: by then the
        // whole expected list, including the draft's path, has been recorded.
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(bundle->invoice()->isInitialized());
        QCOMPARE(paths(), expected);
        if (!draftID.isEmpty())
            QTRY_COMPARE(bundle->invoice()->draftID(), draftID);

        // Shown again: no second load.
        screen.hide();
        screen.show();
        // The absence of a second load cannot be polled for, so a fixed wait gives a wrongly
        // started one time to reach the server.
        QTest::qWait(20);
        QCOMPARE(paths(), expected);
        QCOMPARE(finished.count(), 1);
    }

    void aScreenGoneBeforeTheFirstFrameLoadsNothing()
    {
        auto *screen = new QWidget;
        new PurchaseInvoiceMultiProvider(screen);
        screen->show();
        // Deleted before control returns to the event loop, while the turn that would wire the
        // bundle is still to come. The wait after it lets any leftover work run and show up as a
        // request.
        delete screen;
        QTest::qWait(20);
        QCOMPARE(m_server->requests().size(), 0);
    }

    void anInvoiceInitialisedAlreadyIsNotLoadedAgain()
    {
        QWidget screen;
        auto *bundle = new PurchaseInvoiceMultiProvider(&screen);
        // Runs the invoice's own first load to its end. Clearing the recorded requests afterwards
        // makes the later count of zero speak only about the show.
        QCoro::waitFor(bundle->invoice()->initialize(&screen));
        m_server->clearRequests();
        screen.show();
        QTRY_VERIFY(bundle->initializer()->hasWired());
        // Wiring alone does not prove that no load follows, hence the extra wait after it.
        QTest::qWait(20);
        QCOMPARE(m_server->requests().size(), 0);
    }

    // The global search opens the screen and hands it the purchase: it shows
    // in the screen's own invoice, read-only, after the first load (which
    // would otherwise clear it).
    void anOpenerLoadsASavedPurchaseIntoTheScreen()
    {
        QWidget screen;
        auto *bundle = new PurchaseInvoiceMultiProvider(&screen);
        QSignalSpy loaded(bundle, &PurchaseInvoiceMultiProvider::savedPurchaseLoaded);
        const QJsonObject purchase = QJsonDocument::fromJson(
            R"({"supplierID":"S1","purchaseID":"P-7","invoiceNo":"INV-2","invoiceDate":"2026-02-01",
                "isAux":false,"itemizedItems":[{"skuID":"K1","skuName":"Dolo","inventoryID":"I-1",
                "purchasedQuantity":"5","freeQuantity":"1","regBD":"2","lastMargin":null}]})").object();
        // Handed over while the screen is hidden. The bundle has to keep the purchase: even after
        // events are processed no load is reported, and only the show brings the count to 1.
        bundle->loadSavedPurchase(purchase);
        QCoreApplication::processEvents();
        QCOMPARE(loaded.count(), 0);
        screen.show();
        QTRY_COMPARE(loaded.count(), 1);
        PurchaseInvoiceProvider *invoice = bundle->invoice();
        QCOMPARE(invoice->invoiceNoController(), QStringLiteral("INV-2"));
        QCOMPARE(invoice->purchaseID(), QStringLiteral("P-7"));
        QVERIFY(invoice->isViewMode());
        QVERIFY(invoice->isPurchaseEdit());
        QCOMPARE(invoice->itemsList().first().skuID, QStringLiteral("K1"));
        // The application-wide invoice is untouched.
        QVERIFY(PurchaseInvoiceProviders::main(nullptr) != invoice);
        // The shared invoice still has an empty purchase ID, so P-7 went to the screen's own
        // provider alone.
        QCOMPARE(PurchaseInvoiceProviders::main(nullptr)->purchaseID(), QString());

        // Once loaded, a second purchase goes in at once.
        QJsonObject other = purchase;
        // Only the number and the ID differ from the first purchase, so seeing INV-3 proves that
        // the second one replaced it.
        other.insert("invoiceNo", "INV-3");
        other.insert("purchaseID", "P-8");
        bundle->loadSavedPurchase(other);
        QTRY_COMPARE(loaded.count(), 2);
        QCOMPARE(invoice->invoiceNoController(), QStringLiteral("INV-3"));
    }
};

QTEST_MAIN(TestPurchaseInvoiceInitializer)
#include "test_purchase_invoice_initializer.moc"

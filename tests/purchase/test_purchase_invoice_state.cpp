// The invoice state: what clearing resets and keeps, the extra-cost total,
// the server errors' clearing and its end with the screen, the first load
// (suppliers, drafts, the day's history, a draft from the online service)
// and the lookup of a screen's own state objects.
#include "core/calculations/calculation_clock.h"
#include "core/network/api_constants.h"
#include "core/state/shared_states.h"
#include "purchase/controllers/excel_format_provider.h"
#include "purchase/controllers/purchase_history_provider.h"
#include "purchase/controllers/purchase_invoice_form_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/controllers/purchase_item_provider.h"
#include "purchase/controllers/purchase_supplier_provider.h"
#include "purchase/models/purchase_invoice_data.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {

// Drives the invoice state against scripted HTTP servers and checks both what the providers hold
// and which requests were sent. Tests that need a screen get a page and a wired provider bundle
// from openScreen() and run the coroutines to their end with QCoro::waitFor; the others use a bare
// provider on the stack. init() sets the base URL and the clock through static calls, so the tests
// share that state and depend on cleanup() between them. The helpers here build a draft, hold a
// supplier reply and read form fields from recorded requests.
PurchaseDraftModel draftWithID(const QString &id)
{
    PurchaseDraftModel draft;
    draft.draftID = id;
    return draft;
}

// Served by the default server and also by the second one in the online draft test. Several tests
// rely on its count of 2, on S1 being first and on Zen Pharma being second.
const QByteArray kTwoSuppliers = R"([{"supplierID":"S1","entityName":"Ram Medicals","gst":"29AB"},
                                     {"supplierID":"S2","entityName":"Zen Pharma","gst":""}])";

// Reads the body as a URL-encoded form. Full decoding turns %20 back into a space, so a value can
// be compared as "Invoice Date"; a missing key gives an empty string.
QString formValue(const RecordedRequest &request, const QString &key)
{
    return QUrlQuery(QString::fromUtf8(request.body)).queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

class TestPurchaseInvoiceState : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Declared after the fixture, so it would also be destroyed before it, the same order
    // cleanup() uses.
    std::unique_ptr<ScriptedServer> m_server;

    // A screen with its bundle wired, as the invoice screen has it.
    struct Screen {
        QWidget *page = nullptr;
        // Lies below the page and is what the tests pass as the widget for loading calls.
        QWidget *child = nullptr;
        PurchaseInvoiceMultiProvider *bundle = nullptr;
    };
    // wire() has to follow the constructor before the providers are used together. The draft ID is
    // only stored in the bundle: a test that wants the draft loaded passes it on to initialize()
    // itself.
    Screen openScreen(const QString &draftID = QString())
    {
        Screen screen;
        screen.page = m_fixture->pushPage(QStringLiteral("purchase"));
        screen.child = new QWidget(screen.page);
        screen.bundle = new PurchaseInvoiceMultiProvider(screen.page, draftID);
        screen.bundle->wire();
        return screen;
    }

    // Keeps the order in which requests arrived, so comparing this list checks the sequence of
    // calls as well as their number.
    QStringList paths() const
    {
        QStringList out;
        for (const RecordedRequest &request : m_server->requests())
            out.append(request.path);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        // The server must already exist here, since its address is only known from the running
        // object.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // These three replies cover the requests of a first load. A test can replace one later by
        // calling setReply() again for the same path.
        m_server->setReply("/get_suppliers/", {200, kTwoSuppliers});
        m_server->setReply("/getPurchaseDrafts/", {200, R"({"drafts":[{"draftID":"PD-1","supplier_name":"Ram"}]})"});
        m_server->setReply("/getAllPurchaseDateWise/", {200, R"([{"purchaseID":"P1"},{"purchaseID":"P2"}])"});
        // Fixes the current time at 5 March 2025, 10:00, so that the history date filled in by the
        // first load can be compared with a constant.
        CalculationClock::setNow([] { return QDateTime(QDate(2025, 3, 5), QTime(10, 0)); });
    }
    void cleanup()
    {
        CalculationClock::reset();
        // Drops the local address that the online draft test sets; otherwise later tests would go
        // on sending requests to a server that no longer exists.
        ApiConstants::setLocalUrl(QString());
        m_server.reset();
        m_fixture.reset();
    }

    void clearAllDataResetsAndKeeps_data()
    {
        QTest::addColumn<bool>("clearDrafts");
        QTest::addColumn<bool>("clearGrid");
        QTest::newRow("both") << true << true;
        QTest::newRow("grid only") << false << true;
        // With both flags off the rows and the drafts stay, but everything else checked below must
        // be reset just the same.
        QTest::newRow("neither") << false << false;
    }
    void clearAllDataResetsAndKeeps()
    {
        QFETCH(bool, clearDrafts);
        QFETCH(bool, clearGrid);
        Screen screen = openScreen();
        PurchaseInvoiceProvider *invoice = screen.bundle->invoice();
        PurchaseInvoiceRowData row;
        row.skuID = "K1";
        invoice->itemsList() = {row, PurchaseInvoiceRowData()};
        invoice->savedDrafts() = {draftWithID("PD-1")};
        invoice->availableSuppliersList() = {SupplierSearchModel()};
        invoice->setIsAux(true);
        invoice->setIsViewMode(true);
        invoice->setDraftID("PD-1");
        invoice->setPurchaseMode("Cash");
        invoice->setIsDuplicateInvoice(true);
        invoice->setTotalAmount(Money::fromPaise(1000));
        invoice->addValidationError("Row 1: Please add batch.");
        invoice->excelFormatProvider()->setLocalFormat(QJsonObject{{"batch", "B"}});
        screen.bundle->form()->setInvoiceNoText("INV-7");
        // The timer has no parent, so once it is handed over the provider has to dispose of it.
        // The QPointer turns null on deletion and lets the test see that without touching freed
        // memory.
        auto *pending = new QTimer;
        pending->start(1000);
        invoice->setDuplicateCheckTimer(pending);
        QPointer<QTimer> pendingCheck(pending);

        invoice->clearAllData(clearDrafts, clearGrid);

        // Clearing the grid leaves one blank row in place of the two, so first() on the next line
        // is valid in every case.
        QCOMPARE(invoice->itemsList().size(), clearGrid ? 1 : 2);
        QCOMPARE(invoice->itemsList().first().skuID, clearGrid ? QString() : QStringLiteral("K1"));
        QCOMPARE(invoice->savedDrafts().size(), clearDrafts ? 0 : 1);
        // The suppliers are kept for all combinations of the flags.
        QCOMPARE(invoice->availableSuppliersList().size(), 1);
        QVERIFY(!invoice->isAux());
        QVERIFY(!invoice->isViewMode());
        QVERIFY(invoice->draftID().isEmpty());
        QCOMPARE(invoice->purchaseMode(), QStringLiteral("Credit"));
        QCOMPARE(invoice->paymentStatus(), QStringLiteral("Unpaid"));
        QVERIFY(!invoice->isDuplicateInvoice());
        QCOMPARE(invoice->totalAmount(), Money());
        QVERIFY(!invoice->hasErrors());
        QVERIFY(invoice->excelLocalFormat().isEmpty());
        QVERIFY(invoice->invoiceNoController().isEmpty());
        QVERIFY(PurchaseInvoiceData::invoiceNo().isEmpty());
        QVERIFY(!invoice->duplicateCheckTimer());
        // Waits with the event loop running, so a timer deleted through deleteLater() passes as
        // well as one deleted at once.
        QTRY_VERIFY(!pendingCheck);
    }

    // The total of 100000 paise is 1000 rupees. "100" and " 50.5 " add 150.5, the spaces being
    // ignored, while "abc" and the empty text add nothing, which gives 1150.5.
    void displayTotalAddsReadableCosts()
    {
        PurchaseInvoiceProvider invoice;
        invoice.setTotalAmount(Money::fromPaise(100000));
        for (const char *amount : {"100", " 50.5 ", "abc", ""})
            invoice.pushAdditionalCost(AdditionalCost{.name = "Freight", .amount = amount});
        QCOMPARE(invoice.displayTotal(), 1150.5);
    }

    void removeAdditionalCostOutsideChangesNothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("notifications");
        QTest::newRow("negative") << -1 << 2 << 0;
        // With two costs, index 2 is the first one out of range and index 1 the last valid one. A
        // refused index must not notify either.
        QTest::newRow("past the end") << 2 << 2 << 0;
        QTest::newRow("last") << 1 << 1 << 1;
    }
    void removeAdditionalCostOutsideChangesNothing()
    {
        QFETCH(int, index);
        QFETCH(int, left);
        QFETCH(int, notifications);
        PurchaseInvoiceProvider invoice;
        invoice.pushAdditionalCost(AdditionalCost{.name = "A", .amount = "1"});
        invoice.pushAdditionalCost(AdditionalCost{.name = "B", .amount = "2"});
        // The spy is attached after the two costs are pushed, so only notifications from the
        // removal are counted.
        QSignalSpy changed(&invoice, &ChangeNotifier::changed);
        invoice.removeAdditionalCost(index);
        QCOMPARE(invoice.additionalCosts().size(), left);
        QCOMPARE(changed.size(), notifications);
    }

    void serverErrorsClearAfterTenSeconds()
    {
        PurchaseInvoiceProvider invoice;
        QSignalSpy changed(&invoice, &ChangeNotifier::changed);
        invoice.showServerErrors({"Batch B1 exists", "Row 2 refused"});
        QCOMPARE(invoice.getErrors(), (QStringList{"Batch B1 exists", "Row 2 refused"}));
        QVERIFY(invoice.serverErrorsPending());
        // Stops 1.5 seconds before the errors are due to go and checks they are still shown. The 3
        // seconds allowed afterwards therefore end about 1.5 seconds past the due time.
        QTest::qWait(PurchaseInvoiceProvider::kServerErrorsMs - 1500);
        QVERIFY(invoice.hasErrors());
        QTRY_VERIFY_WITH_TIMEOUT(!invoice.hasErrors(), 3000);
        // One notification for showing the errors and one for clearing them.
        QCOMPARE(changed.size(), 2);
    }

    void disposeStopsClearingAndNotifying()
    {
        Screen screen = openScreen();
        PurchaseInvoiceProvider *invoice = screen.bundle->invoice();
        // Fills the static copy of the invoice so that its clearing by dispose() can be seen
        // further down.
        PurchaseInvoiceData::invoiceNo() = "INV-1";
        PurchaseInvoiceData::itemsList().append(PurchaseInvoiceRowData());
        invoice->showServerErrors({"refused"});
        invoice->dispose();
        QVERIFY(!invoice->serverErrorsPending());
        QVERIFY(invoice->isDisposed());
        QSignalSpy changed(invoice, &ChangeNotifier::changed);
        // After dispose() safeNotify() is silent, whereas notifyListeners() still emits. Code that
        // may finish after the screen has closed has to use the former.
        invoice->safeNotify();
        QCOMPARE(changed.size(), 0);
        invoice->notifyListeners();
        QCOMPARE(changed.size(), 1);
        QVERIFY(PurchaseInvoiceData::invoiceNo().isEmpty());
        QCOMPARE(PurchaseInvoiceData::itemsList().size(), 1);
        // Initializing a disposed provider returns without a request. As the list covers the whole
        // test, it also shows that opening the screen sends nothing by itself.
        QCoro::waitFor(invoice->initialize(screen.child));
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(!invoice->isInitialized());
    }

    void initializeLoadsSuppliersDraftsAndToday()
    {
        Screen screen = openScreen();
        PurchaseInvoiceProvider *invoice = screen.bundle->invoice();
        QCoro::waitFor(invoice->initialize(screen.child));
        QVERIFY(invoice->isInitialized());
        QVERIFY(!invoice->isInitializing());
        QCOMPARE(paths(), (QStringList{"/get_suppliers/", "/getPurchaseDrafts/", "/getAllPurchaseDateWise/"}));
        QCOMPARE(invoice->availableSuppliersList().size(), 2);
        QCOMPARE(invoice->availableSuppliersList().at(1).entityName, QStringLiteral("Zen Pharma"));
        QCOMPARE(invoice->savedDrafts().size(), 1);
        QCOMPARE(invoice->purchaseHistoryDateController(), QStringLiteral("05-Mar-25"));
        // The same day has two forms: 05-Mar-25 in the date field and 2025-03-05 in the request.
        // last() is the history request because that one is sent third.
        QCOMPARE(formValue(m_server->requests().last(), "date"), QStringLiteral("2025-03-05"));
        QCOMPARE(formValue(m_server->requests().last(), "dateType"), QStringLiteral("Invoice Date"));
        QCOMPARE(invoice->purchaseHistoryData().size(), 2);

        // A date the user chose survives a refresh; the first load is not repeated.
        invoice->purchaseHistoryDateController() = "01-Feb-25";
        // Emptied so that the next check sees only what the second initialize() sends, which must
        // be nothing.
        m_server->clearRequests();
        QCoro::waitFor(invoice->initialize(screen.child));
        QVERIFY(m_server->requests().isEmpty());
        // Unlike a second initialize(), a refresh does load again, and it sends the chosen 1
        // February instead of today's date.
        QCoro::waitFor(invoice->clearAllDataAndRefresh(screen.child));
        QCOMPARE(formValue(m_server->requests().last(), "date"), QStringLiteral("2025-02-01"));
        QCOMPARE(invoice->purchaseHistoryDateController(), QStringLiteral("01-Feb-25"));
    }

    // Three ways to get no list: an error status with a map, valid JSON of the wrong type, and a
    // body that is not JSON at all.
    void supplierReplyNotAListKeepsTheOldList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("error map") << 500 << QByteArray(R"({"message":"down"})");
        QTest::newRow("number") << 200 << QByteArray("7");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    }
    void supplierReplyNotAListKeepsTheOldList()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Screen screen = openScreen();
        PurchaseInvoiceProvider *invoice = screen.bundle->invoice();
        // Loads a good list first, so that there is something the bad reply could wrongly replace.
        QCoro::waitFor(invoice->loadAvailableSuppliers(screen.child));
        QCOMPARE(invoice->availableSuppliersList().size(), 2);

        m_server->setReply("/get_suppliers/", {status, body});
        m_server->clearRequests();
        QCoro::waitFor(invoice->clearAllDataAndRefresh(screen.child));
        QCOMPARE(invoice->availableSuppliersList().size(), 2);
        QCOMPARE(invoice->availableSuppliersList().at(0).supplierID, QStringLiteral("S1"));
        // The drafts and the history still load.
        QCOMPARE(paths(), (QStringList{"/get_suppliers/", "/getPurchaseDrafts/", "/getAllPurchaseDateWise/"}));
        QCOMPARE(invoice->savedDrafts().size(), 1);
        QVERIFY(invoice->isInitialized());
        if (status == 500)
            QVERIFY(logContains("PURCHASE   |  (_loadAvailableSuppliers) error loading suppliers: "));
    }

    void draftGivenToTheScreenComesFromTheOnlineService()
    {
        // Plays the local server, while m_server stays behind the base URL as the online service.
        // With both running, the request counts show which address each call used.
        ScriptedServer own;
        own.setReply("/get_suppliers/", {200, kTwoSuppliers});
        own.setReply("/getPurchaseDrafts/", {200, R"({"drafts":[]})"});
        own.setReply("/getAllPurchaseDateWise/", {200, "[]"});
        ApiConstants::setLocalUrl(own.baseUrl());
        m_server->setReply("/getPurchaseDraftById/",
                           {200, R"({"draftID":"AI-9","draftType":"aiUpload","invoiceNo":"77","line_items":[]})"});
        Screen screen = openScreen(QStringLiteral("AI-9"));
        PurchaseInvoiceProvider *invoice = screen.bundle->invoice();
        QCoro::waitFor(invoice->initialize(screen.child, screen.bundle->draftID()));
        QCOMPARE(own.countFor("/getPurchaseDraftById/"), 0);
        QCOMPARE(m_server->countFor("/getPurchaseDraftById/"), 1);
        // The suppliers, drafts and history went to the local server; only the draft lookup went
        // online.
        QCOMPARE(own.requests().size(), 3);
        // Polls because the draft may be applied to the invoice after initialize() has returned.
        QTRY_COMPARE(invoice->draftID(), QStringLiteral("AI-9"));
        QVERIFY(!invoice->isSearchLoading());
    }

    void providersOfAScreenAndOfTheApplication()
    {
        Screen screen = openScreen();
        // Two levels below the page, so the lookup has to climb through the parents to reach the
        // bundle.
        auto *deep = new QWidget(screen.child);
        QCOMPARE(PurchaseInvoiceProviders::main(deep), screen.bundle->invoice());
        QCOMPARE(PurchaseInvoiceProviders::item(deep), screen.bundle->item());
        QCOMPARE(PurchaseInvoiceProviders::supplier(deep), screen.bundle->supplier());
        QCOMPARE(PurchaseInvoiceProviders::form(deep), screen.bundle->form());
        QCOMPARE(PurchaseInvoiceProviders::history(deep), screen.bundle->history());
        QCOMPARE(screen.bundle->item()->invoiceProvider(), screen.bundle->invoice());

        QWidget *outside = m_fixture->pushPage(QStringLiteral("home"));
        // Outside an invoice screen the main and supplier lookups fall back to the shared
        // application objects. The form and Excel format lookups return null there, so their
        // callers must check for it.
        QCOMPARE(PurchaseInvoiceProviders::main(outside), SharedStates::get<PurchaseInvoiceProvider>());
        QCOMPARE(PurchaseInvoiceProviders::supplier(outside), SharedStates::get<PurchaseSupplierProvider>());
        QVERIFY(PurchaseInvoiceProviders::main(outside) != screen.bundle->invoice());
        QVERIFY(!PurchaseInvoiceProviders::form(outside));
        QVERIFY(!PurchaseInvoiceProviders::excelFormat(outside));
    }

    void historyFallbacksWithoutAHistoryState()
    {
        PurchaseInvoiceProvider invoice;
        QCOMPARE(invoice.totalPageItems(), 6);
        QCOMPARE(invoice.purchaseHistoryFilterMode(), QStringLiteral("Invoice Date"));
        // Without a history state the accessor still returns something writable, but the text is
        // not kept: the next read is empty again. The Excel format map below behaves the same way.
        invoice.purchaseHistoryDateController() = "01-Feb-25";
        QVERIFY(invoice.purchaseHistoryDateController().isEmpty());
        invoice.excelLocalFormat().insert("batch", "B");
        QVERIFY(invoice.excelLocalFormat().isEmpty());
    }
};

// With the widgets module in use, this main() creates a QApplication, which the QWidget pages
// above require.
QTEST_MAIN(TestPurchaseInvoiceState)
#include "test_purchase_invoice_state.moc"

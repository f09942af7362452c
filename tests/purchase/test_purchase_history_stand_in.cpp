// The side panel against the stand-in: purchases stored through the invoice's own document
// are listed by their invoice date and by the day they were stored, opened into the invoice
// for an update (or read-only without "purchase_edit"), and deleted for good.
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "purchase/controllers/purchase_history_provider.h"
#include "purchase/controllers/purchase_invoice_main_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/views/purchase_invoice_side_panel.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/open_dialog.h"
#include "support/purchase_stand_in.h"
#include "support/role_controls.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dialogs/warning_dialog.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLocale>
#include <QtTest>
#include <memory>

// Each test starts its own backend, stores purchases over HTTP and then works through the panel,
// so what the rows show has made the full round through the server. The backend is a local
// declared ahead of the panel and is therefore destroyed after it.
class TestPurchaseHistoryStandIn : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

    // Stores an invoice of SUP-0008 dated 01-Dec-26 with one line and an extra cost.
    static QString store(QWidget *page, const QString &invoiceNo, const QString &batch)
    {
        // A separate invoice is filled and thrown away, so storing leaves the one under test
        // untouched.
        PurchaseInvoiceProvider invoice;
        PurchaseInvoiceRowData row = typedPurchaseRow("SKU-000040", "100", "4", "1", "200");
        row.batch = batch;
        row.expiry = QStringLiteral("25/06/28");
        row.pack = QStringLiteral("10 Tablets");
        row.gst = QStringLiteral("5");
        typePurchaseInvoice(invoice, "SUP-0008", "29AAAAA0000A1Z5", invoiceNo, "01-Dec-26", row);
        // The amounts are worked out before the document is arranged, since the next line reads
        // the result out of the same invoice.
        PurchaseInvoiceMainController(&invoice).completeCalculationFunction();
        QJsonObject data = PurchaseInvoiceMainController(&invoice).arrangeDataToSubmit().purchaseData.toObject();
        // The cost is put into the finished document, after the calculation, so the net value does
        // not contain it. The row's amount must therefore be the net value plus 50. The amount is
        // given as text, which the sum has to read as a number.
        data.insert("additionalCosts", QJsonArray{QJsonObject{{"name", "Freight"}, {"amount", "50"}, {"distributeBy", "quantity"}}});
        const HttpResponse stored = QCoro::waitFor(CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("upsert_purchase/"), RequestBody(QJsonDocument(data).toJson()), page));
        // A refused or unreadable reply yields an empty string here, so callers check for the
        // "PUR-" start before going on.
        return QJsonDocument::fromJson(stored.body).object().value("purchaseID").toString();
    }

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void storedPurchasesAreListedOpenedAndDeleted()
    {
        BackendProcess backend;
        QVERIFY2(startSignedIn(backend), backend.output().constData());
        allowOnlyRoles({"purchase", "purchase_edit"});
        QWidget *screen = m_fixture->pushPage();
        m_fixture->window()->show();
        const QString first = store(screen, "HIST-1", "HB-1");
        const QString second = store(screen, "HIST-2", "HB-2");
        // Stops at once if storing failed, instead of letting the later checks fail on an empty
        // list.
        QVERIFY(first.startsWith("PUR-") && second.startsWith("PUR-"));

        auto *bundle = new PurchaseInvoiceMultiProvider(screen);
        bundle->wire();
        PurchaseInvoiceProvider *invoice = bundle->invoice();
        invoice->purchaseHistoryDateController() = QStringLiteral("01-Dec-26");
        // As a local the panel is destroyed when the test ends, before cleanup() takes down the
        // fixture its page belongs to.
        PurchaseInvoiceSidePanel panel(800, 1280, invoice, screen);
        panel.show();
        QCoro::waitFor(invoice->loadPurchaseHistoryWithContext("01-Dec-26", screen));
        QCOMPARE(panel.rows().size(), 2);
        const QJsonObject record = invoice->purchaseHistoryData().first();
        QCOMPARE(record.value("purchaseID").toString(), first);
        QVERIFY(record.value("itemizedItems").toArray().first().toObject().contains("inventoryID"));
        QCOMPARE(record.value("createdBy").toString().isEmpty(), false);
        // The net value is taken from the server's record and not written out here, so the check
        // is about adding the freight of 50 and not about the tax calculation.
        const double net = record.value("invoiceNetValue").toDouble();
        QVERIFY(net > 0);
        QCOMPARE(panel.rows().first()->amountLabel()->text(), QLocale::c().toString(net + 50, 'f', 2));
        // Both purchases were stored moments ago, so their upload day is the current day although
        // the invoices are dated 1 December.
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        QCOMPARE(panel.rows().first()->dateLabel()->text(), "Upload Date: " + today);

        // By the day they were stored: today, not the invoice's day.
        invoice->setPurchaseHistoryFilterMode("Upload Date");
        QCoro::waitFor(invoice->loadPurchaseHistoryWithContext("01-Dec-26", screen));
        QCOMPARE(invoice->purchaseHistoryData().size(), 0);
        // The C locale gives English month names whatever the machine's language, which the
        // "05-Mar-26" style of date text relies on.
        invoice->purchaseHistoryDateController() = QLocale::c().toString(QDate::currentDate(), "dd-MMM-yy");
        QCoro::waitFor(invoice->loadPurchaseHistoryWithContext(invoice->purchaseHistoryDateController(), screen));
        QCOMPARE(invoice->purchaseHistoryData().size(), 2);
        QCOMPARE(panel.rows().first()->dateLabel()->text(), QStringLiteral("Invoice Date: 2026-12-01"));

        // Enter opens the first one for an update.
        panel.rows().first()->setFocus();
        QTRY_VERIFY(panel.rows().first()->hasFocus());
        QTest::keyClick(panel.rows().first(), Qt::Key_Return);
        // Opening runs on after the key press, so the test waits until view mode is on and the
        // loading from the side panel has ended. The fields read below are filled by then.
        QTRY_VERIFY(invoice->isViewMode() && !invoice->isLoadingFromSidePanel());
        QVERIFY(invoice->isPurchaseEdit());
        QCOMPARE(invoice->purchaseID(), first);
        QCOMPARE(invoice->invoiceNoController(), QStringLiteral("HIST-1"));
        QCOMPARE(invoice->itemsList().first().batch, QStringLiteral("HB-1"));
        QVERIFY(!invoice->itemsList().first().inventoryID.isEmpty());
        QCOMPARE(invoice->additionalCosts().size(), 1);
        // The mark sits in the list's own record under "isClicked", beside the fields the server
        // sent.
        QVERIFY(invoice->purchaseHistoryData().first().value("isClicked").toBool());

        // The second one is deleted by keys; the open invoice stays as it is.
        panel.rows().at(1)->setFocus();
        QTRY_VERIFY(panel.rows().at(1)->hasFocus());
        QTest::keyClick(panel.rows().at(1), Qt::Key_Delete);
        WarningDialog *dialog = nullptr;
        // The lookup is repeated until the dialog is open, and the pointer is kept for the click
        // below.
        QTRY_VERIFY((dialog = openDialog<WarningDialog>(m_fixture->window())));
        dialog->proceedButton()->click();
        // The filter is still the upload day with today's date, so the reload after the delete
        // finds the one purchase that is left.
        QTRY_COMPARE(invoice->purchaseHistoryData().size(), 1);
        QTRY_VERIFY(!invoice->ispurchaseHistoryDataLoading());
        QCOMPARE(invoice->purchaseHistoryData().first().value("purchaseID").toString(), first);
        // A delete must compare the deleted ID with the open one: the second purchase went, so the
        // first stays in the form.
        QCOMPARE(invoice->purchaseID(), first);
        QCOMPARE(invoice->invoiceNoController(), QStringLiteral("HIST-1"));
        // Gone for good: a fresh load of its invoice day lists only the first.
        invoice->setPurchaseHistoryFilterMode("Invoice Date");
        // The day is passed in the server's form here, which the load accepts as well as
        // "01-Dec-26".
        QCoro::waitFor(invoice->loadPurchaseHistoryWithContext("2026-12-01", screen));
        QCOMPARE(invoice->purchaseHistoryData().size(), 1);

        // The open one deleted: it leaves the screen, so it cannot be updated any more.
        QTRY_COMPARE(panel.rows().size(), 1);
        // Closing the dialog can leave the window inactive, and a widget reports focus only in the
        // active window.
        m_fixture->window()->activateWindow();
        QTRY_VERIFY(m_fixture->window()->isActiveWindow());
        // Row and focus are taken afresh on each try, because the rows may be redrawn between two
        // tries and a single setFocus() could go to one that is replaced.
        QTRY_VERIFY([&] {
            panel.rows().first()->setFocus();
            return panel.rows().first()->hasFocus();
        }());
        QTest::keyClick(panel.rows().first(), Qt::Key_Delete);
        dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<WarningDialog>(m_fixture->window())));
        dialog->proceedButton()->click();
        QTRY_COMPARE(invoice->purchaseHistoryData().size(), 0);
        // This time the open purchase is the deleted one, so its ID has to go from the form; with
        // the ID left in place, a later save would be an update of a purchase that no longer
        // exists.
        QTRY_VERIFY(invoice->purchaseID().isEmpty());
        QVERIFY(invoice->invoiceNoController().isEmpty());
        QVERIFY(!invoice->isPurchaseEdit() && !invoice->isViewMode());
        QVERIFY(invoice->itemsList().size() <= 1 && invoice->itemsList().first().skuID.isEmpty());
    }

    void withoutPurchaseEditAPurchaseOpensReadOnly()
    {
        BackendProcess backend;
        QVERIFY2(startSignedIn(backend), backend.output().constData());
        allowOnlyRoles({"purchase"});
        QWidget *screen = m_fixture->pushPage();
        // store() posts straight through the HTTP client, so the narrowed roles do not keep the
        // test from creating its purchase.
        QVERIFY(store(screen, "HIST-3", "HB-3").startsWith("PUR-"));
        auto *bundle = new PurchaseInvoiceMultiProvider(screen);
        bundle->wire();
        PurchaseInvoiceProvider *invoice = bundle->invoice();
        PurchaseInvoiceSidePanel panel(800, 1280, invoice, screen);
        QCoro::waitFor(invoice->loadPurchaseHistoryWithContext("01-Dec-26", screen));
        QCOMPARE(panel.rows().size(), 1);
        QVERIFY(!panel.rows().first()->deleteButton());
        // Opens the row by a direct call and waits for it to finish, so this test needs neither a
        // shown panel nor focus.
        QCoro::waitFor(panel._onSelectedPurchase(0));
        QVERIFY(invoice->isViewMode());
        // View mode without edit is the read-only state; with the edit right the other test sees
        // both flags set.
        QVERIFY(!invoice->isPurchaseEdit());
        QCOMPARE(invoice->invoiceNoController(), QStringLiteral("HIST-3"));
    }
};

QTEST_MAIN(TestPurchaseHistoryStandIn)
#include "test_purchase_history_stand_in.moc"

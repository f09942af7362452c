// Storing a purchase invoice against a scripted server: the replies a
// submission, an edit and a deletion can get, what stays of the invoice after
// each, the negative-stock review, and the refused lines that must survive the
// refresh after a stored purchase.
#include "core/logging/logger.h"
#include "core/models/negativeinventory_provider.h"
#include "core/network/api_constants.h"
#include "core/session/store_details.h"
#include "core/views/flash_bar.h"
#include "purchase/controllers/purchase_dialog_runner.h"
#include "purchase/controllers/purchase_history_provider.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_submission_controller.h"
#include "support/rest_targets.h"
#include "support/scripted_rest.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// The paths keep both slashes because they are compared with the recorded request path as a whole.
const QString kUpsert = QStringLiteral("/upsert_purchase/");
const QString kDraftClose = QStringLiteral("/updatePurchaseDraftStatus/");
const QString kNegative = QStringLiteral("/getCurrentNegativeInventory/");
const QString kEdit = QStringLiteral("/editPurchase/");
const QString kDelete = QStringLiteral("/deleteCompletePurchase/");
const QString kHistory = QStringLiteral("/getAllPurchaseDateWise/");

// Fills what the tests need for an item line. The discount, the free quantity and the inventory ID
// are left unset, and some tests rely on that. Each line has batch B1, so lines of one SKU differ
// only in their quantity.
PurchaseInvoiceRowData line(const QString &sku, const QString &qty)
{
    PurchaseInvoiceRowData row;
    row.skuID = sku;
    row.itemSearchText = QStringLiteral("Item ") + sku;
    row.pRate = QStringLiteral("100");
    row.quantity = qty;
    row.gst = QStringLiteral("5");
    row.mrp = QStringLiteral("150");
    row.pack = QStringLiteral("1x10");
    row.batch = QStringLiteral("B1");
    row.skuHsn = QStringLiteral("3004");
    return row;
}

QString flashText(QWidget *page)
{
    // A page without a flash bar reads as empty text, so a message that was not shown fails the
    // comparison instead of dereferencing null.
    FlashBar *bar = FlashBar::current(page->window());
    return bar ? bar->text() : QString();
}

bool logged(const QString &text)
{
    for (const QString &entry : Logger::bufferedLines())
        if (entry.contains(text))
            return true;
    return false;
}

} // namespace

// m_invoice is the state that the controller works on, m_rest supplies the server and the page,
// and the dialogs are replaced through PurchaseDialogRunner so that no test waits for a user.
// Tests first fill the invoice or script the replies, then block on the controller's task and
// compare the invoice, the requests, the flash bar and the log.
class TestPurchaseSubmission : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    std::unique_ptr<PurchaseInvoiceProvider> m_invoice;

    // The reference is good until cleanup releases m_rest.
    ScriptedServer &server() { return *m_rest->server; }

    // Two rows of K1 and one of K2 from supplier S1, from an uploaded invoice's draft.
    void typedInvoice()
    {
        SupplierSearchModel supplier;
        supplier.supplierID = QStringLiteral("S1");
        supplier.gstin = QStringLiteral("29AB");
        m_invoice->setSelectedSupplier(supplier);
        m_invoice->invoiceNoController() = QStringLiteral("INV-7");
        m_invoice->invoiceDateController() = QStringLiteral("05-Mar-26");
        m_invoice->setDraftID(QStringLiteral("PD-3"));
        m_invoice->setDraftType(QStringLiteral("aiUpload"));
        // The blank last row is the one left open for typing. The list holds 4 rows, but a
        // submission must send 3.
        m_invoice->itemsList() = {line("K1", "10"), line("K1", "2"), line("K2", "4"), PurchaseInvoiceRowData()};
        m_invoice->pushAdditionalCost({QStringLiteral("Freight"), QStringLiteral("50"), AdditionalCost::ByQuantity});
    }

    // Gives the first upsert body, or an empty object if none was sent; values read from that are
    // then undefined, so checks for real content fail without a crash.
    QJsonObject sentPurchase() const
    {
        for (const RecordedRequest &request : m_rest->server->requests())
            if (request.path == kUpsert)
                return QJsonDocument::fromJson(request.body).object();
        return {};
    }

    static void confirmWith(bool answer)
    {
        // The current runner is copied and only its confirm hook replaced, so the other dialog
        // hooks keep what was set before.
        PurchaseDialogRunner runner = PurchaseDialogRunner::get();
        runner.confirm = [answer](QWidget *, QString, QString) -> QCoro::Task<bool> { co_return answer; };
        PurchaseDialogRunner::set(runner);
    }

private Q_SLOTS:
    void init()
    {
        m_rest = std::make_unique<ScriptedRest>();
        m_invoice = std::make_unique<PurchaseInvoiceProvider>();
        // The default runner is put back first and the confirming answer added after it; in the
        // other order the reset would discard the answer.
        PurchaseDialogRunner::set({});
        confirmWith(true);
        // Storing an invoice with a draft also closes that draft, so this reply is ready before a
        // test scripts its own.
        server().setReply(kDraftClose, {200, R"({"status":"closed"})"});
    }
    void cleanup()
    {
        // The runner is shared by the whole process, and the hook of the negative stock test
        // refers to that test's local variables. Resetting it here keeps it from being called once
        // they are gone.
        PurchaseDialogRunner::set({});
        m_invoice.reset();
        m_rest.reset();
    }

    // The column "stored" is both the expected return value and the switch between a cleared and
    // an untouched invoice. In the unreachable row the status and body are not used.
    void upsertReplies_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("errors");

        QTest::newRow("stored") << true << 200 << QByteArray(R"({"not_inserted_combinations":[]})") << true
                                << QStringList();
        // The server took it: booking it again would store it twice.
        QTest::newRow("stored, body not JSON") << true << 200 << QByteArray("<html>stored</html>") << true
                                               << QStringList();
        // The server may send its errors as a list or as a single text; both must end up as a list
        // in validationErrors.
        QTest::newRow("refused with a list") << true << 400
                                             << QByteArray(R"({"errors":["Batch B1 expired","GST missing"]})")
                                             << false << QStringList{"Batch B1 expired", "GST missing"};
        QTest::newRow("refused with a text") << true << 400 << QByteArray(R"({"errors":"Duplicate invoice"})")
                                             << false << QStringList{"Duplicate invoice"};
        // With no readable errors in the body, the message is built from the status, here 500.
        QTest::newRow("refused, body not JSON")
            << true << 500 << QByteArray("Internal Server Error") << false
            << QStringList{"The server did not store the purchase (status 500)."};
        QTest::newRow("unreachable") << false << 0 << QByteArray() << false
                                     << QStringList{PurchaseSubmissionController::kNoReplyMessage};
    }
    void upsertReplies()
    {
        QFETCH(bool, reachable);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, stored);
        QFETCH(QStringList, errors);
        typedInvoice();
        if (reachable)
            server().setReply(kUpsert, {status, body});
        else
            ApiConstants::setBaseUrl(unreachableBaseUrl());
        QWidget *page = m_rest->page();

        // No refresh callback is passed, and the invoice must be cleared after a stored purchase
        // all the same.
        const bool result = waitForTask(PurchaseSubmissionController::submitAndRefresh(m_invoice.get(), page));

        QCOMPARE(result, stored);
        QCOMPARE(m_invoice->validationErrors(), errors);
        // The loading flag has to be lowered on success, on refusal and without a connection, or
        // the screen would stay in its loading state.
        QVERIFY(!m_invoice->isSubmitLoading());
        if (stored) {
            QCOMPARE(server().countFor(kDraftClose), 1);
            // The draft is closed as the last request, after the upsert. Closing it earlier would
            // lose the draft of a purchase that is then refused.
            QCOMPARE(QJsonDocument::fromJson(server().requests().last().body).object().value("draftID").toString(),
                     QStringLiteral("PD-3"));
            // A cleared invoice is not an empty list: one blank row stays for typing.
            QCOMPARE(m_invoice->itemsList().size(), 1);
            QVERIFY(m_invoice->itemsList().first().skuID.isEmpty());
            QVERIFY(m_invoice->draftID().isEmpty());
            QVERIFY(m_invoice->additionalCosts().isEmpty());
            QCOMPARE(flashText(page), PurchaseSubmissionController::kStoredMessage);
            // The body is logged as it arrived, even when it is not JSON.
            QVERIFY(logged(QStringLiteral("upsert purchase reply: ") + QString::fromUtf8(body)));
        } else {
            QCOMPARE(server().countFor(kDraftClose), 0);
            // Nothing else changes: the rows, supplier, header and costs stay for correction.
            QCOMPARE(m_invoice->itemsList().size(), 4);
            // The second row still being the K1 line with quantity 2 shows that the two K1 lines
            // were neither merged nor reordered.
            QCOMPARE(m_invoice->itemsList().at(1).quantity, QStringLiteral("2"));
            QCOMPARE(m_invoice->selectedSupplier().supplierID, QStringLiteral("S1"));
            QCOMPARE(m_invoice->invoiceNoController(), QStringLiteral("INV-7"));
            QCOMPARE(m_invoice->draftID(), QStringLiteral("PD-3"));
            QCOMPARE(m_invoice->additionalCosts().size(), 1);
            QVERIFY(m_invoice->hasErrors());
        }
        if (reachable) {
            const QJsonObject sent = sentPurchase();
            // Two K1 lines and one K2 line go out; the blank fourth row is left behind.
            QCOMPARE(sent.value("purchaseInventory").toArray().size(), 3);
            QCOMPARE(sent.value("is_ai_upload").toBool(), true);
            QCOMPARE(sent.value("additionalCosts").toArray().first().toObject().value("name").toString(),
                     QStringLiteral("Freight"));
            // Without a review of negative stock the key is absent altogether, whereas a review
            // with nothing typed sends an empty array.
            QVERIFY(!sent.contains("negativeInventoryToAdjust"));
        }
    }

    void cancelledConfirmationSendsNothing()
    {
        typedInvoice();
        confirmWith(false);
        QVERIFY(!waitForTask(PurchaseSubmissionController::submitAndRefresh(m_invoice.get(), m_rest->page())));
        QCOMPARE(server().countFor(kUpsert), 0);
        // Even the lookup of negative stock must wait for the confirmation.
        QCOMPARE(server().countFor(kNegative), 0);
        QCOMPARE(m_invoice->itemsList().size(), 4);
        // The confirmation comes before the document: an empty discount stays empty.
        QVERIFY(m_invoice->itemsList().first().disc1.isEmpty());
    }

    void auxPurchaseCarriesTheAuxHeader()
    {
        typedInvoice();
        m_invoice->setIsAux(true);
        server().setReply(kUpsert, {200, R"({"not_inserted_combinations":[]})"});
        QVERIFY(waitForTask(PurchaseSubmissionController::submitAndRefresh(m_invoice.get(), m_rest->page())));
        // This loop would pass silently if no upsert had been sent. The check after it covers
        // that, since an empty object has no "aux" set to true.
        for (const RecordedRequest &request : server().requests())
            if (request.path == kUpsert)
                QCOMPARE(request.header("test"), QByteArray("aux"));
        QCOMPARE(sentPurchase().value("aux").toBool(), true);
    }

    // The refresh after a stored purchase runs first; the refused lines are
    // loaded into the fresh invoice after it, so a slow refresh cannot wipe them.
    void refusedLinesStayAfterTheRefresh()
    {
        typedInvoice();
        // Status 200 with an entry in not_inserted_combinations means that the purchase was stored
        // except for this line. Its quantities are texts, as in the invoice rows.
        server().setReply(kUpsert, {200, R"({"not_inserted_combinations":[
            {"skuID":"K2","skuName":"Item K2","batchNo":"B9","purchasedQuantity":"4","freeQuantity":"1",
             "MRP":"150","purchasedPrice":"100","gst":"5","regBD":"2","regLD":"2","preBD":"0","preLD":"0"}]})"});
        QStringList order;
        PurchaseInvoiceProvider *invoice = m_invoice.get();
        // The callback suspends for 30 ms and clears the invoice a second time when it resumes. If
        // the controller loaded the refused line without awaiting the callback to its end, that
        // second clearing would wipe it.
        auto refresh = [invoice, &order](QWidget *) -> QCoro::Task<void> {
            order << QStringLiteral("refresh started");
            invoice->clearAllData();
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(30);
            co_await timer;
            // A reload that empties the invoice once more as its data arrives.
            invoice->clearAllData();
            order << QStringLiteral("refresh done, rows %1").arg(invoice->itemsList().size());
        };
        QVERIFY(waitForTask(PurchaseSubmissionController::submitAndRefresh(m_invoice.get(), m_rest->page(), refresh)));

        // One row at the end of the refresh is the blank one, so the refused line had not been
        // loaded yet.
        QCOMPARE(order, (QStringList{"refresh started", "refresh done, rows 1"}));
        const QList<PurchaseInvoiceRowData> &rows = m_invoice->itemsList();
        // The refused K2 line plus the blank row make 2.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.first().skuID, QStringLiteral("K2"));
        QCOMPARE(rows.first().batch, QStringLiteral("B9"));
        QCOMPARE(rows.first().quantity, QStringLiteral("4"));
        QCOMPARE(rows.first().free, QStringLiteral("1"));
        // The flag marks the line as one the server has already refused once.
        QVERIFY(rows.first().forcedInsertion);
        QVERIFY(rows.last().skuID.isEmpty());
        // Just the line comes back; the supplier and the invoice number stay cleared by the
        // refresh.
        QVERIFY(m_invoice->selectedSupplier().supplierID.isEmpty());
        QVERIFY(m_invoice->invoiceNoController().isEmpty());
    }

    void negativeStockReview_data()
    {
        QTest::addColumn<QString>("firstPacks");
        QTest::addColumn<QString>("secondLoose");
        QTest::addColumn<bool>("closedWithoutAction");
        // The number of adjustments expected in the request. The -1 of the last row is not
        // compared, because that case returns before reaching the request.
        QTest::addColumn<int>("entries");

        QTest::newRow("one row adjusted") << "1" << "" << false << 1;
        QTest::newRow("both adjusted") << "1" << "3" << false << 2;
        QTest::newRow("nothing typed: an empty list is sent") << "" << "" << false << 0;
        QTest::newRow("closed without update") << "1" << "" << true << -1;
    }
    void negativeStockReview()
    {
        QFETCH(QString, firstPacks);
        QFETCH(QString, secondLoose);
        QFETCH(bool, closedWithoutAction);
        QFETCH(int, entries);
        typedInvoice();
        server().setReply(kNegative, {200, R"({"inventory_details":[
            {"skuID":"K1","salesID":"SL-9","userID":"U1","medicineName":"Item K1","quantityToAdjust":2,
             "tabletsToAdjust":5}]})"});
        server().setReply(kUpsert, {200, R"({"not_inserted_combinations":[]})"});
        int reviewRows = -1;
        bool loadingDuringReview = false;
        PurchaseInvoiceProvider *invoice = m_invoice.get();
        PurchaseDialogRunner runner = PurchaseDialogRunner::get();
        // Stands in for the review dialog. Capturing the locals by reference works because
        // waitForTask below blocks until the submission is finished, so they outlive the call.
        runner.negativeStock = [&, invoice](QWidget *context, double,
                                            PurchaseDialogRunner::UpdateAction onUpdate)
            -> QCoro::Task<std::optional<bool>> {
            // The rows to adjust lie in the session's provider and must be filled before the
            // dialog opens; the hook reads and edits them there.
            QList<DummyBatchInventory> &review = NegativeinventoryProvider::session().dummyBatchInventory;
            reviewRows = int(review.size());
            // The flag has to be read here, while the review is open, since it is lowered again by
            // the time the task returns.
            loadingDuringReview = invoice->isSubmitLoading();
            // An empty result means that the user closed the dialog without updating, which must
            // leave the purchase unsent.
            if (closedWithoutAction)
                co_return std::nullopt;
            // Packs go into the first row and loose units into the second, so the case with both
            // typed shows that either field is enough to make an entry.
            review[0].bulkAdjustController = firstPacks;
            review[1].looseAdjustController = secondLoose;
            // Awaiting the action and returning its result plays the part of pressing the update
            // button.
            co_return co_await onUpdate(context);
        };
        PurchaseDialogRunner::set(runner);

        const bool stored =
            waitForTask(PurchaseSubmissionController::submitAndRefresh(m_invoice.get(), m_rest->page()));

        // Two rows of the one SKU with negative stock: two adjustment rows; K2 has none.
        QCOMPARE(reviewRows, 2);
        QVERIFY(loadingDuringReview);
        QVERIFY(!m_invoice->isSubmitLoading());
        QCOMPARE(stored, !closedWithoutAction);
        if (closedWithoutAction) {
            QCOMPARE(server().countFor(kUpsert), 0);
            QCOMPARE(m_invoice->itemsList().size(), 4);
            return;
        }
        const QJsonValue sent = sentPurchase().value("negativeInventoryToAdjust");
        // An array is required even with no entries; a missing key would also read as size 0.
        QVERIFY(sent.isArray());
        QCOMPARE(sent.toArray().size(), entries);
        if (entries > 0) {
            const QJsonObject first = sent.toArray().first().toObject();
            // The amounts are what was typed, 1 pack and an empty loose field read as 0, and not
            // the 2 and 5 that the server proposed. The sale and user IDs come from the server's
            // reply, the batch and pack from the invoice line.
            QCOMPARE(first, (QJsonObject{{"skuID", "K1"},
                                         {"salesID", "SL-9"},
                                         {"userID", "U1"},
                                         {"batchNo", "B1"},
                                         {"pack", "1x10"},
                                         {"quantityAdjusting", 1},
                                         {"tabletsAdjusting", 0}}));
        }
        QVERIFY(sentPurchase().contains("additionalCosts"));
    }

    void edit_data()
    {
        QTest::addColumn<bool>("mayEdit");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The text of the PurchaseEditError that is expected, or empty when the edit should
        // succeed.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("errors");

        QTest::newRow("updated") << true << true << 200 << QByteArray(R"({"status":"ok"})") << QString()
                                 << QStringList();
        // On this path the expected entry from the list ends in a space, while the single text of
        // the next row does not. The comparison is exact, so the space matters.
        QTest::newRow("refused with errors and message")
            << true << true << 400 << QByteArray(R"({"errors":["Batch B1 sold"],"message":"Cannot edit"})")
            << "Cannot edit" << QStringList{"Batch B1 sold "};
        // With no message in the reply, the exception falls back to a fixed text, and the errors
        // are still taken over.
        QTest::newRow("refused without message")
            << true << true << 400 << QByteArray(R"({"errors":"Locked"})") << "Purchase update failed"
            << QStringList{"Locked"};
        QTest::newRow("unreachable") << true << false << 0 << QByteArray() << "Purchase update failed"
                                     << QStringList{PurchaseSubmissionController::kNoReplyMessage};
        // The server would answer 200 here, so the failure can come from nothing but the role
        // check made before sending.
        QTest::newRow("role lacks purchase_edit")
            << false << true << 200 << QByteArray("{}") << PurchaseSubmissionController::kNoEditRightMessage
            << QStringList();
    }
    void edit()
    {
        QFETCH(bool, mayEdit);
        QFETCH(bool, reachable);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        QFETCH(QStringList, errors);
        // The right is given by an entry in a static map, so the row without the right depends on
        // the key being absent when the test begins.
        if (mayEdit)
            StoreDetails::uiComponentRoleControl.insert(QStringLiteral("purchase_edit"), 1);
        typedInvoice();
        m_invoice->setIsPurchaseEdit(true);
        m_invoice->setPurchaseID(QStringLiteral("P-1"));
        m_invoice->setOldSupplierID(QStringLiteral("S0"));
        server().setReply(kEdit, {status, body});
        // The side panel shows 5 March, which now lists seven purchases.
        PurchaseHistoryProvider history;
        history.dateText() = QStringLiteral("05-Mar-26");
        // The invoice holds a pointer to this history and reloads it after a stored edit.
        m_invoice->setHistoryProvider(&history);
        QJsonArray day;
        // The IDs run from P-0 to P-6, so the edited purchase P-1 is among them.
        for (int i = 0; i < 7; ++i)
            day.append(QJsonObject{{"purchaseID", QStringLiteral("P-%1").arg(i)}});
        server().setReply(kHistory, {200, QJsonDocument(day).toJson(QJsonDocument::Compact)});
        if (!reachable)
            ApiConstants::setBaseUrl(unreachableBaseUrl());
        QWidget *page = m_rest->page();

        QString error;
        // editPurchase reports a failure by throwing, and waitForTask passes the exception on to
        // here. An empty error afterwards means that nothing was thrown.
        try {
            waitForTask(PurchaseSubmissionController(m_invoice.get()).editPurchase(page));
        } catch (const PurchaseEditError &e) {
            error = QString::fromUtf8(e.what());
        }
        QCOMPARE(error, failure);
        QCOMPARE(m_invoice->validationErrors(), errors);
        QVERIFY(!m_invoice->isSubmitLoading());
        QCOMPARE(server().countFor(kEdit), mayEdit && reachable ? 1 : 0);
        // An edit goes neither through the upsert route nor through the review of negative stock.
        QCOMPARE(server().countFor(kUpsert), 0);
        QCOMPARE(server().countFor(kNegative), 0);
        if (failure.isEmpty()) {
            // A stored edit puts the invoice into view mode; a failed one leaves it open for
            // correction, as the other branch checks.
            QVERIFY(m_invoice->isViewMode());
            QCOMPARE(flashText(page), PurchaseSubmissionController::kUpdatedMessage);
            QJsonObject sent;
            for (const RecordedRequest &request : server().requests())
                if (request.path == kEdit)
                    sent = QJsonDocument::fromJson(request.body).object();
            QCOMPARE(sent.value("purchaseID").toString(), QStringLiteral("P-1"));
            QCOMPARE(sent.value("oldSupplierID").toString(), QStringLiteral("S0"));
            // The rows of an edit carry the inventoryID key even though these lines have no value
            // for it.
            QVERIFY(sent.value("purchaseInventory").toArray().first().toObject().contains("inventoryID"));
            // The history of the date shown is reloaded, that date kept.
            QCOMPARE(server().countFor(kHistory), 1);
            QCOMPARE(server().requests().last().path, kHistory);
            // The panel's date 05-Mar-26 is sent in ISO form, in a body made of key=value pairs.
            QVERIFY(server().requests().last().body.contains("date=2026-03-05"));
            QCOMPARE(history.purchaseHistoryData().size(), 7);
            QCOMPARE(history.currentPage(), 1);
            QCOMPARE(m_invoice->purchaseHistoryDateController(), QStringLiteral("05-Mar-26"));
        } else {
            QCOMPARE(server().countFor(kHistory), 0);
            QVERIFY(history.purchaseHistoryData().isEmpty());
            QVERIFY(!m_invoice->isViewMode());
            QCOMPARE(m_invoice->itemsList().size(), 4);
            QCOMPARE(m_invoice->purchaseID(), QStringLiteral("P-1"));
        }
        // The missing right is shown on the page as well as thrown.
        if (!mayEdit)
            QCOMPARE(flashText(page), PurchaseSubmissionController::kNoEditRightMessage);
    }

    // Unlike editPurchase, editAndRefresh turns a failure into false, so no exception has to be
    // caught here. The second attempt runs on the same invoice with a new reply, as a user would
    // try again after a refusal.
    void editAndRefreshKeepsAFailedEdit()
    {
        StoreDetails::uiComponentRoleControl.insert(QStringLiteral("purchase_edit"), 1);
        typedInvoice();
        server().setReply(kEdit, {400, R"({"errors":["No"]})"});
        int refreshed = 0;
        auto refresh = [&refreshed](QWidget *) -> QCoro::Task<void> {
            ++refreshed;
            co_return;
        };
        QVERIFY(!waitForTask(PurchaseSubmissionController::editAndRefresh(m_invoice.get(), m_rest->page(), refresh)));
        // Refreshing after a refusal would throw away the rows that the user still has to correct.
        QCOMPARE(refreshed, 0);
        QCOMPARE(m_invoice->itemsList().size(), 4);
        server().setReply(kEdit, {200, "{}"});
        QVERIFY(waitForTask(PurchaseSubmissionController::editAndRefresh(m_invoice.get(), m_rest->page(), refresh)));
        // The count covers both attempts: none from the failed one and one from the stored one.
        QCOMPARE(refreshed, 1);
    }

    void deleteInvoice_data()
    {
        QTest::addColumn<bool>("mayEdit");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("log");

        QTest::newRow("deleted") << true << true << 200 << true << QString() << "deleteInvoice success: P-1";
        QTest::newRow("refused") << true << true << 400 << false
                                 << PurchaseSubmissionController::kDeleteFailedMessage
                                 << "deleteInvoice failed for: P-1";
        // A refusal and a lost connection give the same warning and the same log line, so the user
        // is told the same in both cases.
        QTest::newRow("unreachable") << true << false << 0 << false
                                     << PurchaseSubmissionController::kDeleteFailedMessage
                                     << "deleteInvoice failed for: P-1";
        // The status of 200 shows that the role check stops the call, since the server would have
        // accepted it.
        QTest::newRow("role lacks purchase_edit") << false << true << 200 << false
                                                  << PurchaseSubmissionController::kNoEditRightMessage
                                                  << "deleteInvoice refused";
    }
    void deleteInvoice()
    {
        QFETCH(bool, mayEdit);
        QFETCH(bool, reachable);
        QFETCH(int, status);
        QFETCH(bool, deleted);
        QFETCH(QString, warning);
        QFETCH(QString, log);
        if (mayEdit)
            StoreDetails::uiComponentRoleControl.insert(QStringLiteral("purchase_edit"), 1);
        server().setReply(kDelete, {status, R"({"status":"done"})"});
        if (!reachable)
            ApiConstants::setBaseUrl(unreachableBaseUrl());
        QWidget *page = m_rest->page();
        // The purchase is named by the arguments alone; m_invoice has not been filled here. A
        // failure is returned as false and not thrown, unlike in editPurchase.
        const bool result = waitForTask(PurchaseSubmissionController(m_invoice.get())
                                            .deleteInvoice("P-1", "S1", "2026-03-05", true, page));
        QCOMPARE(result, deleted);
        QCOMPARE(server().countFor(kDelete), mayEdit && reachable ? 1 : 0);
        // The body can be checked only if a request got through; otherwise last() would be called
        // on a list without the deletion in it.
        if (mayEdit && reachable)
            QCOMPARE(QJsonDocument::fromJson(server().requests().last().body).object(),
                     (QJsonObject{{"purchaseID", "P-1"},
                                  {"supplierID", "S1"},
                                  {"purchaseDate", "2026-03-05"},
                                  {"isAux", true}}));
        // The successful row has no expected warning, so the flash bar is left unchecked there.
        if (!warning.isEmpty())
            QCOMPARE(flashText(page), warning);
        QVERIFY(logged(log));
    }
};

// The macro supplies main with an application object and an event loop, which the pages and the
// awaited tasks need.
QTEST_MAIN(TestPurchaseSubmission)
#include "test_purchase_submission.moc"

// Submitting a bill tab: validation, the four bills, the posts to the
// stand-in, linking, clearing, and the bill message that follows a sale.
#include "core/network/api_constants.h"
#include "core/session/store_settings.h"
#include "core/views/flash_bar.h"
#include "root/app_states.h"
#include "sales/controllers/bill_message.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/controllers/sales_submission_seams.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "core/models/negativeinventory_provider.h"
#include "sales/view/prescription_popup.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/fake_platform_services.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/dialogs/negative_inventory_adjust_dialog.h"
#include "widgets/dialogs/warning_dialog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {

// One batch row of a test bill. Quantities are text, as in the batch grid. The amount is given
// separately, not worked out from quantity and rate, and is positive for returns too; itemRow()
// puts the sign on the row.
struct BatchSpec {
    QString inventoryID;
    QString batchNo;
    QString packs;
    QString loose = QStringLiteral("0");
    double amount = 50.0;
    bool aux = false;
};

// Builds a filled row with its batch rows. The row's packs and amount are the sums of its batches:
// batches of 0 packs for 0 and 1 pack for 25 give 1 pack and 25. A return row gets the amount
// negated, -25 in that case.
std::shared_ptr<SalesGridData> itemRow(const QString &skuID, const QString &pack, QList<BatchSpec> batches,
                                       bool isReturn = false)
{
    auto row = std::make_shared<SalesGridData>();
    row->skuID = skuID;
    row->itemName = "Item " + skuID;
    row->selectedItem.skuID = skuID;
    row->selectedItem.medicineName = "Item " + skuID;
    row->selectedItem.pack = pack;
    row->selectedItem.gst = QStringLiteral("12");
    row->selectedItem.hsn = QStringLiteral("3004");
    row->isReturnRow = isReturn;
    // The expiry check reads this date on the row. The expired case overwrites it with a past one
    // and leaves the batch alone.
    row->originalExpiryDate = QStringLiteral("25/09/2029");
    double amount = 0;
    qint64 packs = 0;
    for (const BatchSpec &line : batches) {
        auto batch = std::make_shared<SalesMultipleBatchGridData>();
        batch->batchNo = line.batchNo;
        batch->quantityBulk = line.packs;
        batch->quantityLoose = line.loose;
        batch->sellRate = QStringLiteral("25");
        batch->mrp = QStringLiteral("29.02");
        batch->discount = QStringLiteral("5");
        batch->expiry = QStringLiteral("Sep-29");
        batch->originalExpiryDate = QStringLiteral("25/09/2029");
        // The batch amount stays positive for a return. setTotals() turns the sign itself, so a
        // negative value here would count as a sale.
        batch->amount = Money::fromDouble(line.amount);
        batch->batchInventory.inventoryID = line.inventoryID;
        batch->batchInventory.batchNo = line.batchNo;
        // Decides per batch, not per row, whether it goes to the auxiliary bill while cross sales
        // are off.
        batch->batchInventory.isAuxSale = line.aux;
        row->multipleBatches.append(batch);
        amount += line.amount;
        packs += line.packs.toLongLong();
    }
    row->quantityBulk = QString::number(packs);
    // Loose units stay on the batches: the row's own loose quantity is 0 even if a batch has some.
    row->quantityLoose = QStringLiteral("0");
    row->rowAmount = Money::fromDouble(isReturn ? -amount : amount);
    return row;
}

// A premium customer with a phone number, whose user ID is the one storedBills() asks for. Tests
// of walk-in or non-premium behaviour change the copy in their tab.
SalesCustomerSearchData customer()
{
    SalesCustomerSearchData c;
    c.userID = QStringLiteral("CUS-0002");
    c.name = QStringLiteral("Vikram Nair");
    c.phoneNo = QStringLiteral("+919000001002");
    c.isPremium = true;
    return c;
}

// A body that is not a JSON object gives an empty object, so a later check fails on its values and
// not here.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

// A test opens a tab, gives it rows from itemRow(), derives the totals with setTotals() and sets
// the payments. It then runs a coroutine of the sales controller to its end and compares the tab,
// the requests, the flash bar and the log. Tests that need stored bills use the backend process;
// those that need exact answers or request bodies point the base URL at a scripted server.
class TestSalesSubmission : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    // Replaces the platform services, so the chat links the program opens are collected in a list
    // and no browser starts.
    FakePlatform m_platform;
    // Filled by the replaced draft deletion from init(). It shows which drafts the submission
    // wanted deleted, without a request.
    QStringList m_deletedDrafts;
    // Counts the calls of the replaced prescription alert, which would otherwise open a popup.
    int m_prescriptionAlerts = 0;

    // Looked up at each call and not stored, because init() sets up a new fixture for every test.
    MainSalesControllers *sales() const { return AppStates::get<MainSalesControllers>(); }

    std::shared_ptr<SalesTabModel> openTab()
    {
        auto tab = std::make_shared<SalesTabModel>();
        // A new tab comes with an empty row. It is removed so that a test's row list is complete
        // as written and row numbers in messages can be foreseen.
        tab->itemsList.clear();
        tab->selectedCustomer = customer();
        SalesModel::session().tabs().append(SalesTab{tab, nullptr});
        // The new tab is the last one, so its index is the size less one, and it becomes the
        // current tab.
        SalesModel::session().currentSalesTabIndex = int(SalesModel::session().salesViewModel().size()) - 1;
        return tab;
    }
    // Totals as the calculation leaves them, from the rows' amounts.
    static void setTotals(SalesTabModel &tab)
    {
        // Starts from zero, so it can be called again after a test has changed the rows. It reads
        // the batch amounts and not rowAmount, which is why a row with its rowAmount set to 0
        // still counts in the totals.
        tab.totalAmount = tab.totalAmountAux = tab.totalAmountReturn = tab.totalAmountReturnAux = Money();
        for (const auto &row : tab.itemsList)
            for (const auto &batch : row->multipleBatches) {
                const bool aux = batch->batchInventory.isAuxSale;
                // The row says sale or return, the batch says main or auxiliary, and together they
                // pick one of four totals. One row may therefore feed two bills.
                Money &total = row->isReturnRow ? (aux ? tab.totalAmountReturnAux : tab.totalAmountReturn)
                                                : (aux ? tab.totalAmountAux : tab.totalAmount);
                // Returns are held as negative totals. A main sale of 50, an auxiliary one of 25
                // and a return of 25 leave 50, 25 and -25.
                total += row->isReturnRow ? -batch->amount : batch->amount;
            }
        // Goods values equal the totals, as if the bill had neither discount nor rounding. A test
        // that needs a difference sets it afterwards.
        tab.goodsValue = tab.totalAmount;
        tab.goodsValueAux = tab.totalAmountAux;
        tab.goodsValueReturn = tab.totalAmountReturn;
        tab.goodsValueReturnAux = tab.totalAmountReturnAux;
        // A plain sum suffices because the returns are already negative: 50 + 25 - 25 gives a net
        // of 50.
        tab.totalAmountNet = tab.totalAmount + tab.totalAmountAux + tab.totalAmountReturn + tab.totalAmountReturnAux;
    }
    // Answers the next warning dialog with proceed or cancel.
    void answerWarning(bool proceed)
    {
        // Has to be started before the coroutine is awaited, because the coroutine stays suspended
        // until the dialog is answered. The window is the timer's parent, so a timer that never
        // meets a dialog goes with the window.
        QTimer *poll = new QTimer(m_fixture->window());
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, proceed] {
            if (WarningDialog *d = openDialog<WarningDialog>(m_fixture->window())) {
                // Stopped before the dialog is closed, so one call answers one dialog and a second
                // dialog is not answered by accident.
                poll->stop();
                poll->deleteLater();
                d->done(proceed ? WarningDialog::Proceeded : WarningDialog::Cancelled);
            }
        });
        poll->start(10);
    }
    QString flashText() const
    {
        FlashBar *bar = FlashBar::current(m_fixture->window());
        // No bar on screen reads as empty text, so a test can compare in both cases without a null
        // check.
        return bar ? bar->text() : QString();
    }
    QStringList chatTexts() const
    {
        QStringList texts;
        // The message travels as the text parameter of the opened chat link and is decoded here,
        // so tests compare what the customer would read.
        for (const QUrl &url : m_platform.urls->opened)
            texts << QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
        return texts;
    }
    // The customer's stored bills that hold the SKU.
    QJsonArray storedBills(const QString &path, const QString &skuID)
    {
        // Asks the backend with a client and session of its own. The answer does not depend on the
        // controller under test or on what the tab remembers.
        BackendTestClient client(m_backend.baseUrl());
        const Headers session = client.sessionHeaders(kDemoPhone, kDemoStore);
        return client.postForm(path, {{"userID", "CUS-0002"}, {"skuID", skuID}}, session).json().array();
    }
    // Compares one field of each bill with the ID. A bill without that key reads as empty text, so
    // the ID passed in must not be empty.
    static bool holdsID(const QJsonArray &bills, const char *key, const QString &id)
    {
        for (const QJsonValue &b : bills)
            if (b.toObject().value(QLatin1String(key)).toString() == id)
                return true;
        return false;
    }

private Q_SLOTS:
    // Started once for the class; a failure to start ends the run with the backend's output as the
    // message.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        SalesModel::session().resetSalesViewModel();
        // Emptied so that the tab opened next gets index 0 and no tab of an earlier test takes
        // part.
        SalesModel::session().tabs().clear();
        SalesModel::session().salesDrafts.clear();
        // These settings are static and would carry over from test to test. All begin switched
        // off, so a test turns on just what it is about.
        StoreSettings::isCrossSalesAllowed = false;
        StoreSettings::allowNegativeInventoryAdjustment = false;
        StoreSettings::autoSendBillWithDefaultWhatsappMsg = false;
        StoreSettings::qrPaymentLinkForWhatsappMessage = false;
        StoreSettings::upiID.clear();
        SalesSubmissionSeams::reset();
        m_deletedDrafts.clear();
        m_prescriptionAlerts = 0;
        // Records the draft ID and ends at once. The submission awaits this call, so the
        // replacement has to be a coroutine too.
        SalesSubmissionSeams::deleteMainSalesDraft = [this](QString id, QWidget *) -> QCoro::Task<void> {
            m_deletedDrafts << id;
            co_return;
        };
        // Counts the alert instead of opening the popup. prescriptionAlertOpensThePopup() resets
        // the seams to get the real behaviour back.
        SalesSubmissionSeams::prescriptionAlert = [this](std::shared_ptr<SalesTabModel>, QWidget *) {
            ++m_prescriptionAlerts;
        };
        // The bill message waits this long after a sale. The tests that look at the message
        // shorten it, so they need not wait three seconds.
        BillMessage::session().whatsappDelayMs = 3000;
        QVERIFY(useStandInSession(m_backend));
    }
    void cleanup()
    {
        // The replaced functions capture this test object. Resetting them here keeps later code
        // from calling into it.
        SalesSubmissionSeams::reset();
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().salesDrafts.clear();
        PlatformServices::clear();
        m_fixture.reset();
    }

    // The full path against the backend: three kinds of rows in one tab become a main bill, an
    // auxiliary bill and a return, after which the draft and the tab are cleared.
    void mainAuxiliaryAndReturnAreStoredLinkedAndCleared()
    {
        auto tab = openTab();
        tab->draftID = QStringLiteral("SDR-0042");
        // The same draft is put into the session's list, so the test can see that the local entry
        // goes as well as the stored one.
        SalesModel::session().salesDrafts.append(SalesDraftModel::setDataFromJson(QJsonObject{{"draftID", "SDR-0042"}}));
        // One row for each kind: a main sale, an auxiliary sale through the batch flag, and a
        // return. The inventory IDs must exist in the backend's store, or it refuses the bill.
        tab->itemsList = {itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "2", "0", 50}}),
                          itemRow("SKU-000024", "6 Tablets", {{"INV-000037", "AN27271", "1", "0", 25, true}}),
                          itemRow("SKU-000002", "10 Tablets", {{"INV-000004", "DH22987", "1", "0", 25}}, true)};
        setTotals(*tab);
        tab->paymentModeAmounts = {{"Cash", 60}};
        QWidget *page = m_fixture->pushPage();

        waitForTask(sales()->submitSalesAndReturn(tab, page));

        QCOMPARE(flashText(), QStringLiteral("Sales and return done successfully"));
        const QString mainID = tab->invoiceID;
        // Auxiliary numbers begin with BRIA and so also with BRI. The second condition is what
        // tells that the tab took the main bill's number.
        QVERIFY2(mainID.startsWith("BRI") && !mainID.startsWith("BRIA"), qPrintable(mainID));
        QCOMPARE(tab->whatsappBillName, QStringLiteral("GST INVOICE"));
        QVERIFY(holdsID(storedBills("getSalesDetailsFromUserID/", "SKU-000001"), "invoiceID", mainID));
        // The auxiliary sale and the return are stored too.
        const QJsonArray auxBills = storedBills("getSalesDetailsFromUserID/", "SKU-000024");
        // The tab keeps the main bill's number, so the auxiliary bill is looked for by its prefix
        // among the customer's stored bills.
        bool auxFound = false;
        for (const QJsonValue &b : auxBills)
            auxFound = auxFound || b.toObject().value("invoiceID").toString().startsWith("BRIA");
        QVERIFY(auxFound);
        QVERIFY(!storedBills("getReturnSalesDetails/", "SKU-000002").isEmpty());
        QVERIFY(logContains(QStringLiteral("aux invoiceID: BRIA")));
        // Draft deleted here and on the server; the tab is a new bill again.
        QCOMPARE(m_deletedDrafts, QStringList{"SDR-0042"});
        QVERIFY(SalesModel::session().salesDrafts.isEmpty());
        // A cleared tab is not without rows: it has one blank row, ready for the next item.
        QCOMPARE(tab->itemsList.size(), 1);
        QVERIFY(tab->itemsList.first()->skuID.isEmpty());
        QVERIFY(tab->selectedCustomer.userID.isEmpty());
        QVERIFY(tab->draftID.isEmpty());
        QVERIFY(tab->paymentModeAmounts.isEmpty());
    }

    // If the sale is stored and the return is refused, the sold rows must leave the tab, otherwise
    // a second submit would sell them again.
    void failedReturnKeepsOnlyTheReturnRows()
    {
        auto tab = openTab();
        // This inventory is unknown to the backend, which makes the return fail after the sale has
        // gone through.
        auto returned = itemRow("SKU-000002", "10 Tablets", {{"INV-999999", "ZZ999", "1", "0", 20}}, true);
        // Sold rows stand before and after the return row. Removing them shifts the positions, so
        // a removal by stale index would take the wrong row.
        tab->itemsList = {itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "1", "0", 25}}),
                          itemRow("SKU-000001", "10 Tablets", {{"INV-000003", "NN23359", "1", "0", 25}}), returned,
                          itemRow("SKU-000001", "10 Tablets", {{"INV-000001", "MH20001", "0", "1", 3}})};
        setTotals(*tab);
        // The net of the four rows: 25 + 25 + 3 - 20 = 33.
        tab->paymentModeAmounts = {{"Cash", 33}};
        waitForTask(sales()->submitSalesAndReturn(tab, m_fixture->pushPage()));

        QCOMPARE(tab->itemsList.size(), 1);
        // Compares pointers: the very row the clerk entered stays, not a copy of it.
        QCOMPARE(tab->itemsList.first().get(), returned.get());
        QVERIFY(tab->invoiceID.startsWith("BRI"));
        QCOMPARE(flashText(), QStringLiteral("Sales done successfully"));
        QVERIFY(logContains(QStringLiteral("cleaning only sales data as return has failed.")));
        // The refund is entered again: the payments were emptied by the recalculation.
        QVERIFY(tab->paymentModeAmounts.isEmpty());
        // The customer stays as well, so the return can be submitted again without choosing one
        // anew.
        QCOMPARE(tab->selectedCustomer.userID, QStringLiteral("CUS-0002"));
    }

    // The sale is posted before the return, and its failure ends the submission. The tab then has
    // to look as it did before, so that the clerk can correct it and retry.
    void failedSaleChangesNothing()
    {
        auto tab = openTab();
        tab->draftID = QStringLiteral("SDR-0043");
        // More packs than the store holds, so the backend refuses the sale. The return row by
        // itself would be acceptable.
        tab->itemsList = {itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "100000", "0", 50}}),
                          itemRow("SKU-000002", "10 Tablets", {{"INV-000004", "DH22987", "1", "0", 20}}, true)};
        setTotals(*tab);
        // Sale 50 less return 20.
        tab->paymentModeAmounts = {{"Cash", 30}};
        // Counted beforehand, because other tests store returns of this SKU too and the list may
        // not be empty.
        const QJsonArray returnsBefore = storedBills("getReturnSalesDetails/", "SKU-000002");
        waitForTask(sales()->submitSalesAndReturn(tab, m_fixture->pushPage()));

        QVERIFY(logContains(QStringLiteral("sales failed so not continuing with other proccess")));
        QCOMPARE(tab->itemsList.size(), 2);
        QCOMPARE(tab->draftID, QStringLiteral("SDR-0043"));
        QVERIFY(tab->invoiceID.isEmpty());
        QCOMPARE(tab->paymentModeAmounts.value("Cash"), 30);
        QVERIFY(m_deletedDrafts.isEmpty());
        // No return was posted; the numbers fetched stay for the next attempt.
        QCOMPARE(storedBills("getReturnSalesDetails/", "SKU-000002").size(), returnsBefore.size());
        const QString number = tab->salesBillModel->paymentData.invoiceNumber;
        QVERIFY(!number.isEmpty());
        waitForTask(sales()->submitSalesAndReturn(tab, m_fixture->pushPage()));
        // The second attempt uses the number already fetched. A new one for each try would leave
        // gaps in the invoice numbers.
        QCOMPARE(tab->salesBillModel->paymentData.invoiceNumber, number);
    }

    void addBalanceGoesWithTheSaleOrAloneWithTheReturn_data()
    {
        QTest::addColumn<bool>("withSale");
        QTest::newRow("sale and return") << true;
        QTest::newRow("return only") << false;
    }
    // The amount put on the customer's balance must be sent once: with the sale if there is one,
    // otherwise with the return.
    void addBalanceGoesWithTheSaleOrAloneWithTheReturn()
    {
        QFETCH(bool, withSale);
        ScriptedServer server;
        // Fixed answers let the test compare the exact IDs that end up in the link request and in
        // the tab.
        server.setReply("/getInvoiceNumber/", {200, R"({"invoice_number":"MG-000001"})"});
        server.setReply("/createSalesOrderWrapper/", {200, R"({"mainInvoiceID":"BRI-1"})"});
        server.setReply("/salesReturnWrapper/", {200, R"({"mainReturnID":"RET-1","auxReturnID":""})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        auto tab = openTab();
        if (withSale)
            tab->itemsList.append(itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "4", "0", 100}}));
        tab->itemsList.append(itemRow("SKU-000002", "10 Tablets", {{"INV-000004", "DH22987", "1", "0", 30}}, true));
        setTotals(*tab);
        // With a sale, 100 less the return of 30 is 70 due, and 50 for the balance makes 120 in
        // cash.
        tab->paymentModeAmounts = {{"Cash", withSale ? 120 : 0}, {"Add Balance", 50}};
        waitForTask(sales()->submitSalesAndReturn(tab, m_fixture->pushPage()));

        // Both stay empty if no such request was made, and their fields then read as 0 or empty
        // text.
        QJsonObject sale, ret;
        for (const RecordedRequest &r : server.requests()) {
            if (r.path == "/createSalesOrderWrapper/")
                sale = bodyOf(r);
            if (r.path == "/salesReturnWrapper/")
                ret = bodyOf(r);
        }
        QCOMPARE(server.countFor("/createSalesOrderWrapper/"), withSale ? 1 : 0);
        QCOMPARE(server.countFor("/salesReturnWrapper/"), 1);
        if (withSale) {
            QCOMPARE(sale.value("addBalance").toInteger(), 50);
            // Sending it here too would credit the customer twice.
            QVERIFY(!ret.contains("addBalance"));
            QCOMPARE(sale.value("isSmallSales").toBool(), false);
            // An absent object and an empty one read the same here, so this says there is no
            // auxiliary bill, not how that is written.
            QCOMPARE(sale.value("auxOrderObject").toObject(), QJsonObject());
            QCOMPARE(sale.value("mainOrderObject").toObject().value("billAmount").toInteger(), 100);
        } else {
            QCOMPARE(ret.value("addBalance").toInteger(), 50);
        }
        const QJsonObject returnOrder = ret.value("mainOrderObject").toObject();
        // The tab holds the return as -30, but the request carries amounts without sign; the
        // endpoint already says that it is a return.
        QCOMPARE(returnOrder.value("billAmount").toInteger(), 30);
        QCOMPARE(returnOrder.value("goodsValue").toDouble(), 30.0);
        QCOMPARE(returnOrder.value("returnArray").toArray().first().toObject().value("quantityReturned").toInteger(), 1);
        // The link names what was created.
        QCOMPARE(server.countFor("/updateSalesLinkTable/"), 1);
        for (const RecordedRequest &r : server.requests())
            if (r.path == "/updateSalesLinkTable/") {
                QCOMPARE(bodyOf(r).value("pakkaSaleID").toString(), withSale ? QStringLiteral("BRI-1") : QString());
                QCOMPARE(bodyOf(r).value("returnSaleID").toString(), QStringLiteral("RET-1"));
            }
        // Without a sale the tab takes the return's number and bill name, so what follows has a
        // bill to refer to.
        QCOMPARE(tab->invoiceID, withSale ? QStringLiteral("BRI-1") : QStringLiteral("RET-1"));
        QCOMPARE(tab->whatsappBillName, withSale ? QStringLiteral("GST INVOICE") : QStringLiteral("RETURN INVOICE"));
    }

    // The number is fetched first, and without it neither the sale nor the return may be posted.
    void noInvoiceNumberPostsNothing()
    {
        ScriptedServer server;
        server.setReply("/getInvoiceNumber/", {500, R"({"error":"down"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        auto tab = openTab();
        tab->itemsList = {itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "1", "0", 25}})};
        setTotals(*tab);
        tab->paymentModeAmounts = {{"Cash", 25}};
        waitForTask(sales()->submitSalesAndReturn(tab, m_fixture->pushPage()));
        QCOMPARE(server.countFor("/createSalesOrderWrapper/"), 0);
        QCOMPARE(server.countFor("/salesReturnWrapper/"), 0);
        QCOMPARE(flashText(), QStringLiteral("Invoice number could not be fetched. Please try again."));
        QCOMPARE(tab->itemsList.size(), 1);
        // The item is still in its row, so the clerk can press submit again.
        QVERIFY(!tab->itemsList.first()->skuID.isEmpty());
        // Blanks count as no number, the same as a failed fetch.
        QVERIFY(!MainSalesControllers::invoiceNumberFetched(QStringLiteral("  "), m_fixture->pushPage()));
        QVERIFY(MainSalesControllers::invoiceNumberFetched(QStringLiteral("MG-1"), m_fixture->pushPage()));
    }

    // With cross sales allowed, the tab's switch decides the bill and the batch's own flag does
    // not count: this batch is a main one and still lands on the auxiliary bill.
    void crossSalesSendsEveryBatchToTheAuxiliaryBill()
    {
        ScriptedServer server;
        server.setReply("/getInvoiceNumber/", {200, R"({"invoice_number":"MG-000009"})"});
        server.setReply("/createSalesOrderWrapper/", {200, R"({"auxInvoiceID":"BRIA-9"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        StoreSettings::isCrossSalesAllowed = true;
        auto tab = openTab();
        tab->isAuxSale = true;
        tab->itemsList = {itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "1", "0", 25}})};
        setTotals(*tab);
        // setTotals() goes by the batch flag and puts the 25 under the main total. It is moved by
        // hand to where the tab's switch would have it.
        tab->totalAmountAux = tab->totalAmount;
        tab->totalAmount = Money::fromDouble(0);
        tab->advancesAmountController = QStringLiteral("10");
        // Advance and cash together cover the bill: 10 + 15 = 25.
        tab->paymentModeAmounts = {{"Advances", 10}, {"Cash", 15}};
        waitForTask(sales()->submitSalesAndReturn(tab, m_fixture->pushPage()));
        QCOMPARE(server.countFor("/createSalesOrderWrapper/"), 1);
        QJsonObject body;
        for (const RecordedRequest &r : server.requests())
            if (r.path == "/createSalesOrderWrapper/")
                body = bodyOf(r);
        // The sale request is still the common one for both bills; its main part is empty.
        QCOMPARE(body.value("mainOrderObject").toObject(), QJsonObject());
        const QJsonObject aux = body.value("auxOrderObject").toObject();
        QCOMPARE(aux.value("saleType").toString(), QStringLiteral("auxSales"));
        QCOMPARE(aux.value("advance").toInteger(), 10); // no main sale: the advance goes here
        // The auxiliary bill carries no GST amount, although the item has a GST rate.
        QCOMPARE(aux.value("gstAmount").toDouble(), 0.0);
        QCOMPARE(tab->whatsappBillName, QStringLiteral("PRODUCT INFORMATION"));
    }

    // With cross sales the submitted tab's "Aux" switch decides the bills,
    // also when another tab is shown while "Quantity Alert!" is open.
    void auxiliaryBillsOfTheSubmittedTabWhileAnotherIsShown()
    {
        // The dialog leaves time for the current tab to change. Code that asks the session for the
        // current tab after the wait would then read the wrong switch.
        ScriptedServer server;
        server.setReply("/getInvoiceNumber/", {200, R"({"invoice_number":"MG-000010"})"});
        server.setReply("/createSalesOrderWrapper/", {200, R"({"auxInvoiceID":"BRIA-10"})"});
        server.setReply("/salesReturnWrapper/", {200, R"({"auxReturnID":"RETA-10"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        StoreSettings::isCrossSalesAllowed = true;
        auto submitted = openTab();
        // Remembered so that the end of the test can prove another tab really was current while
        // the bills were made.
        const int submittedIndex = SalesModel::session().currentSalesTabIndex;
        submitted->isAuxSale = true;
        // The first batch row of this row has no quantity: the alert asks.
        auto asked = itemRow("SKU-000003", "10 Tablets",
                             {{"INV-000009", "X1", "0", "0", 0}, {"INV-000010", "X2", "1", "0", 25}});
        auto sold = itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "1", "0", 25}});
        auto returned = itemRow("SKU-000002", "10 Tablets", {{"INV-000004", "DH22987", "1", "0", 20}}, true);
        submitted->itemsList = {asked, sold, returned};
        // Written by hand, since setTotals() would sort these batches under the main totals. 25 +
        // 25 is 50 sold, less 20 returned leaves 30.
        submitted->totalAmountAux = Money::fromRupees(50);
        submitted->totalAmountReturnAux = Money::fromRupees(-20);
        submitted->totalAmountNet = Money::fromRupees(30);
        submitted->paymentModeAmounts = {{"Cash", 30}};

        // While the alert is open the clerk moves to a tab whose switch is off.
        auto shown = std::make_shared<SalesTabModel>();
        // Captured by reference in the timer's function. If the alert never came, the check after
        // the submission fails rather than passing unnoticed.
        bool alerted = false;
        QTimer *poll = new QTimer(m_fixture->window());
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, shown, &alerted] {
            if (WarningDialog *d = openDialog<WarningDialog>(m_fixture->window())) {
                poll->stop();
                poll->deleteLater();
                alerted = true;
                // The other tab is made current before the dialog is answered, so everything after
                // the alert runs with the wrong tab on screen.
                SalesModel::session().tabs().append(SalesTab{shown, nullptr});
                SalesModel::session().currentSalesTabIndex = int(SalesModel::session().salesViewModel().size()) - 1;
                d->done(WarningDialog::Proceeded);
            }
        });
        poll->start(10);
        // Goes through the submit button's entry point, because the alert belongs to its
        // validation.
        waitForTask(sales()->onPressSubmit(submitted, m_fixture->pushPage(), 700, 1000));
        QVERIFY(alerted);
        QVERIFY(SalesModel::session().currentSalesTabIndex != submittedIndex);

        QJsonObject sale, refund;
        for (const RecordedRequest &r : server.requests()) {
            if (r.path == "/createSalesOrderWrapper/")
                sale = bodyOf(r);
            else if (r.path == "/salesReturnWrapper/")
                refund = bodyOf(r);
        }
        QCOMPARE(sale.value("mainOrderObject").toObject(), QJsonObject());
        const QJsonArray auxLines = sale.value("auxOrderObject").toObject().value("medicineArray").toArray();
        // One line and not two: after proceed, the row with the zero batch is left out as a whole,
        // even though its second batch has 1 pack.
        QCOMPARE(auxLines.size(), 1);
        QCOMPARE(auxLines.first().toObject().value("skuID").toString(), QStringLiteral("SKU-000001"));
        QCOMPARE(refund.value("mainOrderObject").toObject(), QJsonObject());
        const QJsonArray auxReturns = refund.value("auxOrderObject").toObject().value("returnArray").toArray();
        QCOMPARE(auxReturns.size(), 1);
        QVERIFY(auxReturns.first().toObject().value("aux").toBool());
    }

    // Each row names one defect and the full list of messages it must give. Row numbers start at 1
    // and skip empty rows, so the typed text in the third place is reported as row no 2.
    void validationMessages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("alerts");
        QTest::newRow("valid") << "valid" << QStringList{} << 0;
        QTest::newRow("bad GSTIN stops the rest") << "gstin" << QStringList{"GSTIN: Please enter a valid GSTIN"} << 0;
        QTest::newRow("text without an item, empty rows not counted")
            << "text" << QStringList{"The Crocn is incorrect in row no 2, please select one from the drop-down."} << 0;
        QTest::newRow("expired batch")
            << "expired"
            << QStringList{"Expired inventory is selected in row no 1, please select a different inventory."} << 0;
        QTest::newRow("zero amount")
            << "amount" << QStringList{"Amount in row no 1 is zero, please check all values are entered correctly."}
            << 0;
        QTest::newRow("item without batch rows")
            << "nobatch" << QStringList{"Please add a valid quantity in row no 1"} << 0;
        QTest::newRow("no customer") << "customer" << QStringList{"Please select customer to complete sales bill."} << 0;
        QTest::newRow("no payment") << "payment" << QStringList{"Please enter payment details to proceed."} << 0;
        // Each scheduled row adds its own message, but the clerk gets a single alert.
        QTest::newRow("two scheduled rows, one alert")
            << "schedule"
            << QStringList{"Please upload prescription to complete bill.", "Please upload prescription to complete bill."}
            << 1;
        QTest::newRow("attached prescription") << "attached" << QStringList{} << 0;
    }
    // Starts from a valid one-row bill and breaks one thing, so a message can be traced to its
    // cause. The kind "valid" shows that the starting bill passes.
    void validationMessages()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, errors);
        QFETCH(int, alerts);
        auto tab = openTab();
        tab->itemsList = {itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "1", "0", 25}})};
        if (kind == "gstin") {
            // The customer is removed as well, yet no customer message is expected: a bad GSTIN
            // ends the checks at once.
            tab->gstinController = QStringLiteral("29ABCDE1234");
            tab->selectedCustomer = SalesCustomerSearchData();
        } else if (kind == "text") {
            auto typed = std::make_shared<SalesGridData>();
            typed->itemName = QStringLiteral("Crocn");
            // A full row, an empty one and one with text but no SKU. The empty one makes the
            // difference between position and reported number visible.
            tab->itemsList = {tab->itemsList.first(), std::make_shared<SalesGridData>(), typed};
        } else if (kind == "expired") {
            tab->itemsList.first()->originalExpiryDate = QStringLiteral("25/01/2020");
        } else if (kind == "amount") {
            tab->itemsList.first()->rowAmount = Money::fromDouble(0);
        } else if (kind == "nobatch") {
            tab->itemsList.first()->multipleBatches.clear();
        } else if (kind == "customer") {
            tab->selectedCustomer = SalesCustomerSearchData();
        } else if (kind == "schedule" || kind == "attached") {
            auto second = itemRow("SKU-000003", "10 Tablets", {{"INV-000009", "X1", "1", "0", 10}});
            // Two different marks call for a prescription: the schedule on the first row, the
            // category on the second.
            tab->itemsList.first()->selectedItem.schedule = QStringLiteral("H1");
            second->selectedItem.category = QStringLiteral("Narcotic");
            tab->itemsList.append(second);
            tab->isPrescriptionAttached = kind == "attached";
        }
        // Called after the change, so the payment below matches the total the changed rows give.
        setTotals(*tab);
        // Every other kind gets an exact payment, which keeps a payment message from joining the
        // one under test.
        if (kind != "payment")
            tab->paymentModeAmounts = {{"Cash", tab->totalAmountNet.roundedRupees()}};
        const bool valid = waitForTask(sales()->validationsBeforeSalesSubmission(tab, m_fixture->pushPage(), 700, 1000));
        // The whole list is compared, so an extra message or another order fails too.
        QCOMPARE(tab->errorProvider->errors, errors);
        QCOMPARE(valid, errors.isEmpty());
        QCOMPARE(m_prescriptionAlerts, alerts);
    }

    void zeroQuantityAlert_data()
    {
        QTest::addColumn<bool>("proceed");
        QTest::newRow("proceed leaves the row out") << true;
        QTest::newRow("cancel stops the submission") << false;
    }
    // The answer to the dialog decides between dropping the row and refusing the bill with
    // messages.
    void zeroQuantityAlert()
    {
        QFETCH(bool, proceed);
        auto tab = openTab();
        auto zero = itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "0", "0", 0}});
        zero->rowAmount = Money::fromDouble(0);
        // The empty row comes first, so the messages' row no 1 is the second entry of the list.
        tab->itemsList = {std::make_shared<SalesGridData>(), zero};
        // The total is 0 and no payment is entered. When the clerk proceeds, that must not raise
        // the payment message.
        setTotals(*tab);
        // Prepared before the validation is awaited, because the validation waits for the answer.
        answerWarning(proceed);
        const bool valid = waitForTask(sales()->validationsBeforeSalesSubmission(tab, m_fixture->pushPage(), 700, 1000));
        QCOMPARE(valid, proceed);
        // The row is marked and stays in the list. The later steps have to look at this mark when
        // they build the orders.
        QCOMPARE(zero->isDroppedRow, proceed);
        const QStringList refused{"Please add a valid quantity in row no 1",
                                  "Amount in row no 1 is zero, please check all values are entered correctly."};
        QCOMPARE(tab->errorProvider->errors, proceed ? QStringList() : refused);
        if (proceed) {
            // A dropped row takes no part in the orders: nothing is posted.
            ScriptedServer server;
            // No replies are prepared, since no sale request is expected. The server is there to
            // count.
            ApiConstants::setBaseUrl(server.baseUrl());
            waitForTask(sales()->submitSalesAndReturn(tab, m_fixture->pushPage()));
            QCOMPARE(server.countFor("/createSalesOrderWrapper/"), 0);
        }
    }

    // The form's own check is asked through a function on the tab, and its refusal is enough to
    // stop a bill that is otherwise valid.
    void aFailingFormStopsTheSubmission()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        auto tab = openTab();
        tab->itemsList = {itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "1", "0", 25}})};
        setTotals(*tab);
        tab->paymentModeAmounts = {{"Cash", 25}};
        int checks = 0;
        // Counts through a reference to a local. The function is replaced below, so it is not used
        // again later.
        tab->formKey = [&checks] { ++checks; return false; };
        QVERIFY(!waitForTask(sales()->validationsBeforeSalesSubmission(tab, m_fixture->pushPage(), 700, 1000)));
        // Asked once per validation; a second call could repeat what the form shows to the clerk.
        QCOMPARE(checks, 1);
        tab->formKey = [] { return true; };
        QVERIFY(waitForTask(sales()->validationsBeforeSalesSubmission(tab, m_fixture->pushPage(), 700, 1000)));
        QCOMPARE(server.countFor("/createSalesOrderWrapper/"), 0);
    }

    void prescriptionAlertOpensThePopup()
    {
        // Undoes the counting replacement from init(), so the real popup opens.
        SalesSubmissionSeams::reset();
        auto tab = openTab();
        auto a = itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "1", "0", 25}});
        auto b = itemRow("SKU-000002", "10 Tablets", {{"INV-000004", "DH22987", "1", "0", 25}});
        a->selectedItem.schedule = QStringLiteral("H");
        b->selectedItem.schedule = QStringLiteral("H1");
        // Two rows need a prescription, yet one popup must appear for the bill.
        tab->itemsList = {a, b};
        setTotals(*tab);
        tab->paymentModeAmounts = {{"Cash", 50}};
        QVERIFY(!waitForTask(sales()->validationsBeforeSalesSubmission(tab, m_fixture->pushPage(), 700, 1000)));
        // Checked repeatedly, as the validation ends without waiting for the popup.
        QTRY_COMPARE(m_fixture->window()->findChildren<PrescriptionPopup *>().size(), 1);
        PrescriptionPopup *popup = m_fixture->window()->findChildren<PrescriptionPopup *>().first();
        QCOMPARE(popup->windowTitle(), QStringLiteral("Prescription Needed!"));
        popup->ignoreButton()->click();
        // The closed popup must leave the window's children, or the next search for a popup would
        // find it again.
        QTRY_VERIFY(m_fixture->window()->findChildren<PrescriptionPopup *>().isEmpty());
    }

    // The button's entry point refuses before the validation can open its alert. No answer is
    // prepared here, so an open dialog would keep the awaited task from ending.
    void submitButtonWarnsOnZeroQuantityRows()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        auto tab = openTab();
        auto zero = itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "0", "0", 0}});
        tab->itemsList = {zero};
        waitForTask(sales()->onPressSubmit(tab, m_fixture->pushPage(), 700, 1000));
        QCOMPARE(flashText(), QStringLiteral("Cannot submit with items having zero quantity. Please remove or update "
                                             "quantity for items."));
        // Not even an invoice number has been asked for.
        QVERIFY(server.requests().isEmpty());
        QVERIFY(!tab->isSubmitLoading);
    }

    // Two calls of Submit on one tab before the first ends post the bill
    // once; the tab is free again when the submission is over.
    void twoSubmitsOfOneTabPostOnce()
    {
        // The scripted server counts the posts, which is the one place where a second bill would
        // show.
        ScriptedServer server;
        server.setReply("/getInvoiceNumber/", {200, R"({"invoice_number":"MG-000031"})"});
        server.setReply("/createSalesOrderWrapper/", {200, R"({"mainInvoiceID":"BRI-31"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        auto tab = openTab();
        tab->itemsList = {itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "1", "0", 25}})};
        setTotals(*tab);
        tab->paymentModeAmounts = {{"Cash", 25}};
        QWidget *page = m_fixture->pushPage();
        // Runs up to its first wait and returns a task, so the second call meets a submission in
        // progress.
        QCoro::Task<void> first = sales()->onPressSubmit(tab, page, 700, 1000);
        // The flag is already set when the call returns. A flag set only after the first answer
        // would leave a gap for a second click.
        QVERIFY(tab->isSubmitLoading);
        QCoro::Task<void> second = sales()->onPressSubmit(tab, page, 700, 1000);
        // The second call is awaited first: it has to end without posting anything of its own.
        waitForTask(std::move(second));
        waitForTask(std::move(first));
        QCOMPARE(server.countFor("/getInvoiceNumber/"), 1);
        QCOMPARE(server.countFor("/createSalesOrderWrapper/"), 1);
        QCOMPARE(tab->invoiceID, QStringLiteral("BRI-31"));
        // Both marks must be taken back, otherwise the tab could not submit its next bill.
        QVERIFY(!tab->isSubmitting);
        QVERIFY(!tab->isSubmitLoading);

        // The next bill of the tab is submitted as usual.
        tab->selectedCustomer = customer();
        tab->itemsList = {itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "1", "0", 25}})};
        setTotals(*tab);
        tab->paymentModeAmounts = {{"Cash", 25}};
        waitForTask(sales()->onPressSubmit(tab, page, 700, 1000));
        // The count covers the whole test: one from the double submit and one from this bill.
        QCOMPARE(server.countFor("/createSalesOrderWrapper/"), 2);
    }

    void billMessageFollowsTheSaleWithItsUpiLink()
    {
        ScriptedServer server;
        server.setReply("/getInvoiceNumber/", {200, R"({"invoice_number":"MG-000010"})"});
        server.setReply("/createSalesOrderWrapper/", {200, R"({"mainInvoiceID":"BRI-77"})"});
        // The message texts come from the server. The one for savings without an online discount
        // is the one expected, with its placeholder filled.
        server.setReply("/getBrivanaConfig/",
                        {200, R"({"defaultMessage":"Thanks","noOnlineDiscountMessage":"Saved %amount%",)"
                              R"("onlineDiscountMessage":"O","voucherIssueAndRedeem":"V","onlyRedemptionMessage":"R"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        // The ampersand would end the pa parameter of the link if it were not encoded.
        StoreSettings::upiID = QStringLiteral("shop&co@upi");
        StoreSettings::storeName = QStringLiteral("Medi Shop");
        StoreSettings::qrPaymentLinkForWhatsappMessage = true;
        StoreSettings::autoSendBillWithDefaultWhatsappMsg = true;
        // Long enough for the check that nothing is sent at once, short enough not to hold up the
        // test.
        BillMessage::session().whatsappDelayMs = 50;
        auto tab = openTab();
        tab->itemsList = {itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "10", "0", 250}})};
        setTotals(*tab);
        // The bill saves 5.00; the premium savings are another figure.
        tab->totalDiscountValue = Money::fromDouble(5);
        // Differs from the discount on purpose, so the text shows which of the two figures was
        // used.
        tab->premiumSavings = Money::fromDouble(7);
        tab->selectedCustomer.isPremium = false;
        tab->paymentModeAmounts = {{"UPI", 250}};
        QWidget *page = m_fixture->pushPage();
        // Ends when the bill is stored. The message follows from a timer and is not part of this
        // task.
        waitForTask(sales()->submitSalesAndReturn(tab, page));
        QVERIFY(m_platform.urls->opened.isEmpty()); // not before the delay
        QTRY_COMPARE(m_platform.urls->opened.size(), 1);
        const QUrl chat = m_platform.urls->opened.first();
        // The chat link takes the customer's number without the leading plus.
        QVERIFY2(chat.toString().contains("919000001002"), qPrintable(chat.toString()));
        const QString text = chatTexts().first();
        // The bill's discount of 5 appears in full with two decimals, not the premium savings of
        // 7.
        QVERIFY2(text.startsWith(QStringLiteral("Saved 5.00")), qPrintable(text));
        // The ampersand becomes %26 and blanks become %20, while the at sign stays. The note names
        // the bill's ID from the server's answer, not the number fetched before it.
        QVERIFY2(text.contains(QStringLiteral("upi://pay?pa=shop%26co@upi&pn=Medi%20Shop&am=250.0&cu=INR&tn=Payment%"
                                              "20for%20bill%20with%20Invoice%20No.%20BRI-77")),
                 qPrintable(text));
    }

    void noBillMessageForWalkInOrWhenTheScreenIsGone()
    {
        ScriptedServer server;
        server.setReply("/getInvoiceNumber/", {200, R"({"invoice_number":"MG-000011"})"});
        server.setReply("/createSalesOrderWrapper/", {200, R"({"mainInvoiceID":"BRI-78"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        BillMessage::session().whatsappDelayMs = 30;
        // Two reasons for silence, each on a new tab: a walk-in buyer, and a page that is
        // destroyed before the delay is over.
        for (const bool walkIn : {true, false}) {
            auto tab = openTab();
            // A walk-in is recognised by this name; the phone number is still there and would
            // allow a message.
            if (walkIn)
                tab->selectedCustomer.name = QStringLiteral("Cash Customer");
            tab->itemsList = {itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "1", "0", 25}})};
            setTotals(*tab);
            tab->paymentModeAmounts = {{"Cash", 25}};
            // A guarded pointer, because the page is deleted below while the delayed message is
            // pending.
            QPointer<QWidget> page = m_fixture->pushPage();
            waitForTask(sales()->submitSalesAndReturn(tab, page));
            if (!walkIn)
                delete page.data(); // the screen left within the delay
            // Five times the delay of 30 ms, so a message that was wrongly planned would have been
            // sent by now.
            QTest::qWait(150);
        }
        QVERIFY(m_platform.urls->opened.isEmpty());
    }

    void negativeStockIsOfferedForTheReturn_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("closed") << false;
    }
    // Stock sold below zero can be balanced by goods that come back. The clerk may confirm or
    // close the dialog; the return is posted in both cases.
    void negativeStockIsOfferedForTheReturn()
    {
        QFETCH(bool, confirm);
        ScriptedServer server;
        server.setReply("/getInvoiceNumber/", {200, R"({"invoice_number":"MG-R000001"})"});
        // Two entries are open, but only the second has the returned SKU. The dialog must offer
        // that one alone.
        server.setReply("/getCurrentNegativeInventory/",
                        {200, R"({"inventory_details":[{"skuID":"SKU-000009","medicineName":"Other","salesID":"BRI-4",)"
                              R"("userID":"CUS-0002","quantityToAdjust":5,"tabletsToAdjust":0},)"
                              R"({"skuID":"SKU-000002","medicineName":"Item","salesID":"BRI-5","userID":"CUS-0002",)"
                              R"("quantityToAdjust":2,"tabletsToAdjust":0}]})"});
        server.setReply("/salesReturnWrapper/", {200, R"({"mainReturnID":"RET-9","auxReturnID":""})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        StoreSettings::allowNegativeInventoryAdjustment = true;
        auto tab = openTab();
        // Three packs come back against an open quantity of 2, so the whole of it can be adjusted.
        tab->itemsList = {itemRow("SKU-000002", "10 Tablets", {{"INV-000004", "DH22987", "3", "0", 60}}, true)};
        setTotals(*tab);
        tab->paymentModeAmounts = {{"Cash", 60}};

        QTimer *poll = new QTimer(m_fixture->window());
        connect(poll, &QTimer::timeout, poll, [this, poll, confirm] {
            NegativeInventoryAdjustDialog *d = openDialog<NegativeInventoryAdjustDialog>(m_fixture->window());
            if (!d)
                return;
            // Stopped before the dialog is answered, so the timer does not act on it twice.
            poll->stop();
            poll->deleteLater();
            QCOMPARE(d->rowCount(), 1);
            if (confirm) {
                d->bulkInput(0)->setText(QStringLiteral("2"));
                // The loose field is left empty; the checks at the end expect it to count as 0.
                d->looseInput(0)->setText(QString());
                d->updateButton()->click();
            } else {
                d->reject();
            }
        });
        poll->start(10);
        waitForTask(sales()->submitSalesAndReturn(tab, m_fixture->pushPage()));

        // The list is kept after the dialog in both cases and holds the entry of this SKU, not the
        // other one.
        QCOMPARE(NegativeinventoryProvider::session().dummyBatchInventory.size(), 1);
        QCOMPARE(NegativeinventoryProvider::session().dummyBatchInventory.first().salesID, QStringLiteral("BRI-5"));
        QJsonObject order;
        for (const RecordedRequest &r : server.requests())
            if (r.path == "/salesReturnWrapper/")
                order = bodyOf(r).value("mainOrderObject").toObject();
        QCOMPARE(server.countFor("/salesReturnWrapper/"), 1); // posted either way
        if (!confirm) {
            // After closing, the key is absent altogether, not present with an empty list.
            QVERIFY(!order.contains("negativeInventoryToAdjust"));
            // The rest compares the adjustment, which exists only after a confirmation.
            return;
        }
        const QJsonArray adjustments = order.value("negativeInventoryToAdjust").toArray();
        QCOMPARE(adjustments.size(), 1);
        const QJsonObject a = adjustments.first().toObject();
        QCOMPARE(a.value("skuID").toString(), QStringLiteral("SKU-000002"));
        // The adjustment joins two sources: the batch comes from the returned row, the sale's ID
        // from the server's open entry.
        QCOMPARE(a.value("batchNo").toString(), QStringLiteral("DH22987"));
        QCOMPARE(a.value("salesID").toString(), QStringLiteral("BRI-5"));
        QCOMPARE(a.value("quantityAdjusting").toInteger(), 2);
        QCOMPARE(a.value("tabletsAdjusting").toInteger(), 0);
        // The empty text was turned into 0 in the stored entry too, so a later reader finds a
        // number.
        QCOMPARE(NegativeinventoryProvider::session().dummyBatchInventory.first().looseAdjustController, QStringLiteral("0"));
    }

    // Once a prescription has gone with a stored sale, it must not go out again with the next bill
    // of the same tab.
    void aSentPrescriptionIsNotReused()
    {
        auto tab = openTab();
        auto scheduled = itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "1", "0", 25}});
        scheduled->selectedItem.schedule = QStringLiteral("H");
        // An inventory the backend does not know, so the return is refused while the sale is
        // stored.
        auto returned = itemRow("SKU-000002", "10 Tablets", {{"INV-999998", "ZZ998", "1", "0", 20}}, true);
        tab->itemsList = {scheduled, returned};
        tab->isPrescriptionAttached = true;
        tab->attachedPrescription = QStringLiteral("JVBERi0xLjQK");
        setTotals(*tab);
        // Sale 25 less return 20.
        tab->paymentModeAmounts = {{"Cash", 5}};
        // The sale is stored, the return fails: the tab keeps its return row only,
        // and the prescription went with the sale.
        waitForTask(sales()->submitSalesAndReturn(tab, m_fixture->pushPage()));
        QCOMPARE(tab->itemsList.size(), 1);
        QVERIFY(!tab->isPrescriptionAttached);
        QVERIFY(tab->attachedPrescription.isEmpty());
        // The log shows the prescription's size, never its content.
        QVERIFY(!logContains(QStringLiteral("JVBERi0xLjQK")));
        // The text attached above has 12 characters, and that count is what the log may mention.
        QVERIFY(logContains(QStringLiteral("(12 characters)")));
        // A compact tab is cleared the same way.
        SmallSalesModel compact;
        compact.isPrescriptionAttached = true;
        compact.attachedPrescription = QStringLiteral("abc");
        // Called directly on a tab outside the session: the function needs nothing but the tab it
        // is given.
        MainSalesControllers::clearSentPrescription(compact);
        QVERIFY(!compact.isPrescriptionAttached && compact.attachedPrescription.isEmpty());
    }

    void autoSentBillCarriesTheAuxiliaryRows()
    {
        StoreSettings::autoSendBillWithDefaultWhatsappMsg = true;
        // Built here and not opened in the session, so the message has to be made from the tab
        // passed in, whatever tab is current.
        auto copy = std::make_shared<SalesTabModel>();
        copy->itemsList = {itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "1", "0", 25}}),
                           itemRow("SKU-000024", "6 Tablets", {{"INV-000037", "AN27271", "2", "0", 60.4, true}})};
        copy->selectedCustomer = customer();
        setTotals(*copy);
        // The three figures fit together: goods of 64.00 less a discount of 3.60 give the row
        // amount of 60.40.
        copy->goodsValueAux = Money::fromDouble(64.0);
        copy->totalDiscountValueAux = Money::fromDouble(3.6);
        copy->invoiceID = QStringLiteral("BRIA26000001");
        copy->whatsappBillName = QStringLiteral("PRODUCT INFORMATION");
        copy->salesBillModel->paymentData.invoiceNumber = QStringLiteral("MG-1");
        copy->salesAuxBillModel->paymentData.invoiceNumber = QStringLiteral("MG-2");
        waitForTask(sales()->sendWhatsappMessageController(m_fixture->pushPage(), QStringLiteral("9000001002"), copy));
        // The tab's two rows are divided by the batch flag, one for each bill model.
        QCOMPARE(copy->salesAuxBillModel->gridItems.size(), 1);
        QCOMPARE(copy->salesBillModel->gridItems.size(), 1);
        // The three figures are written differently: the net is rounded to whole rupees, 60.4 to
        // 60, the goods keep two decimals, and the savings drop the trailing zero.
        QCOMPARE(copy->salesAuxBillModel->paymentData.netTotalAmount, QStringLiteral("60"));
        QCOMPARE(copy->salesAuxBillModel->paymentData.totalBillAmount, QStringLiteral("64.00"));
        QCOMPARE(copy->salesAuxBillModel->paymentData.totalSavings, QStringLiteral("3.6"));
        QCOMPARE(chatTexts().size(), 1);
        const QString text = chatTexts().first();
        // The auxiliary bill saves 3.60, and its message says so.
        QVERIFY2(text.startsWith(QStringLiteral("Thank you for shopping with us. You saved Rs. 3.60 on this bill.. Hello! "
                                                "Your bill is ready: Click here to download - ")),
                 qPrintable(text));
    }

    // A non-premium customer is told half of the savings in whole rupees, 7 becoming 3. Half of 1
    // would be 0, so at least 1 is named. A premium customer sees the full 7. An online discount
    // takes precedence over the savings, and a voucher then changes the text once more.
    void templateChoice_data()
    {
        QTest::addColumn<qint64>("savings");
        QTest::addColumn<qint64>("voucher");
        QTest::addColumn<bool>("premium");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("message");
        QTest::newRow("savings halved for a non-premium") << qint64(7) << qint64(0) << false << false << "N 3";
        QTest::newRow("savings 1 gives 1") << qint64(1) << qint64(0) << false << false << "N 1";
        QTest::newRow("premium keeps the savings") << qint64(7) << qint64(0) << true << false << "N 7";
        QTest::newRow("online discount, no voucher") << qint64(40) << qint64(0) << false << true << "O";
        QTest::newRow("online discount with a voucher") << qint64(0) << qint64(50) << false << true << "R 50";
        QTest::newRow("nothing") << qint64(0) << qint64(0) << false << false << "D";
        QTest::newRow("voucher and savings") << qint64(10) << qint64(20) << true << false << "V 20 G 10";
    }
    void templateChoice()
    {
        QFETCH(qint64, savings);
        QFETCH(qint64, voucher);
        QFETCH(bool, premium);
        QFETCH(bool, online);
        QFETCH(QString, message);
        // A reference to the shared session object: the short templates replace its texts, so the
        // result shows which template was chosen and what was filled in.
        BillMessage &s = BillMessage::session();
        s.templates.whatsappOrderMessage = "D";
        s.templates.onlineDiscountMessage = "O";
        s.templates.noOnlineDiscountMessage = "N %amount%";
        // This template has two placeholders with similar names. The case with voucher 20 and
        // savings 10 would show them swapped.
        s.templates.voucherIssueAndRedeem = "V %voucherRedeemedAmount% G %voucherGeneratedAmount%";
        s.templates.onlyRedemptionMessage = "R %voucherRedeemed%";
        QCOMPARE(s.getInvoiceSubmitMessage(savings, voucher, premium, online), message);
    }

    void upiLinkAndPlaceholders()
    {
        QCOMPARE(BillMessage::generateUpiLink("Medi Shop", "Payment to Medi Shop", "", 250), QString());
        // An amount of 0 gives no link at all, since there is nothing to pay.
        QCOMPARE(BillMessage::generateUpiLink("Medi Shop", "n", "a@upi", 0), QString());
        // Characters with a meaning in a link are encoded in name, note and ID, the percent sign
        // included, so p%q becomes p%25q. The at sign in the ID stays readable.
        QCOMPARE(BillMessage::generateUpiLink("A&B=C", "x#y+z", "p%q=r#s+t&u@upi", 99.5),
                 QStringLiteral("upi://pay?pa=p%25q%3Dr%23s%2Bt%26u@upi&pn=A%26B%3DC&am=99.5&cu=INR&tn=x%23y%2Bz"));
        // Both places of the first placeholder are filled. There are three placeholders but two
        // values, and the one without a value must not cause a read past the end.
        QCOMPARE(BillMessage::replaceStringWithData("%a% and %b% and %a%", {"%a%", "%b%", "%c%"}, {"1", "2"}),
                 QStringLiteral("1 and 2 and 1"));
    }

    // Compares the fields one batch row gives to a sale and to a return, then the order objects
    // and text helpers around them.
    void payloadsOfOneBatchRow()
    {
        auto row = itemRow("SKU-000001", "10 Tablets", {{"INV-000002", "RP20242", "2", "3", 99.556}});
        // With no GST on the row, the rate of the selected item is used.
        row->gst.clear();
        row->isManualBatching = true;
        const QJsonObject sale = CommonSalesController::getMedicineArray(*row->multipleBatches.first(), *row);
        // The sale writes the rate as a decimal number, 12.0, whereas the return further down
        // passes on the item's text.
        QCOMPARE(sale.value("gst").toString(), QStringLiteral("12.0"));
        QCOMPARE(sale.value("quantity").toInteger(), 2);
        QCOMPARE(sale.value("tablets").toInteger(), 3);
        // Amounts go out with two decimals: 99.556 becomes 99.56.
        QCOMPARE(sale.value("totalAmount").toDouble(), 99.56);
        QCOMPARE(sale.value("expDate").toString(), QStringLiteral("Sep-29"));
        // Follows the row's isManualBatching. The return has a mark of its own, taken from
        // isManualReturn.
        QVERIFY(sale.value("manualSale").toBool());
        row->isManualReturn = true;
        const QJsonObject ret =
            MainSalesControllers::getReturnMedicineArray(*row->multipleBatches.first(), *row, "CUS-0002", true);
        QCOMPARE(ret.value("gst").toString(), QStringLiteral("12")); // the item's text unchanged
        QCOMPARE(ret.value("quantityReturned").toInteger(), 2);
        QVERIFY(ret.value("manualReturn").toBool());
        QCOMPARE(ret.value("aux").toBool(), false);

        SalesTabModel tab;
        // The advance is passed as an existing value of 0, which is different from passing none;
        // the order must leave it out all the same.
        const QJsonObject order = MainSalesControllers::createSalesOrderObject(
            tab, {}, {}, {}, "MG-1", Money::fromDouble(1.5), Money::fromDouble(99.5), Money::fromDouble(12.346),
            Money::fromDouble(100), "mainSales", std::optional<qint64>(0));
        QCOMPARE(order.value("billAmount").toInteger(), 100);
        // Rounded to two decimals, from 12.346.
        QCOMPARE(order.value("gstAmount").toDouble(), 12.35);
        QVERIFY(!order.contains("advance")); // never 0
        // Accepts three or six digits after the point, because the microseconds are added only if
        // there are some.
        const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}(\\d{3})?$"));
        QVERIFY2(stamp.match(order.value("salesDatetime").toString()).hasMatch(),
                 qPrintable(order.value("salesDatetime").toString()));
        const QJsonObject back =
            MainSalesControllers::createReturnOrderObject(tab, {}, {}, {}, "MG-R1", Money::fromDouble(-99.5),
                                                          Money::fromDouble(-80));
        // The sign is dropped and the bill amount rounded to whole rupees, so -99.5 becomes 100.
        // The goods value of -80 keeps its decimals and becomes 80.0.
        QCOMPARE(back.value("billAmount").toInteger(), 100);
        QCOMPARE(back.value("goodsValue").toDouble(), 80.0);
        const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
        QCOMPARE(MainSalesControllers::orderDateTimeText(t, 0), QStringLiteral("2026-03-04 05:06:07.089"));
        // The microseconds are padded to three digits, so 5 becomes 005 after the 089
        // milliseconds. Without padding the fraction would read as another time.
        QCOMPARE(MainSalesControllers::orderDateTimeText(t, 5), QStringLiteral("2026-03-04 05:06:07.089005"));
        // Methods with an amount of 0 are left out, here the second of three, and no stray comma
        // remains in their place.
        QCOMPARE(CommonSalesController::getPaymentAmount(
                     QJsonArray{QJsonObject{{"paymentMethod", "Cash"}, {"paymentAmount", 100}},
                                QJsonObject{{"paymentMethod", "UPI"}, {"paymentAmount", 0}},
                                QJsonObject{{"paymentMethod", "Card"}, {"paymentAmount", 50}}},
                     "sale"),
                 QStringLiteral("Cash: 100, Card: 50"));
        // For a return the same stored amount is shown with a minus.
        QCOMPARE(CommonSalesController::getPaymentAmount(
                     QJsonArray{QJsonObject{{"paymentMethod", "Cash"}, {"paymentAmount", 100}}}, "return"),
                 QStringLiteral("Cash: -100"));
        QCOMPARE(CommonSalesController::getPaymentAmount(QJsonArray{}, "sale"), QString());
    }
};

// Provides main() for this test class, followed by the moc output that a Q_OBJECT class inside a
// .cpp file needs.
QTEST_MAIN(TestSalesSubmission)
#include "test_sales_submission.moc"

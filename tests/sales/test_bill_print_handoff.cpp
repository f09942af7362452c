// Print hand-off of a bill tab: the four bills filled, their numbers and GST
// summary, and the preview or the bill choice that opens.
#include "core/calculations/gst_summary.h"
#include "core/logging/logger.h"
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "core/session/session_context.h"
#include "core/session/store_settings.h"
#include "printing/models/sales_aux_bill_model.h"
#include "printing/models/sales_bill_model.h"
#include "printing/models/sales_return_aux_bill_model.h"
#include "printing/models/sales_return_bill_model.h"
#include "printing/pdf/pdf_bottom_section.h"
#include "core/calculations/money_utils.h"
#include "core/calculations/price_calculation_functions.h"
#include "printing/views/common_structure_print.h"
#include "sales/controllers/bill_print_filler.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/invoice_services.h"
#include "sales/view/bill_option_dialog.h"
#include "root/app_states.h"
#include "support/app_fixture.h"
#include "support/money_text.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

namespace {

using BatchRow = std::shared_ptr<SalesMultipleBatchGridData>;
using Row = std::shared_ptr<SalesGridData>;
using Tab = std::shared_ptr<SalesTabModel>;

// Text for one batch row, in the form the grid model holds it. Tests fill it by position, so the
// order of the fields matters: {"5", "105", "2", "0", false, true} is a return of two packs of 105
// at 5 %. A field added in the middle would silently shift the values of the tests that give more
// than the first ones.
struct Line {
    QString gst;
    QString mrp;
    QString packs;
    QString loose = QStringLiteral("0");
    bool auxStock = false;
    bool isReturn = false;
    QString batchNo = QStringLiteral("B1");
};

// Builds a grid row with one batch. The pack size is 10, so a loose unit costs a tenth of the MRP,
// and the discount is zero, so the row total is simply quantity × MRP. The quantity is set on the
// batch alone; a test that clears the batches must fill the row's own quantity itself.
Row row(const QString &name, const Line &line)
{
    auto b = std::make_shared<SalesMultipleBatchGridData>();
    b->batchNo = line.batchNo;
    b->expiry = QStringLiteral("Jan-27");
    b->mrp = line.mrp;
    b->quantityBulk = line.packs;
    b->quantityLoose = line.loose;
    b->gst = line.gst;
    b->discount = QStringLiteral("0.00");
    b->batchInventory.inventoryID = QStringLiteral("INV-") + name;
    // This flag and isReturnRow below decide between them which of the four bills the row is
    // printed on.
    b->batchInventory.isAuxSale = line.auxStock;
    auto r = std::make_shared<SalesGridData>();
    r->skuID = QStringLiteral("SKU-") + name;
    r->itemName = name;
    r->selectedItem.medicineName = name;
    r->selectedItem.hsn = QStringLiteral("3004");
    r->selectedItem.pack = QStringLiteral("10");
    // The GST rate is stored on the batch, on the selected item and on the row. All three are set
    // alike, so an expected figure does not depend on which copy the code under test reads.
    r->selectedItem.gst = line.gst;
    r->gst = line.gst;
    r->discount = QStringLiteral("0.00");
    r->isReturnRow = line.isReturn;
    r->multipleBatches = {b};
    return r;
}

// A tab with these rows (and the trailing empty one), computed.
Tab tabWith(const QList<Row> &rows)
{
    auto tab = std::make_shared<SalesTabModel>();
    tab->itemsList = rows;
    // The empty row counts as a row of the tab: nine filled rows make a list of ten, which
    // summationYieldsOnLongBills() relies on.
    tab->itemsList.append(std::make_shared<SalesGridData>());
    tab->nameInInvoiceController = QStringLiteral("Asha Rao");
    tab->mobileNumberController = QStringLiteral("+919000000001");
    tab->addressController = QStringLiteral("4 Lake Road");
    tab->doctorNameController = QStringLiteral("Dr Menon");
    tab->doctorRegNoController = QStringLiteral("KMC-9");
    tab->invoiceDateController = QStringLiteral("2026-12-15");
    tab->gstinController = QStringLiteral("29ABCDE1234F1Z5");
    // Runs last, once rows and party details are in place. The tab holds the same row objects as
    // the test, so a later change to a row shows in the tab but is not computed again unless the
    // test asks for it.
    CommonSalesController::completeCalculationController(*tab);
    return tab;
}

QString routeOf(Navigator *nav)
{
    return Navigator::routeName(nav->currentPage());
}

// The preview route carries the bill title as its first argument and the model as its second.
// Gives null when the page has fewer than two arguments or the second holds another type, so a
// comparison with a real model fails instead of reading past the list.
std::shared_ptr<AbstractPrintDataModel> previewModel(Navigator *nav)
{
    const QVariantList args = Navigator::routeArguments(nav->currentPage());
    return args.size() > 1 ? args.at(1).value<std::shared_ptr<AbstractPrintDataModel>>() : nullptr;
}

// Gives an empty string for a page opened without arguments, such as one where no preview has come
// up.
QString previewBillType(Navigator *nav)
{
    const QVariantList args = Navigator::routeArguments(nav->currentPage());
    return args.isEmpty() ? QString() : args.first().toString();
}

// Exactly six digits must follow the dash: STR0001-000123 passes, while STR0001-R000123 and an
// empty number fail. The sale and return patterns exclude each other, so a number of the wrong
// kind cannot slip through either check.
bool isSaleNumber(const QString &n)
{
    static const QRegularExpression re(QStringLiteral("^STR0001-\\d{6}$"));
    return re.match(n).hasMatch();
}

bool isReturnNumber(const QString &n)
{
    static const QRegularExpression re(QStringLiteral("^STR0001-R\\d{6}$"));
    return re.match(n).hasMatch();
}

} // namespace

// Drives the print of a bill tab from the press of the button to the preview page. Each test
// builds a tab with tabWith(), runs onPressPrint() or just its filling step setDataInBillModel(),
// then reads the tab's models and flags and the navigator's current page. Most tests talk to the
// backend process shared by the whole class, and therefore check the form of a number and not a
// fixed value. Tests that need a certain reply or failure point the base URL at a ScriptedServer
// instead.
class TestBillPrintHandoff : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    // Set afresh by init() for each test. It is the page the print starts from, and a current page
    // still equal to it means that no preview was opened.
    QWidget *m_page = nullptr;

    // Runs the print to its end, so it suits tabs with at most one bill. With two or more the task
    // stays open until the choice dialog closes, and waiting here would leave nobody to close it;
    // those tests keep the task and wait for it after rejecting the dialog.
    void print(const Tab &tab, bool isPastSales = false)
    {
        waitForTask(MainSalesControllers::onPressPrint(tab, m_page, isPastSales, 1200, 800));
    }

private Q_SLOTS:
    // The backend is started once for all tests. When it fails to start, Qt Test runs none of the
    // test functions and prints the process output as the reason.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }

    // Runs before every test function and every data row. The sales session, the log and the
    // current terminal name are shared state that outlives a single test, so they are set back
    // here.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        // logContains() must find lines of the current test, not those an earlier one left behind.
        Logger::resetForTesting();
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().currentSalesTabIndex = 0;
        QVERIFY(useStandInSession(m_backend));
        // The name a new sale prints as its terminal; saleOnlyOpensTheGstInvoice() expects it in
        // the party data.
        SessionContext::currentPosName = QStringLiteral("Counter 1");
        m_fixture->window()->show();
        m_page = m_fixture->pushPage(QStringLiteral("Sell"));
    }
    // Drops the old fixture before the next init(). Without this, the assignment there would build
    // the new fixture while the old one still existed.
    void cleanup() { m_fixture.reset(); }

    // One bill: its preview opens at once, with the model filled.
    void saleOnlyOpensTheGstInvoice()
    {
        // Prices include GST, and each is chosen to give a round tax. Alpha is 2 packs and 5 loose
        // of 10, so 2.5 × 112 = 280 with 30 of GST; Beta's 128 holds 28, Gamma's 105 holds 5 and
        // Zero's 50 holds none. Together they make the net of 563.
        Row a = row("Alpha", {QStringLiteral("12"), QStringLiteral("112"), QStringLiteral("2"), QStringLiteral("5")});
        Row b = row("Beta", {QStringLiteral("28"), QStringLiteral("128"), QStringLiteral("1")});
        Row c = row("Gamma", {QStringLiteral("5"), QStringLiteral("105"), QStringLiteral("1")});
        Row d = row("Zero", {QStringLiteral("0"), QStringLiteral("50"), QStringLiteral("1")});
        const Tab tab = tabWith({a, b, c, d});
        tab->isPremiumCustomer = true;
        tab->voucherAmountController = QStringLiteral("20");
        print(tab);

        QVERIFY(!openDialog<BillOptionDialog>(m_fixture->window()));
        QCOMPARE(routeOf(m_fixture->navigator()), BillPrintFiller::kPrintPreviewScreen);
        QVERIFY(qobject_cast<CommonStructurePrint *>(m_fixture->navigator()->currentPage()));
        QCOMPARE(previewBillType(m_fixture->navigator()), QStringLiteral("GST INVOICE"));
        // Compares addresses: the preview shows the tab's own model and not a copy of it.
        QCOMPARE(previewModel(m_fixture->navigator()).get(), tab->salesBillModel.get());
        QVERIFY(tab->hasSalesBill);
        QVERIFY(!tab->hasAuxBill && !tab->hasReturnBill && !tab->hasReturnAuxBill);

        const SalesBillModel &bill = *tab->salesBillModel;
        QCOMPARE(bill.gridItems.size(), 4);
        const SalesBillGridData &first = bill.gridItems.first();
        QCOMPARE(first.itemName.toString(), QStringLiteral("Alpha"));
        QCOMPARE(first.hsnCode.toString(), QStringLiteral("3004"));
        QCOMPARE(first.quantity, QStringLiteral("2"));
        QCOMPARE(first.looseQuantity, QStringLiteral("5"));
        QCOMPARE(first.batchNumber.toString(), QStringLiteral("B1"));
        QCOMPARE(first.expiry.toString(), QStringLiteral("Jan-27"));
        // CGST and SGST each take half of the row's rate, printed with one decimal: 12 becomes 6.0
        // % twice.
        QCOMPARE(first.cgst, QStringLiteral("6.0%"));
        QCOMPARE(first.sgst, QStringLiteral("6.0%"));
        QCOMPARE(first.totalAmount, QStringLiteral("280.0")); // 2 × 112 + 5 × 11.20
        QCOMPARE(bill.gridItems.at(1).cgst, QStringLiteral("14.0%"));

        const SalesPaymentBillData &pay = bill.paymentData;
        QVERIFY2(isSaleNumber(pay.invoiceNumber), qPrintable(pay.invoiceNumber));
        // Every rate above 0 in ascending order, 28 % included; 0 % has none.
        QCOMPARE(pay.aggregatedGSTInfo, QStringLiteral("GST : 5.00% CGST: 2.50 SGST: 2.50 | "
                                                       "GST : 12.00% CGST: 15.00 SGST: 15.00 | "
                                                       "GST : 28.00% CGST: 14.00 SGST: 14.00"));
        QCOMPARE(pay.netTotalAmount, QStringLiteral("563.00"));
        QCOMPARE(pay.totalBillAmount, QStringLiteral("563.00"));
        QCOMPARE(pay.totalSavings, QStringLiteral("0.0"));
        // The customer is premium, yet the saving is zero because these rows carry no regular and
        // premium price to compare. returnsEarnNoGiftVoucher() covers rows that do.
        QCOMPARE(pay.premiumSavings, QStringLiteral("0"));
        QCOMPARE(pay.voucherAmount, QStringLiteral("20"));

        const CustomerBillData &party = *tab->customerBillInfo;
        QCOMPARE(party.name, QStringLiteral("Asha Rao"));
        QCOMPARE(party.phoneNumber, QStringLiteral("+919000000001"));
        // The tab was given a mobile number and no separate WhatsApp number, so the bill prints
        // the same one for both.
        QCOMPARE(party.whatsappNumber, QStringLiteral("+919000000001"));
        QCOMPARE(party.address, QStringLiteral("4 Lake Road"));
        QCOMPARE(party.doctorName, QStringLiteral("Dr Menon"));
        QCOMPARE(party.doctorRegistrationNumber, QStringLiteral("KMC-9"));
        QCOMPARE(party.billDateTime, QStringLiteral("2026-12-15"));
        QCOMPARE(party.gstin, QStringLiteral("29ABCDE1234F1Z5"));
        QCOMPARE(party.posName, QStringLiteral("Counter 1"));
        QVERIFY(party.isPremium);
    }

    // A sale and a return: the choice dialog, with its own number per kind.
    void saleAndReturnOfferTheChoice()
    {
        Row sale = row("Alpha", {QStringLiteral("12"), QStringLiteral("112"), QStringLiteral("1")});
        Row ret = row("Beta", {QStringLiteral("5"), QStringLiteral("105"), QStringLiteral("2"), QStringLiteral("0"),
                               false, true});
        const Tab tab = tabWith({sale, ret});
        // The task is held here and not waited for, because it stays suspended as long as the
        // choice dialog is open. It has to be kept alive until the dialog is dealt with below.
        QCoro::Task<void> task = MainSalesControllers::onPressPrint(tab, m_page, false, 1200, 800);
        BillOptionDialog *dialog = nullptr;
        // The macro evaluates its expression again until it holds or time runs out, so the pointer
        // is assigned by the attempt that finds the dialog. The dialog appears only after the
        // numbers have come back from the backend.
        QTRY_VERIFY((dialog = openDialog<BillOptionDialog>(m_fixture->window())) != nullptr);
        QStringList labels;
        for (QPushButton *b : dialog->buttons())
            labels << b->text();
        // The order counts as well as the labels: the sale comes before the return, and the first
        // button then takes the focus, so Enter would print the GST invoice.
        QCOMPARE(labels, (QStringList{QStringLiteral("GST Invoice"), QStringLiteral("Return Slip")}));
        QTRY_VERIFY(dialog->button(QStringLiteral("GST Invoice"))->hasFocus());
        QCOMPARE(m_fixture->navigator()->currentPage(), m_page);

        QTest::mouseClick(dialog->button(QStringLiteral("Return Slip")), Qt::LeftButton);
        QCOMPARE(previewBillType(m_fixture->navigator()), QStringLiteral("RETURN INVOICE"));
        QCOMPARE(previewModel(m_fixture->navigator()).get(), tab->salesReturnBillModel.get());
        // The choice waits beneath the preview and comes back when it closes.
        QVERIFY(!dialog->isVisible());
        // Closing the preview brings the dialog back, which lets the clerk print the other bill
        // too. The task ends only once the dialog itself is closed, so reject() has to come before
        // the wait.
        m_fixture->navigator()->pop();
        QTRY_VERIFY(dialog->isVisible());
        dialog->reject();
        QCoro::waitFor(std::move(task));

        const QString saleNumber = tab->salesBillModel->paymentData.invoiceNumber;
        const QString returnNumber = tab->salesReturnBillModel->paymentData.invoiceNumber;
        QVERIFY2(isSaleNumber(saleNumber), qPrintable(saleNumber));
        QVERIFY2(isReturnNumber(returnNumber), qPrintable(returnNumber));
        // The return's GST is not the GST invoice's.
        QCOMPARE(tab->salesBillModel->paymentData.aggregatedGSTInfo,
                 QStringLiteral("GST : 12.00% CGST: 6.00 SGST: 6.00"));
        // Printed return rows are positive.
        QCOMPARE(tab->salesReturnBillModel->gridItems.size(), 1);
        // The return is 2 × 105 = 210, printed without a minus sign in the quantity, the row total
        // and the bill total alike.
        QCOMPARE(tab->salesReturnBillModel->gridItems.first().quantity, QStringLiteral("2"));
        QCOMPARE(tab->salesReturnBillModel->gridItems.first().looseQuantity, QStringLiteral("0"));
        QCOMPARE(tab->salesReturnBillModel->gridItems.first().totalAmount, QStringLiteral("210.0"));
        QCOMPARE(tab->salesReturnBillModel->paymentData.totalBillAmount, QStringLiteral("210.00"));
        QVERIFY(tab->hasSalesBill && tab->hasReturnBill);
        QVERIFY(!openDialog<BillOptionDialog>(m_fixture->window()));
    }

    // All four bills: sale and auxiliary share one number, the two returns another.
    void fourBillsTwoRunningNumbers()
    {
        // The last two flags of each row cover all four combinations of auxiliary and return, one
        // row per bill. The totals are 100 for the sale, 2 × 50 = 100 for the auxiliary sale, 40
        // for the return and 30 for the auxiliary return.
        const Tab tab = tabWith({row("Main", {QStringLiteral("12"), QStringLiteral("100"), QStringLiteral("1")}),
                                 row("Aux", {QStringLiteral("18"), QStringLiteral("50"), QStringLiteral("2"),
                                             QStringLiteral("0"), true}),
                                 row("Ret", {QStringLiteral("5"), QStringLiteral("40"), QStringLiteral("1"),
                                             QStringLiteral("0"), false, true}),
                                 row("RetAux", {QStringLiteral("40"), QStringLiteral("30"), QStringLiteral("1"),
                                                QStringLiteral("0"), true, true})});
        QCoro::Task<void> task = MainSalesControllers::onPressPrint(tab, m_page, false, 1200, 800);
        BillOptionDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<BillOptionDialog>(m_fixture->window())) != nullptr);
        QCOMPARE(dialog->buttons().size(), 4);
        QTest::mouseClick(dialog->button(QStringLiteral("Return Aux Slip")), Qt::LeftButton);
        QCOMPARE(previewBillType(m_fixture->navigator()), QStringLiteral("RETURN PRODUCT INFORMATION"));
        m_fixture->navigator()->pop();
        QTRY_VERIFY(dialog->isVisible());
        dialog->reject();
        QCoro::waitFor(std::move(task));

        const QString sale = tab->salesBillModel->paymentData.invoiceNumber;
        const QString ret = tab->salesReturnBillModel->paymentData.invoiceNumber;
        QVERIFY(isSaleNumber(sale));
        QVERIFY(isReturnNumber(ret));
        // Numbers belong to a kind, sale or return, and not to a bill, so the auxiliary bill
        // repeats the number of its main bill.
        QCOMPARE(tab->salesAuxBillModel->paymentData.invoiceNumber, sale);
        QCOMPARE(tab->salesReturnAuxBillModel->paymentData.invoiceNumber, ret);
        // The auxiliary bill has no GST parts; only the main sale is summarised,
        // its GST of 10.71 in halves that add up to it.
        QCOMPARE(tab->salesBillModel->paymentData.aggregatedGSTInfo,
                 QStringLiteral("GST : 12.00% CGST: 5.36 SGST: 5.35"));
        const SalesBillGridData &aux = tab->salesAuxBillModel->gridItems.first();
        QVERIFY(aux.hsnCode.toString().isEmpty() && aux.batchNumber.toString().isEmpty() && aux.cgst.isEmpty());
        // The auxiliary net is plain text without decimals, while the total next to it has two.
        // The GST invoice prints its net with two decimals, as 563.00 in
        // saleOnlyOpensTheGstInvoice().
        QCOMPARE(tab->salesAuxBillModel->paymentData.netTotalAmount, QStringLiteral("100"));
        QCOMPARE(tab->salesAuxBillModel->paymentData.totalBillAmount, QStringLiteral("100.00"));
        QCOMPARE(tab->salesReturnAuxBillModel->paymentData.totalBillAmount, QStringLiteral("30.00"));

        // A second print keeps every number and asks for none.
        QCoro::Task<void> again = MainSalesControllers::onPressPrint(tab, m_page, false, 1200, 800);
        QTRY_VERIFY((dialog = openDialog<BillOptionDialog>(m_fixture->window())) != nullptr);
        dialog->reject();
        QCoro::waitFor(std::move(again));
        QCOMPARE(tab->salesBillModel->paymentData.invoiceNumber, sale);
        QCOMPARE(tab->salesAuxBillModel->paymentData.invoiceNumber, sale);
        QCOMPARE(tab->salesReturnBillModel->paymentData.invoiceNumber, ret);
        QCOMPARE(tab->salesReturnAuxBillModel->paymentData.invoiceNumber, ret);
        // Filling replaces the rows of the model. Had the second print appended to them, the
        // single sale row would be there twice.
        QCOMPARE(tab->salesBillModel->gridItems.size(), 1);
        // A fresh tab has no numbers yet, so this call really asks the backend. Getting the number
        // straight after the first sale's, say 000124 after 000123, proves that the second print
        // used none up.
        const QString nextSale = QCoro::waitFor(MainSalesControllers::getSalesInvoiceNumber(
            std::make_shared<SalesTabModel>(), m_page));
        QCOMPARE(nextSale.right(6).toInt(), sale.right(6).toInt() + 1);
    }

    // The tab's stored number serves only the kind of bill it belongs to.
    void storedNumberServesItsOwnKind_data()
    {
        // The start of the invoice ID tells the kind: BRI and BRIA are sales, RET and RETA are
        // returns. The auxiliary forms must be sorted with their main kind.
        QTest::addColumn<QString>("invoiceID");
        QTest::addColumn<bool>("storedIsReturn");
        QTest::newRow("stored sale") << "BRI000123" << false;
        QTest::newRow("stored auxiliary sale") << "BRIA000124" << false;
        QTest::newRow("stored return") << "RET000045" << true;
        QTest::newRow("stored auxiliary return") << "RETA000046" << true;
    }
    void storedNumberServesItsOwnKind()
    {
        QFETCH(QString, invoiceID);
        QFETCH(bool, storedIsReturn);
        // The tab has both a sale and a return, so two numbers are needed while just one is
        // stored. With RET000045 the return keeps STORED-7 and the sale gets a fetched number;
        // with BRI000123 it is the other way round.
        const Tab tab = tabWith({row("Sold", {QStringLiteral("12"), QStringLiteral("100"), QStringLiteral("1")}),
                                 row("Back", {QStringLiteral("12"), QStringLiteral("100"), QStringLiteral("1"),
                                              QStringLiteral("0"), false, true})});
        tab->isPastSales = true;
        tab->invoiceID = invoiceID;
        tab->salesInvoiceNumber = QStringLiteral("STORED-7");
        // The result tells whether the models were filled. It is false when the print has to be
        // dropped, as for the null tab at the end of newBillInTheTabDropsThePrint().
        QVERIFY(waitForTask(MainSalesControllers::setDataInBillModel(tab, m_page, false)));
        const QString sale = tab->salesBillModel->paymentData.invoiceNumber;
        const QString ret = tab->salesReturnBillModel->paymentData.invoiceNumber;
        if (storedIsReturn) {
            QCOMPARE(ret, QStringLiteral("STORED-7"));
            QVERIFY2(isSaleNumber(sale), qPrintable(sale));
        } else {
            QCOMPARE(sale, QStringLiteral("STORED-7"));
            QVERIFY2(isReturnNumber(ret), qPrintable(ret));
        }
    }

    // A new tab never takes a number from a stored field it does not hold.
    void newTabFetchesBothKinds()
    {
        // The same two rows as in the stored case, but with no past-sale flag, invoice ID or
        // stored number, so both kinds have to be fetched.
        const Tab tab = tabWith({row("Sold", {QStringLiteral("12"), QStringLiteral("100"), QStringLiteral("1")}),
                                 row("Back", {QStringLiteral("12"), QStringLiteral("100"), QStringLiteral("1"),
                                              QStringLiteral("0"), false, true})});
        waitForTask(MainSalesControllers::setDataInBillModel(tab, m_page, false));
        QVERIFY(isSaleNumber(tab->salesBillModel->paymentData.invoiceNumber));
        QVERIFY(isReturnNumber(tab->salesReturnBillModel->paymentData.invoiceNumber));
    }

    // Of five rows two count. The auxiliary row, the return and the dropped row are left out,
    // although each has a rate of its own that would show up as an extra key. The rate "12%" with
    // its sign is read as 12. The prices give whole tax amounts, 12 of 112 and 28 of 128, so the
    // doubles can be compared exactly.
    void gstSummaryIsTheInvoiceOwn()
    {
        Row main12 = row("Main12", {QStringLiteral("12%"), QStringLiteral("112"), QStringLiteral("1")});
        Row main28 = row("Main28", {QStringLiteral("28"), QStringLiteral("128"), QStringLiteral("1")});
        Row aux18 = row("Aux18", {QStringLiteral("18"), QStringLiteral("118"), QStringLiteral("1"), "0", true});
        Row ret5 = row("Ret5", {QStringLiteral("5"), QStringLiteral("105"), QStringLiteral("1"), "0", false, true});
        Row dropped40 = row("Dropped40", {QStringLiteral("40"), QStringLiteral("140"), QStringLiteral("1")});
        dropped40->isDroppedRow = true;
        const Tab tab = tabWith({main12, main28, aux18, ret5, dropped40});
        const QMap<double, double> sums = QCoro::waitFor(BillPrintFiller::calculateGSTForBill(tab));
        QCOMPARE(sums, (QMap<double, double>{{12.0, 12.0}, {28.0, 28.0}}));

        // With cross sales the tab's switch sends everything to the auxiliary bill.
        StoreSettings::isCrossSalesAllowed = true;
        // The tab's switch takes effect together with the store setting. Both main rows then move
        // to the auxiliary bill, which has no GST, and the map comes back empty.
        tab->isAuxSale = true;
        QVERIFY(QCoro::waitFor(BillPrintFiller::calculateGSTForBill(tab)).isEmpty());
        // The setting is static and outlives this tab, so it is put back by hand.
        StoreSettings::isCrossSalesAllowed = false;
    }

    // The net a bill is charged is the net it prints, words and, while
    // unpaid, asks the QR code for: a sale of 123.40 is charged 123 and
    // printed 123.00.
    void chargedNetIsThePrintedNet()
    {
        // The payment link is built from these two settings, the ID as payee address and the store
        // name as payee name.
        StoreSettings::upiID = QStringLiteral("citycare@upi");
        StoreSettings::storeName = QStringLiteral("City Care");
        const Tab tab = tabWith({row("Alpha", {QStringLiteral("12"), QStringLiteral("123.40"), QStringLiteral("1")})});
        tab->cashAmountController = QStringLiteral("123");
        // Turns the typed cash text into amounts by payment mode and the balance still open. It
        // has to run after each change of the cash field and before the bill is filled, since the
        // fill takes the balance as it finds it.
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*tab);
        QCOMPARE(tab->paymentModeAmounts.value(QStringLiteral("Cash")), qint64(123));
        QCOMPARE(tab->unsettledBalance, qint64(0));

        QVERIFY(waitForTask(MainSalesControllers::setDataInBillModel(tab, m_page, false)));
        const SalesBillModel &bill = *tab->salesBillModel;
        // Comparing the text with two decimals keeps the binary remainder of a difference such as
        // 123.00 − 123.40 out of the check.
        const auto text = [](double x) { return PriceCalculationFunctions::applyPrecisionOnStringDouble(x); };
        // Whatever the name suggests, the net goes to the nearest rupee here: 123.40 gives 123 and
        // not 124, and the rounding printed beside it is −0.40.
        QCOMPARE(text(bill.getNetTotalAmountCeil()), QStringLiteral("123.00"));
        QVERIFY(bill.isRoundingPresent());
        QCOMPARE(text(bill.getRoundingOnNetTotalAmount()), QStringLiteral("-0.40"));
        QCOMPARE(MoneyUtils::convertAmountToWords(bill.getNetTotalAmountCeil()),
                 MoneyUtils::convertAmountToWords(123));
        // The section is built once and asked again after the second fill below. That works
        // because it reads the bill when asked, and because setDataInBillModel() refills the tab's
        // existing model; the reference taken above relies on the same thing.
        const PDFBottomSection bottom(bill, 560, 842, 147, PdfFont::regular(), PdfFont::boldFace());
        // Paid in full, the bill asks for nothing more.
        QVERIFY(!bottom.showsUpiQrCode());
        // Before any payment the QR code asks for the net charged.
        tab->cashAmountController.clear();
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*tab);
        QVERIFY(waitForTask(MainSalesControllers::setDataInBillModel(tab, m_page, false)));
        QVERIFY(bottom.showsUpiQrCode());
        // The amount is the rounded 123, not 123.40, written with one decimal, and the bill's own
        // number closes the link as its note.
        QCOMPARE(bottom.upiPaymentLink(), QStringLiteral("upi://pay?pa=citycare@upi&pn=City Care&am=123.0&tn=")
                                              + bill.getInvoiceId());
        StoreSettings::upiID.clear();
    }

    // CGST and SGST add up to the GST of their rate, and the summary adds up
    // to the GST amount the order sends. 225.05 at 12 % holds 24.11 of GST
    // (its row is charged 225.10, whose GST would be 24.12).
    void gstHalvesAddUpToTheOrdersGst()
    {
        // The tax is taken from the amount before row rounding: 225.05 × 12 / 112 = 24.1125, so
        // 24.11, and 10.50 × 5 / 105 = 0.50. The odd 24.11 cannot be halved evenly, so it is
        // printed as 12.06 and 12.05.
        const Tab tab = tabWith({row("Alpha", {QStringLiteral("12"), QStringLiteral("225.05"), QStringLiteral("1")}),
                                 row("Beta", {QStringLiteral("5"), QStringLiteral("10.50"), QStringLiteral("1")})});
        QVERIFY(waitForTask(MainSalesControllers::setDataInBillModel(tab, m_page, false)));
        const QMap<double, double> sums = QCoro::waitFor(BillPrintFiller::calculateGSTForBill(tab));
        QCOMPARE(sums.value(12), 24.11);
        QCOMPARE(sums.value(5), 0.5);

        const QString summary = tab->salesBillModel->paymentData.aggregatedGSTInfo;
        static const QRegularExpression part(
            QStringLiteral("GST : ([0-9.]+)% CGST: ([0-9.]+) SGST: ([0-9.]+)"));
        Money printed;
        int parts = 0;
        // Reads the printed text back part by part. The two halves of a rate must give the sum
        // held for that rate, and all parts together, 24.11 + 0.50 = 24.61, are kept for the
        // comparison with the order.
        for (auto it = part.globalMatch(summary); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const Money halves = Money::read(m.captured(2)) + Money::read(m.captured(3));
            QCOMPARE(halves, Money::fromDouble(sums.value(m.captured(1).toDouble())));
            printed += halves;
            ++parts;
        }
        // If the pattern matched nothing, the loop would check nothing and still pass; the count
        // rules that out.
        QCOMPARE(parts, 2);
        QVERIFY2(summary.contains(QStringLiteral("CGST: 12.06 SGST: 12.05")), qPrintable(summary));

        ScriptedServer server;
        server.setReply("/createSalesOrderWrapper/", {200, R"({"mainInvoiceID":"BRI-1"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        tab->selectedCustomer.userID = QStringLiteral("CUS-0002");
        // row() sets the SKU on the row alone, so the selected item's copy is filled in before the
        // order is sent.
        for (const Row &r : tab->itemsList)
            r->selectedItem.skuID = r->skuID;
        // Puts the whole rounded net on cash, so the order goes out fully paid.
        tab->paymentModeAmounts = {{QStringLiteral("Cash"), tab->totalAmountNet.roundedRupees()}};
        waitForTask(AppStates::get<MainSalesControllers>()->submitSalesAndReturn(tab, m_page));
        QJsonObject order;
        // Picks the order out of whatever else was requested. Had it not been sent, the object
        // would stay empty, its GST would read as 0 and the comparison with 24.61 would fail.
        for (const RecordedRequest &r : server.requests())
            if (r.path == QLatin1String("/createSalesOrderWrapper/"))
                order = QJsonDocument::fromJson(r.body).object().value("mainOrderObject").toObject();
        QCOMPARE(Money::fromDouble(order.value("gstAmount").toDouble()), printed);
    }

    // Rates and sums are parallel lists, matched by position. A part is printed for a sum above 0,
    // so zero and negative sums leave no trace, not even a separator. CGST is the half rounded up
    // and SGST is what remains: 24.11 gives 12.06 and 12.05, 0.05 gives 0.03 and 0.02.
    void summaryText_data()
    {
        QTest::addColumn<QList<double>>("rates");
        QTest::addColumn<QList<double>>("sums");
        QTest::addColumn<QString>("text");
        QTest::newRow("two parts") << QList<double>{5, 12, 18, 40} << QList<double>{0, 24.12, 9.00, 0}
                                   << "GST : 12.00% CGST: 12.06 SGST: 12.06 | GST : 18.00% CGST: 4.50 SGST: 4.50";
        QTest::newRow("18 and 40 apart") << QList<double>{18, 40} << QList<double>{18, 40}
                                         << "GST : 18.00% CGST: 9.00 SGST: 9.00 | GST : 40.00% CGST: 20.00 SGST: 20.00";
        QTest::newRow("nothing above 0") << QList<double>{5, 12} << QList<double>{0, 0} << "";
        QTest::newRow("28 is summarised") << QList<double>{28} << QList<double>{2.8} << "GST : 28.00% CGST: 1.40 SGST: 1.40";
        QTest::newRow("a refund sum is not a part") << QList<double>{12} << QList<double>{-3} << "";
        // Halves of an odd paisa: CGST and SGST still add up to the GST.
        QTest::newRow("odd paisa") << QList<double>{12, 5} << QList<double>{24.11, 0.05}
                                   << "GST : 5.00% CGST: 0.03 SGST: 0.02 | GST : 12.00% CGST: 12.06 SGST: 12.05";
        // An amount of 1201 paise splits into 601 and 600. Rounding both halves on their own would
        // print 6.01 twice and add up to 12.02.
        QTest::newRow("half of a paisa tie") << QList<double>{18} << QList<double>{12.01}
                                             << "GST : 18.00% CGST: 6.01 SGST: 6.00";
    }
    void summaryText()
    {
        QFETCH(QList<double>, rates);
        QFETCH(QList<double>, sums);
        QFETCH(QString, text);
        // The map sorts by rate, so the order in the lists does not matter: the odd paisa row
        // gives 12 before 5 and expects 5 first.
        QMap<double, double> map;
        for (int i = 0; i < rates.size(); ++i)
            map.insert(rates[i], sums[i]);
        QCOMPARE(GstSummary::displayGST(map), text);
    }

    // Every ten rows the summation gives the event loop a turn.
    void summationYieldsOnLongBills()
    {
        QList<Row> rows;
        for (int i = 0; i < 9; ++i) // with the trailing empty row: 10 rows
            rows << row(QStringLiteral("R%1").arg(i), {QStringLiteral("12"), QStringLiteral("112"), QStringLiteral("1")});
        const Tab shortTab = tabWith(rows);
        QCoro::Task<QMap<double, double>> done = BillPrintFiller::calculateGSTForBill(shortTab);
        // A list of exactly ten rows finishes in the first run, without the event loop, so the
        // task is ready as soon as the call returns.
        QVERIFY(done.isReady());

        for (int i = 9; i < 25; ++i)
            rows << row(QStringLiteral("R%1").arg(i), {QStringLiteral("12"), QStringLiteral("112"), QStringLiteral("1")});
        const Tab longTab = tabWith(rows);
        bool timerRan = false;
        // A zero timer fires only when the event loop runs, so the flag shows that the loop had
        // its turn. It is started before the summation so that it is already waiting when the
        // summation pauses.
        QTimer::singleShot(0, [&timerRan] { timerRan = true; });
        QCoro::Task<QMap<double, double>> pending = BillPrintFiller::calculateGSTForBill(longTab);
        QVERIFY(!pending.isReady());
        const QMap<double, double> sums = QCoro::waitFor(std::move(pending));
        QVERIFY(timerRan);
        // The pause must not lose or repeat a row: 25 rows with 12 of GST each give 300.
        QCOMPARE(sums.value(12.0), 25 * 12.0);
    }

    // One row for each special case. The batch "Dummy001" prints with batch and expiry left blank,
    // "2 strips" is printed as typed, and −2 packs print as 2 with a total of 200. The dropped row
    // is missing altogether, which leaves three sale rows out of four.
    void rowsThatPrintSpecially()
    {
        Row placeholder = row("Manual", {QStringLiteral("12"), QStringLiteral("100"), QStringLiteral("1"),
                                         QStringLiteral("0"), false, false, QStringLiteral("Dummy001")});
        Row typed = row("Typed", {QStringLiteral("12"), QStringLiteral("100"), QStringLiteral("2 strips")});
        Row negative = row("Negative", {QStringLiteral("12"), QStringLiteral("100"), QStringLiteral("-2")});
        Row dropped = row("Dropped", {QStringLiteral("12"), QStringLiteral("100"), QStringLiteral("0")});
        dropped->isDroppedRow = true;
        Row manualReturn = row("ByHand", {QStringLiteral("5"), QStringLiteral("50"), QStringLiteral("1"),
                                          QStringLiteral("0"), false, true});
        manualReturn->isManualReturn = true;
        Row manualReturnNoBatch = row("ByHandBare", {QStringLiteral("5"), QStringLiteral("50"), QStringLiteral("1"),
                                                     QStringLiteral("0"), false, true});
        manualReturnNoBatch->isManualReturn = true;
        const Tab tab = tabWith({placeholder, typed, negative, dropped, manualReturn, manualReturnNoBatch});
        // Cleared after tabWith(), so the calculation has already run with the batch in place.
        // From here on the row's own quantity, expiry, discount and amount are all the bill can
        // draw on, and they are set by hand.
        manualReturnNoBatch->multipleBatches.clear();
        manualReturnNoBatch->quantityBulk = QStringLiteral("1");
        manualReturnNoBatch->expiry = QStringLiteral("2027-05-25");
        manualReturnNoBatch->discount = QStringLiteral("7.5");
        // 50 less 7.5 % is 46.25, held as a negative amount because it is a return. The printed
        // total keeps this sign, unlike the return with a batch, whose total is worked out again
        // and printed as a positive 50.0.
        manualReturnNoBatch->rowAmount = Money::fromDouble(-46.25);
        waitForTask(MainSalesControllers::setDataInBillModel(tab, m_page, false));

        const QList<SalesBillGridData> &sale = tab->salesBillModel->gridItems;
        QCOMPARE(sale.size(), 3);
        QVERIFY(sale.at(0).batchNumber.toString().isEmpty());
        QVERIFY(sale.at(0).expiry.toString().isEmpty());
        QCOMPARE(sale.at(0).quantity, QStringLiteral("1"));
        QCOMPARE(sale.at(1).quantity, QStringLiteral("2 strips"));
        QCOMPARE(sale.at(2).quantity, QStringLiteral("2"));
        QCOMPARE(sale.at(2).totalAmount, QStringLiteral("200.0"));

        // A manual return prints once: from its batch row when it has one.
        const QList<SalesBillGridData> &returned = tab->salesReturnBillModel->gridItems;
        QCOMPARE(returned.size(), 2);
        QCOMPARE(returned.at(0).itemName.toString(), QStringLiteral("ByHand"));
        QCOMPARE(returned.at(0).totalAmount, QStringLiteral("50.0"));
        QCOMPARE(returned.at(1).itemName.toString(), QStringLiteral("ByHandBare"));
        // The stored date 2027-05-25 is shortened to month and year, the form in which batch
        // expiries are already held.
        QCOMPARE(returned.at(1).expiry.toString(), QStringLiteral("May-27"));
        QCOMPARE(returned.at(1).discount.toString(), QStringLiteral("7.5"));
        QCOMPARE(returned.at(1).totalAmount, QStringLiteral("-46.25"));
        QCOMPARE(returned.at(1).cgst, QStringLiteral("2.5%"));
        QVERIFY(logContains(QStringLiteral("SALES      |  preparing bill data for manual return")));
    }

    // The gift voucher comes from the sale alone.
    void returnsEarnNoGiftVoucher()
    {
        Row sale = row("Sold", {QStringLiteral("12"), QStringLiteral("100"), QStringLiteral("1")});
        // The voucher is the regular price less the premium price: 100 − 96 = 4 for the one pack
        // sold. The return below would bring 3 × (100 − 90) = 30, so any mixing of the two would
        // be plain to see in the result.
        sale->multipleBatches.first()->batchInventory.regularBulkPrice = 100;
        sale->multipleBatches.first()->batchInventory.premiumBulkPrice = 96;
        Row ret = row("Back", {QStringLiteral("12"), QStringLiteral("100"), QStringLiteral("3"), "0", false, true});
        ret->multipleBatches.first()->batchInventory.regularBulkPrice = 100;
        ret->multipleBatches.first()->batchInventory.premiumBulkPrice = 90;
        const Tab tab = tabWith({sale, ret});
        tab->isPremiumCustomer = true;
        waitForTask(MainSalesControllers::setDataInBillModel(tab, m_page, false));
        QCOMPARE(tab->salesBillModel->paymentData.premiumSavings, QStringLiteral("4"));
        // The message shows two separate sums. The savings are 0.00 because no row is discounted,
        // and the 4.00 of the voucher comes from the premium price.
        QCOMPARE(tab->salesBillModel->getPremiumSavingsMessage().value(),
                 QStringLiteral("Your Total Savings: Rs. 0.00 (₹ 4.00 Gift Voucher will be added to your a/c)"));
        // The return's field is left empty and not set to "0", so a return has no voucher figure
        // at all.
        QVERIFY(tab->salesReturnBillModel->paymentData.premiumSavings.isEmpty());
    }

    void noBillOpensTheAuxiliaryReturnPreview()
    {
        // The tab holds nothing but the trailing empty row, so none of the four bill flags is set.
        // The print still goes straight to a preview, and the title is that of the last kind in
        // the choice.
        const Tab tab = tabWith({});
        print(tab);
        QCOMPARE(previewBillType(m_fixture->navigator()), QStringLiteral("RETURN PRODUCT INFORMATION"));
    }

    void auxiliaryOnlyOpensItsOwnPreview()
    {
        const Tab tab = tabWith({row("Aux", {QStringLiteral("18"), QStringLiteral("50"), QStringLiteral("1"), "0", true})});
        print(tab);
        QCOMPARE(previewBillType(m_fixture->navigator()), QStringLiteral("PRODUCT INFORMATION"));
        // An auxiliary sale without a main sale still draws its number from the run of sales.
        QVERIFY(isSaleNumber(tab->salesAuxBillModel->paymentData.invoiceNumber));
        // Filling again never clears a flag: a deleted row's bill stays offered.
        const QString number = tab->salesAuxBillModel->paymentData.invoiceNumber;
        // The empty row is all that is left, so the second fill finds nothing for the auxiliary
        // bill. Both the flag and the number stay as the first fill left them.
        tab->itemsList.removeFirst();
        waitForTask(MainSalesControllers::setDataInBillModel(tab, m_page, false));
        QVERIFY(tab->hasAuxBill);
        QCOMPARE(tab->salesAuxBillModel->paymentData.invoiceNumber, number);
    }

    void closedTabDropsThePrint()
    {
        Tab tab = tabWith({row("Alpha", {QStringLiteral("12"), QStringLiteral("112"), QStringLiteral("1")})});
        const std::weak_ptr<SalesTabModel> weak = tab;
        QCoro::Task<void> task = MainSalesControllers::onPressPrint(tab, m_page, false, 1200, 800);
        tab.reset(); // the clerk closes the tab while the number is fetched
        // The waiting print must not own the tab. If the coroutine kept a shared pointer while it
        // waits for the number, the tab would live on and this check would fail. The reset comes
        // before the event loop runs again, so the reply always finds the tab gone.
        QVERIFY(weak.expired());
        QCoro::waitFor(std::move(task));
        QCOMPARE(m_fixture->navigator()->currentPage(), m_page);
        QVERIFY(logContains(QStringLiteral("SALES      |  tab closed while fetching an invoice number, print dropped")));
    }

    // The clerk starts a new bill in the tab while the number is fetched: the
    // old bill's number and flags must not land on the new one.
    void newBillInTheTabDropsThePrint()
    {
        const Tab tab = tabWith({row("Alpha", {QStringLiteral("12"), QStringLiteral("112"), QStringLiteral("1")})});
        QCoro::Task<void> task = MainSalesControllers::onPressPrint(tab, m_page, false, 1200, 800);
        // The tab object stays alive here and is merely emptied, so checking that it still exists
        // is not enough. The print has to notice that the bill has changed since it asked for the
        // number.
        tab->clearAllDataExceptFirstRowFocus();
        QCoro::waitFor(std::move(task));
        QCOMPARE(m_fixture->navigator()->currentPage(), m_page);
        QVERIFY(!tab->hasSalesBill);
        QVERIFY(tab->salesBillModel->paymentData.invoiceNumber.isEmpty());
        QVERIFY(logContains(QStringLiteral("SALES      |  tab started a new bill while fetching an invoice number, print dropped")));
        // A null tab is turned down with false, before anything is filled.
        QVERIFY(!waitForTask(MainSalesControllers::setDataInBillModel(nullptr, m_page, false)));
    }

    void invoiceNumberFailuresGiveNoNumber()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        // A reply that is not JSON gives an empty number and a log line, not an exception for the
        // caller to handle.
        server.setReply(QStringLiteral("/getInvoiceNumber/"), {200, "not json", "text/plain"});
        QCOMPARE(QCoro::waitFor(InvoiceServices::generateOrderIdSuffix(m_page)), QString());
        QVERIFY(logContains(QStringLiteral("Error fetching data: ")));
        // The number may come as a JSON number as well as text; 41 is handed on as "41". The
        // second argument of the call asks for the return run, seen in the query as type=return.
        server.setReply(QStringLiteral("/getInvoiceNumber/"), {200, R"({"invoice_number": 41})"});
        QCOMPARE(QCoro::waitFor(InvoiceServices::generateOrderIdSuffix(m_page, true)), QStringLiteral("41"));
        QCOMPARE(server.requests().last().query, QStringLiteral("type=return"));

        // The first failure has already logged the same line. Without this reset the last check
        // would pass on that old line, even if the unreachable server logged nothing.
        Logger::resetForTesting();
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        QCOMPARE(QCoro::waitFor(InvoiceServices::generateOrderIdSuffix(m_page)), QString());
        QVERIFY(logContains(QStringLiteral("Error fetching data: ")));
    }

    // A kind whose two bills both carry numbers asks for none.
    void numberedKindAsksForNone()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply(QStringLiteral("/getInvoiceNumber/"), {200, R"({"invoice_number": "N-1"})"});
        const Tab tab = tabWith({});
        // One numbered bill is not enough to skip the request: while the auxiliary bill has none,
        // the sale kind still asks and gets N-1. Once both carry a number the answer is an empty
        // string and nothing is sent. The return kind is judged by its own two bills, so three
        // calls make two requests.
        tab->salesBillModel->paymentData.invoiceNumber = QStringLiteral("A");
        QCOMPARE(QCoro::waitFor(MainSalesControllers::getSalesInvoiceNumber(tab, m_page)), QStringLiteral("N-1"));
        tab->salesAuxBillModel->paymentData.invoiceNumber = QStringLiteral("A");
        QCOMPARE(QCoro::waitFor(MainSalesControllers::getSalesInvoiceNumber(tab, m_page)), QString());
        QCOMPARE(QCoro::waitFor(MainSalesControllers::getSalesInvoiceNumber(tab, m_page, true)), QStringLiteral("N-1"));
        QCOMPARE(server.countFor(QStringLiteral("/getInvoiceNumber/")), 2);
    }

    // The choice dialog of a tab that closed meanwhile opens nothing.
    void choiceForAClosedTabOpensNothing()
    {
        Tab tab = tabWith({});
        // The flags are set by hand because the dialog makes its buttons from them when it is
        // built. A bill whose flag is not set gets no button, and button() gives null for its
        // label.
        tab->hasSalesBill = true;
        tab->hasReturnBill = true;
        BillOptionDialog dialog(1200, 800, tab, m_page);
        QPushButton *gst = dialog.button(QStringLiteral("GST Invoice"));
        QVERIFY(gst);
        QVERIFY(!dialog.button(QStringLiteral("Other Product Information")));
        // The dialog holds no share in the tab, so this ends the tab while the buttons remain. The
        // click then finds no tab, and the dialog closes as rejected instead of opening a preview.
        tab.reset();
        dialog.open();
        QTest::mouseClick(gst, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(m_fixture->navigator()->currentPage(), m_page);
        QVERIFY(logContains(QStringLiteral("SALES      |  bill choice of a closed tab dropped")));
    }

    // Against a scripted service: the terminal of a past sale, and a failed number.
    void pastSaleTerminalAndFailedNumber()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply(QStringLiteral("/getPosNameBasedOnPosID/"),
                        {200, R"({"posDetails": {"posName": "Counter 7", "posID": "POS 7"}})"});
        // The service refuses the number for the whole test. Unlike a closed tab this does not
        // stop the print: the bill is filled with an empty number.
        server.setReply(QStringLiteral("/getInvoiceNumber/"), {500, R"({"error": "down"})"});
        const Tab tab = tabWith({row("Alpha", {QStringLiteral("12"), QStringLiteral("112"), QStringLiteral("1")})});
        // The space and the ampersand must be encoded in the query. A bare & would end the value
        // at "POS 7" and start another parameter.
        tab->posID = QStringLiteral("POS 7&x");
        print(tab, true);
        QCOMPARE(tab->customerBillInfo->posName, QStringLiteral("Counter 7"));
        QCOMPARE(server.countFor(QStringLiteral("/getPosNameBasedOnPosID/")), 1);
        // The terminal is looked up before the invoice number is asked for, so it is the first
        // request. A past sale takes its terminal name from this lookup by posID and not from the
        // current session.
        QCOMPARE(server.requests().first().query, QStringLiteral("posID=POS%207%26x"));
        // The number could not be had: the preview opens all the same.
        QVERIFY(tab->salesBillModel->paymentData.invoiceNumber.isEmpty());
        QCOMPARE(previewBillType(m_fixture->navigator()), QStringLiteral("GST INVOICE"));
        QVERIFY(logContains(QStringLiteral("Error: 500")));

        // The second print of the same tab must not keep "Counter 7" from the first. A lookup that
        // fails clears the name.
        server.setReply(QStringLiteral("/getPosNameBasedOnPosID/"), {404, R"({"error": "Request not found"})"});
        print(tab, true);
        QCOMPARE(tab->customerBillInfo->posName, QString());
    }
};

// Supplies main() with the QApplication that the windows, dialogs and mouse clicks need. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestBillPrintHandoff)
#include "test_bill_print_handoff.moc"

// The main grid's Submit against the stand-in: a valid bill is posted with
// the spinner shown meanwhile and the grid left with one empty row; a bill
// whose cell fails its check is refused with the message under the grid and
// nothing posted.
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "core/session/store_settings.h"
#include "root/app_states.h"
#include "sales/controllers/bill_message.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/common_sales_provider.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/controllers/sales_submission_seams.h"
#include "sales/grid/sales_grid_section.h"
#include "sales/grid/sales_tab_provider_wrapper.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/fake_platform_services.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "widgets/buttons/highlighted_button.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>

namespace {

// Builds a row with one batch whose rate, MRP and quantities agree, so a test can break a single
// cell and know which check refuses the bill. The discount argument reaches only the row; the
// batch keeps its 5, so passing "5" makes the two agree.
std::shared_ptr<SalesGridData> soldRow(const QString &discount)
{
    auto row = std::make_shared<SalesGridData>();
    row->skuID = row->selectedItem.skuID = QStringLiteral("SKU-000001");
    row->itemName = row->selectedItem.medicineName = QStringLiteral("Item SKU-000001");
    row->selectedItem.pack = row->pack = row->packController = QStringLiteral("10 Tablets");
    row->selectedItem.gst = row->gst = QStringLiteral("12");
    row->selectedItem.hsn = QStringLiteral("3004");
    // The row is sold at 5 while selectedItem keeps 12. 5 is among the rates named in the message
    // that aFailedCellCheckRefusesTheBill expects and 12 is not, so tests put 12 back on the row
    // to make it fail.
    row->gst = QStringLiteral("5");
    row->mrp = QStringLiteral("29.02");
    row->discount = discount;
    row->expiry = QStringLiteral("Sep-29");
    row->originalExpiryDate = QStringLiteral("25/09/2029");
    auto batch = std::make_shared<SalesMultipleBatchGridData>();
    batch->batchNo = QStringLiteral("RP20242");
    batch->quantityBulk = QStringLiteral("2");
    batch->quantityLoose = QStringLiteral("0");
    batch->sellRate = QStringLiteral("25");
    batch->mrp = QStringLiteral("29.02");
    batch->discount = QStringLiteral("5");
    batch->gst = QStringLiteral("5");
    batch->expiry = QStringLiteral("Sep-29");
    batch->originalExpiryDate = QStringLiteral("25/09/2029");
    batch->batchInventory.inventoryID = QStringLiteral("INV-000002");
    batch->batchInventory.batchNo = batch->batchNo;
    row->multipleBatches = {batch};
    // Repeats the quantities of the only batch, 2 bulk and 0 loose; change both together.
    row->quantityBulk = QStringLiteral("2");
    row->quantityLoose = QStringLiteral("0");
    return row;
}

} // namespace

// QtTest calls initTestCase once, then init and cleanup around every test function and every data
// row. The sales session, store settings, seams and platform services are global, so init sets
// them again each time to keep one test's bill from reaching the next.
class TestSalesGridSubmit : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    FakePlatform m_platform;

    // The tab is shared with the sales session, which holds the same object, so a test sees what
    // the submission does to it. The section is a borrowed pointer into the page's widgets and
    // must not be used after cleanup drops the fixture.
    struct Opened {
        std::shared_ptr<SalesTabModel> tab;
        SalesGridSection *section = nullptr;
    };

    // Puts a bill into the session as the current tab, works out its totals and shows the main
    // grid over it. Tests read totalAmountNet from the result straight away to set the payment, so
    // the calculation has to be finished before this returns.
    Opened open(QList<std::shared_ptr<SalesGridData>> rows)
    {
        auto tab = std::make_shared<SalesTabModel>();
        tab->itemsList = std::move(rows);
        tab->selectedCustomer.userID = QStringLiteral("CUS-0002");
        tab->selectedCustomer.name = QStringLiteral("Vikram Nair");
        tab->selectedCustomer.phoneNo = QStringLiteral("+919000001002");
        SalesModel::session().tabs().append(SalesTab{tab, nullptr});
        // Indexes count from zero, so the last entry is the size minus one: with a single tab this
        // selects 0.
        SalesModel::session().currentSalesTabIndex = int(SalesModel::session().salesViewModel().size()) - 1;
        CommonSalesController::completeCalculationController(*tab);
        QWidget *page = m_fixture->pushPage();
        auto *layout = new QVBoxLayout(page);
        SalesGridSection::Config config;
        config.height = 700;
        config.width = 1200;
        auto *wrapper = SalesTabProviderWrapper::mainGrid(tab, AppStates::get<CommonSalesProvider>(),
                                                         AppStates::get<MainSalesControllers>(), config);
        layout->addWidget(wrapper);
        m_fixture->window()->show();
        // The cast is unchecked: it relies on mainGrid having built a SalesGridSection.
        return {tab, static_cast<SalesGridSection *>(wrapper->gridSection())};
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    // A failed QVERIFY in here makes QtTest skip the test function, so no test runs against a
    // half-prepared session.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_platform = FakePlatform::install();
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().tabs().clear();
        StoreSettings::isCrossSalesAllowed = false;
        StoreSettings::allowNegativeInventoryAdjustment = false;
        StoreSettings::autoSendBillWithDefaultWhatsappMsg = false;
        SalesSubmissionSeams::reset();
        // Replaces the prescription alert with one that returns at once, so the submission has no
        // dialog to wait on. It is set after the reset above so that the reset cannot undo it.
        SalesSubmissionSeams::prescriptionAlert = [](std::shared_ptr<SalesTabModel>, QWidget *) {};
        BillMessage::session().whatsappDelayMs = 3000;
        QVERIFY(useStandInSession(m_backend));
    }
    void cleanup()
    {
        SalesSubmissionSeams::reset();
        SalesModel::session().resetSalesViewModel();
        PlatformServices::clear();
        m_fixture.reset();
    }

    void submitPostsTheBillWithTheSpinner()
    {
        Opened grid = open({soldRow(QStringLiteral("5"))});
        // Guards the payment below: with a net total of zero the test would be paying nothing.
        QVERIFY(grid.tab->totalAmountNet.toDouble() > 0);
        grid.tab->paymentModeAmounts = {{QStringLiteral("Cash"), qint64(grid.tab->totalAmountNet.roundedRupees())}};
        QVERIFY(grid.section->isSubmitEnabled());
        bool spinnerSeen = false;
        // The loading state comes and goes while the test waits, so a timer samples it every 5 ms
        // from the event loop that the QTRY macros turn. The lambda holds references to locals;
        // the timer is declared after them and so is destroyed first.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (grid.section->submitButton()->isLoading() && !grid.section->submitButton()->isEnabled())
                spinnerSeen = true;
        });
        watch.start(5);
        grid.section->submitButton()->click();
        // Either sign counts as success. Once the tab turns into a new bill the invoice number may
        // already be gone between two polls, and the emptied first row then shows that the sale
        // went through.
        QTRY_VERIFY_WITH_TIMEOUT(!grid.tab->invoiceID.isEmpty() || grid.tab->itemsList.at(0)->skuID.isEmpty(), 15000);
        QTRY_VERIFY(!grid.tab->isSubmitLoading);
        QVERIFY(spinnerSeen);
        // The tab is a new bill again: one empty row on screen.
        QTRY_COMPARE(grid.tab->itemsList.size(), 1);
        // The bill had one row before the submit too, so the count alone proves nothing; the empty
        // skuID tells the new row from the sold one.
        QVERIFY(grid.tab->itemsList.at(0)->skuID.isEmpty());
        // The table is waited for separately from the model, as its rows may catch up later.
        QTRY_COMPARE(grid.section->tableRowCount(), 1);
        QTRY_VERIFY(!grid.section->submitButton()->isLoading());
    }

    // The press greys Submit and shows the spinner before the event loop
    // turns once; a press meanwhile posts nothing, and the button comes back
    // however the submission ends.
    void submitGreysAtOnceUntilTheSubmissionEnds_data()
    {
        QTest::addColumn<QByteArray>("invoiceReply");
        QTest::addColumn<int>("orderStatus");
        QTest::addColumn<int>("ordersPosted");
        QTest::addColumn<bool>("enabledAfter");
        // After a posted sale the tab is an empty new bill, so the button stops loading but stays
        // disabled.
        QTest::newRow("sale posted") << QByteArray(R"({"invoice_number":"MG-000031"})") << 200 << 1 << false;
        // Without an invoice number the submission ends before the order request, hence 0 orders,
        // and the bill stays ready for another press.
        QTest::newRow("no invoice number") << QByteArray("{}") << 200 << 0 << true;
        // The order does go out once and is answered with 500; the bill is kept, so Submit is
        // enabled again.
        QTest::newRow("sale refused") << QByteArray(R"({"invoice_number":"MG-000031"})") << 500 << 1 << true;
    }

    void submitGreysAtOnceUntilTheSubmissionEnds()
    {
        QFETCH(QByteArray, invoiceReply);
        QFETCH(int, orderStatus);
        QFETCH(int, ordersPosted);
        QFETCH(bool, enabledAfter);
        ScriptedServer server;
        server.setReply(QStringLiteral("/getInvoiceNumber/"), {200, invoiceReply});
        server.setReply(QStringLiteral("/createSalesOrderWrapper/"),
                        {orderStatus, orderStatus == 200 ? QByteArray(R"({"mainInvoiceID":"BRI-31"})") : "{}"});
        // From here requests go to the scripted server, which counts them by path. The replies are
        // set first so that no request meets an unprepared path.
        ApiConstants::setBaseUrl(server.baseUrl());
        Opened grid = open({soldRow(QStringLiteral("5"))});
        grid.tab->paymentModeAmounts = {{QStringLiteral("Cash"), qint64(grid.tab->totalAmountNet.roundedRupees())}};
        QTRY_VERIFY(grid.section->isVisible());
        QCoreApplication::processEvents(); // nothing of the opening left to run
        HighlightedButton *button = grid.section->submitButton();
        QVERIFY(button->isEnabled());
        QVERIFY(!button->isLoading());

        // click() runs the handler synchronously, and no event loop turns before the checks below.
        // They therefore hold only if the flag, the spinner and the greying are all set before the
        // submission first suspends.
        button->click();
        QVERIFY(grid.tab->isSubmitting);
        QVERIFY(button->isLoading());
        QVERIFY(!button->isEnabled());
        QVERIFY(!grid.section->isSubmitEnabled());
        // A second press, and a second call, while the first runs.
        button->click();
        // Qt ignores click() on a disabled button, so the press above tests only the greying.
        // Calling submit() directly goes round the button and needs the section's own guard.
        // waitFor turns the event loop, so the first submission may progress meanwhile.
        QCoro::waitFor(grid.section->submit());

        QTRY_VERIFY_WITH_TIMEOUT(!grid.tab->isSubmitting, 15000);
        QTRY_VERIFY(!button->isLoading());
        QCOMPARE(button->isEnabled(), enabledAfter);
        // Had the second press or the direct call got through, this count would be above 1.
        QCOMPARE(server.countFor(QStringLiteral("/getInvoiceNumber/")), 1);
        QCOMPARE(server.countFor(QStringLiteral("/createSalesOrderWrapper/")), ordersPosted);
    }

    void aFailedCellCheckRefusesTheBill()
    {
        auto row = soldRow(QStringLiteral("5"));
        row->gst = QStringLiteral("12");
        Opened grid = open({row});
        grid.tab->paymentModeAmounts = {{QStringLiteral("Cash"), qint64(grid.tab->totalAmountNet.roundedRupees())}};
        // Submit is enabled even with a bad cell: the check runs on the press, not while the bill
        // is edited.
        QVERIFY(grid.section->isSubmitEnabled());
        grid.section->submitButton()->click();
        QTRY_VERIFY(!grid.tab->errorProvider->errors.isEmpty());
        // Keeps the event loop turning a little after the refusal, so that a late post or a reset
        // of the row would show in the checks below.
        QTest::qWait(100);
        QVERIFY(grid.tab->invoiceID.isEmpty()); // nothing posted
        QCOMPARE(grid.tab->itemsList.at(0)->gst, QStringLiteral("12")); // nothing typed lost
        // Rows are numbered from 1 in messages, so itemsList.at(0) is Row-1.
        const QString message =
            QStringLiteral("Row-1 Please enter correct value in GST column, it can be only 0%, 5%, 18% and 40%");
        QVERIFY(grid.tab->errorProvider->errors.contains(message));
        QTRY_VERIFY(grid.section->shownErrors().contains(message));
        QVERIFY(!grid.tab->isSubmitLoading);
    }

    // Submit pressed by keys and refused: the keys go to the first cell that failed its
    // check, not to whatever control follows the greyed button.
    void aRefusedBillGivesTheKeysToTheFailingCell_data()
    {
        // The text selects the branch in the test; any value other than "gst" and "discount and
        // gst" falls to the two-batch case.
        QTest::addColumn<QString>("failing");
        QTest::newRow("the item row's GST") << "gst";
        QTest::newRow("a batch row's MRP, the line over two batches") << "batch mrp";
        QTest::newRow("the first of two failing cells") << "discount and gst";
    }

    void aRefusedBillGivesTheKeysToTheFailingCell()
    {
        QFETCH(QString, failing);
        auto row = soldRow(QStringLiteral("5"));
        // The handle is looked up on the tab's rows as they stand after the refusal.
        std::function<const FocusHandle *(const SalesGridData &)> expected;
        if (failing == QLatin1String("gst")) {
            row->gst = QStringLiteral("12");
            expected = [](const SalesGridData &r) { return &r.gstFocus; };
        } else if (failing == QLatin1String("discount and gst")) {
            row->discount = QStringLiteral("150");
            row->gst = QStringLiteral("12");
            // Both cells are bad, and the discount is the one expected to get the keys, which pins
            // the order in which failing cells are ranked.
            expected = [](const SalesGridData &r) { return &r.discountFocus; };
        } else {
            // As a sale beyond the stock leaves it: the placeholder batch without an MRP.
            auto placeholder = std::make_shared<SalesMultipleBatchGridData>(*row->multipleBatches.first());
            placeholder->batchNo = placeholder->batchInventory.batchNo = QStringLiteral("Dummy001");
            placeholder->batchInventory.inventoryID = QStringLiteral("Dummy001");
            placeholder->mrp = QStringLiteral("0");
            placeholder->sellRate = QStringLiteral("0");
            row->multipleBatches.append(placeholder);
            row->hasMultipleBatches = true;
            // With two batches the item row shows "*" instead of a single value, so the MRP that
            // fails is the one on the batch row.
            row->mrp = row->discount = row->sellRate = QStringLiteral("*");
            // The placeholder was appended after the original batch, so it sits at index 1.
            expected = [](const SalesGridData &r) { return &r.multipleBatches.at(1)->mrpFocus; };
        }
        Opened grid = open({row});
        grid.tab->paymentModeAmounts = {{QStringLiteral("Cash"), qint64(grid.tab->totalAmountNet.roundedRupees())}};
        grid.section->refreshNow();
        QVERIFY(grid.section->isSubmitEnabled());
        QPushButton *submit = grid.section->submitButton();
        submit->setFocus();
        // Focus arrives only once the window is active, so it is waited for; otherwise the key
        // press would not start from a focused Submit.
        QTRY_VERIFY(submit->hasFocus());
        QTest::keyClick(submit, Qt::Key_Return);
        QTRY_VERIFY(!grid.tab->errorProvider->errors.isEmpty());
        QTRY_VERIFY(!grid.tab->isSubmitLoading);
        QVERIFY(grid.tab->invoiceID.isEmpty());
        QCOMPARE(grid.tab->itemsList.size(), 1);
        const FocusHandle *handle = expected(*grid.tab->itemsList.at(0));
        // A handle can take focus only when bound to a cell's widget, so binding is checked first
        // and a failure shows which of the two went wrong.
        QTRY_VERIFY(handle->isBound());
        QTRY_VERIFY(handle->hasFocus());
    }
};

// Supplies main() with a QApplication. The moc include after it is needed because the Q_OBJECT
// class is defined in a source file, not a header.
QTEST_MAIN(TestSalesGridSubmit)
#include "test_sales_grid_submit.moc"

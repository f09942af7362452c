// A voucher redeemed by OTP stays with its bill: a recalculation clears the
// amounts typed but not the voucher, the sale carries it, and a bill edited
// below the voucher's minimum is refused with the voucher's message.
#include "core/network/api_constants.h"
#include "root/app_states.h"
#include "sales/controllers/bill_message.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/controllers/sales_submission_seams.h"
#include "sales/controllers/voucher_redemption.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

namespace {

// One sold row of packs at a rate the calculation works the amount out from.
std::shared_ptr<SalesGridData> soldRow(const QString &packs)
{
    // At a rate of 50 without discount, 4 packs come to 200 and 5 to 250. The GST of 12 adds
    // nothing on top of that.
    auto row = std::make_shared<SalesGridData>();
    row->skuID = row->selectedItem.skuID = QStringLiteral("SKU-000001");
    row->itemName = row->selectedItem.medicineName = QStringLiteral("Parsanvo 500 10 Tablets");
    row->selectedItem.pack = QStringLiteral("10 Tablets");
    row->selectedItem.gst = QStringLiteral("12");
    row->originalExpiryDate = QStringLiteral("25/09/2029");
    row->quantityBulk = packs;
    row->quantityLoose = QStringLiteral("0");
    row->discount = QStringLiteral("0");
    // The batch repeats the row's pack count, and the two have to agree. setPacks keeps them so
    // when a case edits the bill.
    auto batch = std::make_shared<SalesMultipleBatchGridData>();
    batch->batchNo = batch->batchInventory.batchNo = QStringLiteral("RP20242");
    batch->batchInventory.inventoryID = QStringLiteral("INV-000002");
    batch->quantityBulk = packs;
    batch->quantityLoose = QStringLiteral("0");
    batch->mrp = QStringLiteral("50");
    batch->discount = QStringLiteral("0");
    batch->sellRate = QStringLiteral("50");
    batch->expiry = QStringLiteral("Sep-29");
    batch->originalExpiryDate = QStringLiteral("25/09/2029");
    row->multipleBatches.append(batch);
    return row;
}

void setPacks(SalesGridData &row, const QString &packs)
{
    // Changes quantities only: the totals stay old until completeCalculationController runs. The
    // row needs at least one batch, because first() must not be called on an empty list.
    row.quantityBulk = packs;
    row.multipleBatches.first()->quantityBulk = packs;
}

} // namespace

class TestVoucherRedemption : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;

    MainSalesControllers *sales() const { return AppStates::get<MainSalesControllers>(); }

    std::shared_ptr<SalesTabModel> openTab(const QString &packs)
    {
        auto tab = std::make_shared<SalesTabModel>();
        tab->itemsList = {soldRow(packs)};
        tab->selectedCustomer.userID = QStringLiteral("CUS-0002");
        tab->selectedCustomer.name = QStringLiteral("Vikram Nair");
        tab->selectedCustomer.phoneNo = QStringLiteral("+919000001002");
        // The session and the returned pointer share this one tab, so edits a case makes through
        // the pointer are edits to the current bill.
        SalesModel::session().tabs().replaceAll({SalesTab{tab, nullptr}});
        SalesModel::session().currentSalesTabIndex = 0;
        // Works out the totals, so the bill comes back with its amount ready: 200 for 4 packs.
        CommonSalesController::completeCalculationController(*tab);
        return tab;
    }

    QString otpFor(const QString &code) const
    {
        // The backend's outbox lies beside its database and holds one JSON object per line.
        QFile file(QFileInfo(m_backend.dbPath()).absoluteDir().filePath(QStringLiteral("voucher_otp_outbox.jsonl")));
        QString otp;
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            while (!file.atEnd()) {
                const QJsonObject message = QJsonDocument::fromJson(file.readLine()).object();
                // The loop does not stop at a match, so the newest OTP for the code wins. With no
                // match or no file the result is empty, and redeem's length check fails.
                if (message.value("voucherCode").toString() == code)
                    otp = message.value("otp").toString();
            }
        return otp;
    }

    // The payment dialog's steps: code, OTP, then the rest paid in cash.
    void redeem(const std::shared_ptr<SalesTabModel> &tab, const QString &code)
    {
        QVERIFY(useStandInSession(m_backend));
        tab->voucherCodeController = code;
        // The OTP can be read from the outbox only after this step, so the task must have ended
        // before otpFor is called.
        waitForTask(sales()->functionsToCallFromAmountInputBasedOnField("Code", tab, code, m_fixture->pushPage()));
        QVERIFY2(tab->isVoucherChecked, qPrintable(tab->voucherMessage));
        const QString otp = otpFor(code);
        QCOMPARE(otp.size(), 6);
        tab->voucherOtpController = otp;
        // The second step checks the OTP and marks the voucher verified, which also makes it count
        // among the bill's payments.
        waitForTask(sales()->functionsToCallFromAmountInputBasedOnField("OTP", tab, otp, m_fixture->pushPage()));
        QVERIFY2(tab->isVoucherVerified, qPrintable(tab->voucherMessage));
    }
    static void payRestInCash(SalesTabModel &tab)
    {
        // value() gives 0 when no voucher is counted, so the whole bill would then be paid in
        // cash. With a voucher of 100 on a bill of 250 the cash is 150.
        const qint64 voucher = tab.paymentModeAmounts.value(QStringLiteral("Voucher"));
        tab.cashAmountController = QString::number(tab.totalAmountNet.roundedRupees() - voucher);
        // Setting the cash text alone changes no balance; this call turns the typed amounts into
        // payments and the unsettled rest.
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(tab);
        QCOMPARE(tab.unsettledBalance, 0);
    }
    static QJsonObject saleBody(const ScriptedServer &server)
    {
        // Returns the first order posted, or an empty object if none was.
        for (const RecordedRequest &r : server.requests())
            if (r.path == "/createSalesOrderWrapper/")
                return QJsonDocument::fromJson(r.body).object();
        return {};
    }

private Q_SLOTS:
    // One backend serves all cases. If it does not start, Qt Test runs none of them, and its
    // output becomes the failure message.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        SalesModel::session().resetSalesViewModel();
        // The seams are shared by the whole process, so they go back to their defaults before this
        // case puts in its own.
        SalesSubmissionSeams::reset();
        SalesSubmissionSeams::prescriptionAlert = [](std::shared_ptr<SalesTabModel>, QWidget *) {};
        SalesSubmissionSeams::loadHistoricalSales = [](QWidget *) -> QCoro::Task<void> { co_return; };
        BillMessage::session().whatsappDelayMs = 3000;
    }
    void cleanup()
    {
        SalesSubmissionSeams::reset();
        SalesModel::session().resetSalesViewModel();
        m_fixture.reset();
    }

    void theMinimumOfARedeemedVoucher_data()
    {
        QTest::addColumn<bool>("redeemed");
        QTest::addColumn<double>("saleAmount");
        QTest::addColumn<QString>("refusal");
        const QString below = QStringLiteral("This voucher can only be redeemed on order value above Rs. 500.");
        QTest::newRow("no voucher") << false << 10.0 << QString();
        QTest::newRow("above") << true << 600.0 << QString();
        // An amount equal to the minimum passes; refusal starts at the first paisa below it.
        QTest::newRow("equal") << true << 500.0 << QString();
        QTest::newRow("a paisa below") << true << 499.99 << below;
        QTest::newRow("far below") << true << 120.0 << below;
    }
    void theMinimumOfARedeemedVoucher()
    {
        QFETCH(bool, redeemed);
        QFETCH(double, saleAmount);
        QFETCH(QString, refusal);
        // The tab is never put into the session: the check needs only the voucher and the total
        // held on the tab itself.
        SalesTabModel tab;
        // The voucher's last field is its minimum order value, here 500; the one before it is its
        // worth.
        if (redeemed)
            tab.redeemedVoucher = BillVoucher{QStringLiteral("5700000500"), QStringLiteral("75"), 500};
        tab.totalAmount = Money::fromDouble(saleAmount);
        // No refusal comes back as an empty optional, which value_or turns into the empty text the
        // passing rows expect.
        QCOMPARE(VoucherRedemption::minimumRefusal(tab).value_or(QString()), refusal);
        // Two conditions, one written as a number and one as text, give 500. So text is read as
        // well, and the first condition is not simply taken.
        QCOMPARE(VoucherRedemption::minOrderValueOf(QJsonObject{
                     {"voucherRedemptionConditions",
                      QJsonArray{QJsonObject{{"minOrderValue", 100}}, QJsonObject{{"minOrderValue", "500"}}}}}),
                 500);
    }

    // A recalculation takes the amounts typed and keeps the redeemed voucher
    // as a payment; a new bill or a new customer takes the voucher too.
    void aRecalculationKeepsTheRedeemedVoucher_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("recalculation") << "recalculate";
        QTest::newRow("payment dialog closed") << "close";
        QTest::newRow("new bill") << "clear";
        QTest::newRow("new customer") << "customer";
    }
    void aRecalculationKeepsTheRedeemedVoucher()
    {
        QFETCH(QString, then);
        auto tab = openTab(QStringLiteral("4")); // 200
        // The voucher is placed on the tab by hand, so this case needs no backend. Its minimum of
        // 0 keeps the minimum rule out of the way.
        tab->redeemedVoucher = BillVoucher{QStringLiteral("5100000100"), QStringLiteral("100"), 0};
        tab->isVoucherVerified = true;
        tab->voucherAmountController = tab->voucherValueController = QStringLiteral("100");
        tab->cashAmountController = QStringLiteral("100");
        // Cash 100 and voucher 100 settle the 200 in full before the bill is disturbed.
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*tab);
        QCOMPARE(tab->paymentModeAmounts, (QMap<QString, qint64>{{"Cash", 100}, {"Voucher", 100}}));

        if (then == "recalculate") {
            setPacks(*tab->itemsList.first(), QStringLiteral("6")); // 300
            CommonSalesController::completeCalculationController(*tab);
        } else if (then == "close") {
            tab->resetPaymentDetails();
        } else if (then == "clear") {
            tab->clearAllData();
        } else {
            tab->clearCustomerData();
        }
        // Typed cash goes in all four variants; only the voucher's fate differs.
        QVERIFY(tab->cashAmountController.isEmpty());
        QVERIFY(!tab->paymentModeAmounts.contains("Cash"));
        // A voucher belongs to one bill and one customer, so it outlives a recalculation or a
        // closed dialog, but not a cleared bill or customer.
        const bool kept = then == "recalculate" || then == "close";
        QCOMPARE(tab->redeemedVoucher.has_value(), kept);
        QCOMPARE(tab->isVoucherVerified, kept);
        QCOMPARE(tab->voucherAmountController, kept ? QStringLiteral("100") : QString());
        if (then == "recalculate") {
            QCOMPARE(tab->paymentModeAmounts, (QMap<QString, qint64>{{"Voucher", 100}}));
            // The new total of 300 less the voucher's 100.
            QCOMPARE(tab->unsettledBalance, 200);
        }
        // The payment dialog counts it again with what is typed next.
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*tab);
        // A dropped voucher has no entry in the map, so value() gives 0.
        QCOMPARE(tab->paymentModeAmounts.value("Voucher"), kept ? 100 : 0);
    }

    // Verified by OTP on the stand-in, then a quantity changed: the sale
    // still carries the voucher payment.
    void theVoucherGoesWithTheSaleAfterAnEdit()
    {
        auto tab = openTab(QStringLiteral("4")); // 200
        redeem(tab, QStringLiteral("5100000100"));
        QCOMPARE(tab->paymentModeAmounts.value("Voucher"), 100);
        // Settles the bill at 200 with 100 in cash, so that the edit below has a typed amount to
        // clear.
        payRestInCash(*tab);

        setPacks(*tab->itemsList.first(), QStringLiteral("5")); // 250
        CommonSalesController::completeCalculationController(*tab);
        QCOMPARE(tab->totalAmountNet.roundedRupees(), 250);
        // The recalculation cleared the cash, so it is typed again, now 150.
        payRestInCash(*tab);

        ScriptedServer server;
        // Submitting asks for an invoice number as well as posting the order, so both replies have
        // to be scripted.
        server.setReply("/getInvoiceNumber/", {200, R"({"invoice_number":"MG-000021"})"});
        server.setReply("/createSalesOrderWrapper/", {200, R"({"mainInvoiceID":"BRI-21"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        waitForTask(sales()->onPressSubmit(tab, m_fixture->pushPage(), 700, 1000));
        QCOMPARE(server.countFor("/createSalesOrderWrapper/"), 1);
        // Payments are gathered by method, so their order in the posted array does not matter.
        // Cash 150 and voucher 100 add up to the 250 billed.
        QMap<QString, double> paid;
        for (const QJsonValue &v : saleBody(server).value("mainOrderObject").toObject().value("paymentArray").toArray())
            paid.insert(v.toObject().value("paymentMethod").toString(), v.toObject().value("paymentAmount").toDouble());
        QCOMPARE(paid, (QMap<QString, double>{{"Cash", 150.0}, {"Voucher", 100.0}}));
        // The bill is done: the next one starts without the voucher.
        QVERIFY(!tab->redeemedVoucher);
    }

    // A bill edited below the redeemed voucher's minimum is not posted: the
    // voucher's message says why.
    void aBillBelowTheVoucherMinimumIsNotPosted()
    {
        auto tab = openTab(QStringLiteral("12")); // 600
        redeem(tab, QStringLiteral("5700000500"));
        QCOMPARE(tab->paymentModeAmounts.value("Voucher"), 75);
        payRestInCash(*tab);

        setPacks(*tab->itemsList.first(), QStringLiteral("8")); // 400
        CommonSalesController::completeCalculationController(*tab);
        // The 400 is fully paid, 325 of it in cash, so an unsettled balance cannot be what stops
        // the bill.
        payRestInCash(*tab);

        ScriptedServer server;
        // Good replies are scripted even though nothing should be posted, so the count of zero
        // below comes from the refusal and not from a failed request. The second submit uses them
        // too.
        server.setReply("/getInvoiceNumber/", {200, R"({"invoice_number":"MG-000022"})"});
        server.setReply("/createSalesOrderWrapper/", {200, R"({"mainInvoiceID":"BRI-22"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        waitForTask(sales()->onPressSubmit(tab, m_fixture->pushPage(), 700, 1000));
        QCOMPARE(server.countFor("/createSalesOrderWrapper/"), 0);
        QVERIFY2(tab->errorProvider->errors.contains(
                     QStringLiteral("This voucher can only be redeemed on order value above Rs. 500.")),
                 qPrintable(tab->errorProvider->errors.join('|')));
        // A refusal keeps the voucher and ends the submission, so the same bill can be corrected
        // and sent again without another OTP.
        QVERIFY(tab->redeemedVoucher);
        QVERIFY(!tab->isSubmitting);

        // Back above the minimum, the bill goes with its voucher.
        setPacks(*tab->itemsList.first(), QStringLiteral("10")); // 500
        CommonSalesController::completeCalculationController(*tab);
        // Ten packs come to exactly the minimum of 500, which is enough; 425 is paid in cash.
        payRestInCash(*tab);
        waitForTask(sales()->onPressSubmit(tab, m_fixture->pushPage(), 700, 1000));
        // The same server has counted since the refused attempt, so 1 means that only this second
        // submit was posted.
        QCOMPARE(server.countFor("/createSalesOrderWrapper/"), 1);
    }
};

QTEST_MAIN(TestVoucherRedemption)
#include "test_voucher_redemption.moc"

// Under a C library locale that writes decimals with a comma (as a German
// machine's, which QCoreApplication adopts), a bill is worked out, printed
// and its order written with the same numbers as anywhere else.
#include "core/calculations/money.h"
#include "core/calculations/money_utils.h"
#include "core/calculations/number_text.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/session/session_context.h"
#include "core/session/store_settings.h"
#include "core/utils/rounding.h"
#include "printing/models/sales_bill_model.h"
#include "printing/pdf/pdf_bottom_section.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "core/network/api_constants.h"
#include "root/app_states.h"
#include "support/app_fixture.h"
#include "support/comma_decimal_locale.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>
#include <cstdio>
#include <memory>

namespace {

// Builds a grid row with a single batch, its values given as text. Discount, quantities and GST go
// into both the row and its batch and must agree; the MRP is set on the batch alone.
std::shared_ptr<SalesGridData> itemRow(const QString &sku, const QString &gst, const QString &mrp,
                                       const QString &discount, const QString &packs, const QString &loose)
{
    auto batch = std::make_shared<SalesMultipleBatchGridData>();
    batch->batchNo = QStringLiteral("B-") + sku;
    batch->expiry = QStringLiteral("Jan-28");
    batch->mrp = mrp;
    batch->discount = discount;
    batch->quantityBulk = packs;
    batch->quantityLoose = loose;
    batch->gst = gst;
    batch->batchInventory.inventoryID = QStringLiteral("INV-") + sku;
    auto row = std::make_shared<SalesGridData>();
    row->skuID = sku;
    row->itemName = sku;
    row->selectedItem.skuID = sku;
    row->selectedItem.medicineName = sku;
    // The 10 in the pack text makes a loose tablet a tenth of a strip, which the amounts expected
    // below rely on.
    row->selectedItem.pack = QStringLiteral("Strip of 10 tablets");
    row->selectedItem.gst = gst;
    row->gst = gst;
    row->discount = discount;
    row->quantityBulk = packs;
    row->quantityLoose = loose;
    row->multipleBatches = {batch};
    return row;
}

} // namespace

// Puts the whole process under a comma locale once, then checks the number helpers by themselves
// and a complete bill from calculation through printing to the posted order. The locale is shared
// by everything in the process, so it is restored after the last test.
class TestCommaDecimalLocale : public QObject {
    Q_OBJECT

    QTemporaryDir m_locales;
    // Made anew for each test function by init() and dropped by cleanup(). The bill test takes
    // from it the page that the billing calls ask for.
    std::unique_ptr<AppFixture> m_fixture;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_locales.isValid());
        // activate() reports failure as text, and an empty text means success. A failure in
        // initTestCase keeps the tests from running, so they cannot pass under an ordinary locale
        // by mistake.
        const QString failure = CommaDecimalLocale::activate(m_locales.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The C library itself now writes a comma.
        char written[16];
        // snprintf follows the C locale, so "1,5" proves that the switch took effect. Without this
        // proof the tests below would also pass for code that depends on the locale.
        std::snprintf(written, sizeof written, "%.1f", 1.5);
        QCOMPARE(QByteArray(written), QByteArray("1,5"));
    }
    void cleanupTestCase() { CommaDecimalLocale::restore(); }
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void roundingAndReadingIgnoreTheLocale()
    {
        QCOMPARE(Rounding::toFixed(1.5, 1), QStringLiteral("1.5"));
        QCOMPARE(Rounding::toFixed(-2.675, 2), QStringLiteral("-2.67")); // the double is -2.67499...
        QCOMPARE(Rounding::r2(12.3456), 12.35);
        QCOMPARE(PriceCalculationFunctions::applyPrecisionOnStringDouble(QStringLiteral("12.5")), QStringLiteral("12.50"));
        // The discount comes first, then the price: 99.99 less 10 % is 89.991, rounded to 89.99.
        QCOMPARE(PriceCalculationFunctions::calculateSalePrice(10, 99.99), 89.99);
        // Under this locale the C library's strtod would stop at the point and read 26. If the
        // text is not readable at all, value_or(0) gives 0, which fails as well.
        QCOMPARE(NumberText::toDouble(QStringLiteral("26.70")).value_or(0), 26.7);
        QCOMPARE(Money::read(QStringLiteral("26.70")).paise(), qint64(2670));
        // A comma is no decimal point in the program's numbers, whatever the locale.
        QVERIFY(!Money::parse(QStringLiteral("26,70")).has_value());
        QCOMPARE(MoneyUtils::convertAmountToWords(1234.5), MoneyUtils::convertAmountToWords(1234.50));
    }

    void billIsWorkedOutPrintedAndOrdered()
    {
        auto tab = std::make_shared<SalesTabModel>();
        // 2 strips and a tablet at 123.40 less 10 %, and a pack at 55.50.
        tab->itemsList = {itemRow(QStringLiteral("SKU-A"), QStringLiteral("12"), QStringLiteral("123.40"),
                                  QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("1")),
                          itemRow(QStringLiteral("SKU-B"), QStringLiteral("5"), QStringLiteral("55.50"),
                                  QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0")),
                          std::make_shared<SalesGridData>()};
        tab->selectedCustomer.userID = QStringLiteral("CUS-0002");
        // The third row is blank and must add nothing: the totals below come from the two items
        // alone.
        CommonSalesController::completeCalculationController(*tab);

        const SalesGridData &a = *tab->itemsList.at(0);
        // 123.40 less 10 % is 111.06 a strip, so a loose tablet is 11.106, rounded to 11.11.
        QCOMPARE(a.sellRate, QStringLiteral("111.06"));
        QCOMPARE(a.multipleBatches.first()->amount.toText(2), QStringLiteral("233.23")); // 11.11 + 2 × 111.06
        // The batch keeps 233.23 while the row holds 233.20. The total adds the row amounts:
        // 233.20 + 55.50 = 288.70.
        QCOMPARE(a.rowAmount.toText(2), QStringLiteral("233.20"));
        QCOMPARE(tab->totalAmount.toText(2), QStringLiteral("288.70"));
        // Goods are valued before discount: 2.1 × 123.40 + 55.50 = 314.64, held as 314.60. The net
        // is the total of 288.70 brought to whole rupees.
        QCOMPARE(tab->goodsValue.toText(2), QStringLiteral("314.60"));
        QCOMPARE(tab->totalAmountNet.toText(2), QStringLiteral("289.00"));
        // The prices include the tax: 233.23 × 12 / 112 = 24.99 and 55.50 × 5 / 105 = 2.64,
        // together 27.63.
        QCOMPARE(tab->totalGSTValue.toText(2), QStringLiteral("27.63"));

        tab->cashAmountController = QStringLiteral("289");
        // Changing the cash text alone does not settle the bill; this call works out the balance
        // again, here 289 - 289 = 0.
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*tab);
        QCOMPARE(tab->unsettledBalance, qint64(0));

        // Printed: the totals, the rows and the GST summary.
        SessionContext::currentPosName = QStringLiteral("Counter 1");
        tab->salesBillModel->paymentData.invoiceNumber = QStringLiteral("INV-7");
        QVERIFY(waitForTask(MainSalesControllers::setDataInBillModel(tab, m_fixture->pushPage(), false)));
        const SalesBillModel &bill = *tab->salesBillModel;
        // The printed net total is the amount before rounding to rupees. The savings are 314.60 -
        // 288.70 = 25.9, written without a second decimal.
        QCOMPARE(bill.paymentData.netTotalAmount, QStringLiteral("288.70"));
        QCOMPARE(bill.paymentData.totalBillAmount, QStringLiteral("314.60"));
        QCOMPARE(bill.paymentData.totalSavings, QStringLiteral("25.9"));
        // Each tax is split into two halves that must add up again: 24.99 has an odd paisa, so
        // CGST gets 12.50 and SGST 12.49. The lower rate comes first, although its item is second.
        QCOMPARE(bill.paymentData.aggregatedGSTInfo,
                 QStringLiteral("GST : 5.00% CGST: 1.32 SGST: 1.32 | GST : 12.00% CGST: 12.50 SGST: 12.49"));
        // The printed line carries the batch's 233.23, not the row's 233.20.
        QCOMPARE(bill.gridItems.at(0).totalAmount, QStringLiteral("233.23"));
        QCOMPARE(bill.gridItems.at(0).cgst, QStringLiteral("6.0%"));
        QCOMPARE(bill.gridItems.at(1).totalAmount, QStringLiteral("55.5"));
        const auto printed = [](double x) { return PriceCalculationFunctions::applyPrecisionOnStringDouble(x); };
        QCOMPARE(printed(bill.getTotalBillAmount()), QStringLiteral("314.60"));
        // What rounding added: 289.00 - 288.70.
        QCOMPARE(printed(bill.getRoundingOnNetTotalAmount()), QStringLiteral("0.30"));
        QCOMPARE(printed(bill.getNetTotalAmountCeil()), QStringLiteral("289.00"));
        QCOMPARE(MoneyUtils::convertAmountToWords(bill.getNetTotalAmountCeil()),
                 QStringLiteral("TWO HUNDRED EIGHTY-NINE RUPEES ONLY"));
        StoreSettings::upiID = QStringLiteral("citycare@upi");
        StoreSettings::storeName = QStringLiteral("City Care");
        // Built once and asked twice: the section has to follow the bill when the same model is
        // filled again further down.
        const PDFBottomSection bottom(bill, 560, 842, 147, PdfFont::regular(), PdfFont::boldFace());
        // Paid in full: no payment code.
        QVERIFY(!bottom.showsUpiQrCode());
        // With 200 of it paid the code asks for the rest.
        tab->cashAmountController = QStringLiteral("200");
        // The balance has to be worked out before the bill model is filled again. 289 - 200 leaves
        // 89, which the link carries as 89.0.
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*tab);
        QVERIFY(waitForTask(MainSalesControllers::setDataInBillModel(tab, m_fixture->pushPage(), false)));
        QVERIFY(bottom.showsUpiQrCode());
        QCOMPARE(bottom.upiPaymentLink(), QStringLiteral("upi://pay?pa=citycare@upi&pn=City Care&am=89.0&tn=INV-7"));
        // Back to full payment, so that the order below is submitted without a balance.
        tab->cashAmountController = QStringLiteral("289");
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*tab);
        StoreSettings::upiID.clear();

        // The order as the submission posts it.
        ScriptedServer server;
        server.setReply("/createSalesOrderWrapper/", {200, R"({"mainInvoiceID":"BRI-7"})"});
        // The address must be set before the submission, so that its requests reach the scripted
        // server.
        ApiConstants::setBaseUrl(server.baseUrl());
        tab->paymentModeAmounts = {{QStringLiteral("Cash"), 289}};
        waitForTask(AppStates::get<MainSalesControllers>()->submitSalesAndReturn(tab, m_fixture->pushPage()));
        // Picks the order out of the recorded requests by path. If none was posted the object
        // stays empty and the first comparison fails; if several were, the last one counts.
        QJsonObject order;
        for (const RecordedRequest &r : server.requests())
            if (r.path == QLatin1String("/createSalesOrderWrapper/"))
                order = QJsonDocument::fromJson(r.body).object().value(QLatin1String("mainOrderObject")).toObject();
        QCOMPARE(order.value("billAmount").toInteger(), 289);
        QCOMPARE(order.value("discountAmount").toDouble(), 25.9);
        QCOMPARE(order.value("goodsValue").toDouble(), 314.6);
        QCOMPARE(order.value("gstAmount").toDouble(), 27.63);
        const QJsonArray lines = order.value("medicineArray").toArray();
        // The blank third row is not sent.
        QCOMPARE(lines.size(), 2);
        const QJsonObject first = lines.at(0).toObject();
        QCOMPARE(first.value("unitPrice").toDouble(), 111.06);
        QCOMPARE(first.value("mrp").toDouble(), 123.4);
        QCOMPARE(first.value("discount").toDouble(), 10.0);
        QCOMPARE(first.value("totalAmount").toDouble(), 233.23);
        // The GST rate goes out as text with one decimal, unlike the amounts, which are JSON
        // numbers.
        QCOMPARE(first.value("gst").toString(), QStringLiteral("12.0"));
        QCOMPARE(lines.at(1).toObject().value("totalAmount").toDouble(), 55.5);
        QCOMPARE(order.value("paymentArray").toArray(),
                 (QJsonArray{QJsonObject{{"paymentMethod", "Cash"}, {"paymentAmount", 289}}}));
    }
};

// The macro's main creates the application object before initTestCase runs, so the locale that
// QCoreApplication adopts at its start cannot replace the comma locale set there.
QTEST_MAIN(TestCommaDecimalLocale)
#include "test_comma_decimal_locale.moc"

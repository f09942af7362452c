// The A4 sales bill of 30 rows with every section, the UPI code and a logo,
// built and written to a file. scripts/bench_a4_bill_reportlab.py writes the
// same page with ReportLab for comparison.
#include "core/calculations/price_calculation_functions.h"
#include "core/session/session_context.h"
#include "core/session/store_details.h"
#include "core/session/store_settings.h"
#include "core/utils/app_paths.h"
#include "printing/models/sales_bill_model.h"
#include "printing/pdf/pdf_generator.h"

#include <QBuffer>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

QString money(double x)
{
    return PriceCalculationFunctions::applyPrecisionOnStringDouble(x);
}

QString logoBase64()
{
    QImage image(160, 160, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setBrush(QColor(0x1E, 0x88, 0xE5));
    painter.drawEllipse(10, 10, 140, 140);
    painter.fillRect(65, 35, 30, 90, Qt::white);
    painter.fillRect(35, 65, 90, 30, Qt::white);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

void signInStore()
{
    StoreSettings::storeName = QStringLiteral("City Care Pharmacy");
    StoreSettings::address = QStringLiteral("5 Station Road, Shivajinagar, Pune 411005");
    StoreSettings::GST = QStringLiteral("27ABCDE1234F1Z5");
    StoreSettings::FSSAI = QStringLiteral("11521999000123");
    StoreSettings::DL = QStringLiteral("MH-PZ-12345, MH-PZ-12346");
    StoreSettings::upiID = QStringLiteral("citycare@upi");
    StoreSettings::storeContact = QStringLiteral("020-5550123");
    StoreSettings::storeEmail = QStringLiteral("care@citycare.in");
    StoreDetails::termsAndCondtion = {QStringLiteral("Goods once sold cannot be taken back or exchanged."),
                                      QStringLiteral("Insulins & Vaccines will not be taken back."),
                                      QStringLiteral("Subject to Pune jurisdiction.")};
    SessionContext::currentStoreID = QStringLiteral("BRVS100001");
    SessionContext::entityCIN = QStringLiteral("U24230MH2020PTC000111");
    SessionContext::storeLogoImage = logoBase64();
}

std::shared_ptr<SalesBillModel> saleOf(int rows)
{
    auto customer = std::make_shared<CustomerBillData>();
    customer->name = QStringLiteral("Asha Verma");
    customer->phoneNumber = QStringLiteral("9812345670");
    customer->address = QStringLiteral("12 MG Road, Pune");
    customer->gstin = QStringLiteral("27PQRST6789K1Z2");
    customer->doctorName = QStringLiteral("Dr. R. Mehta");
    customer->doctorRegistrationNumber = QStringLiteral("MCI-4521");
    customer->billDateTime = QStringLiteral("15-12-2026 10:30 AM");
    customer->posName = QStringLiteral("Counter 1");
    auto model = std::make_shared<SalesBillModel>(customer);
    double total = 0;
    for (int i = 0; i < rows; ++i) {
        SalesBillGridData row;
        const double mrp = 100 + 10 * i;
        const double amount = 2 * mrp * 0.95;
        row.itemName = QStringLiteral("Paracetamol 500mg Tablet %1").arg(i + 1);
        row.schedule = QStringLiteral("H");
        row.hsnCode = QStringLiteral("3004");
        row.quantity = QStringLiteral("2");
        row.looseQuantity = QStringLiteral("0");
        row.batchNumber = QStringLiteral("B%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        row.expiry = QStringLiteral("08/28");
        row.mrp = money(mrp);
        row.discount = QStringLiteral("5");
        row.cgst = BillGridItemModel::halfGstRateText(12);
        row.sgst = BillGridItemModel::halfGstRateText(12);
        row.totalAmount = money(amount);
        total += amount;
        model->gridItems.append(row);
    }
    SalesPaymentBillData &pay = model->paymentData;
    pay.invoiceNumber = QStringLiteral("INV/24/007");
    pay.totalBillAmount = money(total / 0.95);
    pay.totalSavings = money(total / 0.95 - total);
    pay.netTotalAmount = money(total - 0.46);
    pay.aggregatedGSTInfo = QStringLiteral("GST 12%: Taxable %1, CGST %2, SGST %2")
                                .arg(money(total / 1.12), money(total / 1.12 * 0.06));
    return model;
}

void BM_A4SalesBill(benchmark::State &state)
{
    signInStore();
    const auto model = saleOf(int(state.range(0)));
    QTemporaryDir dir;
    AppPaths::setDocumentsDirOverride(dir.path());
    qint64 bytes = 0;
    for (auto _ : state) {
        const QString path = QCoro::waitFor(pdf_generator::generatePDFDefault(QStringLiteral("GST INVOICE"), model));
        bytes = QFile(path).size();
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_A4SalesBill)->Arg(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The first document also registers the built-in fonts.
    {
        signInStore();
        QTemporaryDir dir;
        AppPaths::setDocumentsDirOverride(dir.path());
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(pdf_generator::generatePDFDefault(QStringLiteral("GST INVOICE"), saleOf(30)));
        std::printf("first A4 bill (fonts registered): %.2f ms\n", timer.nsecsElapsed() / 1e6);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The A4 sales bill of 30 rows with every section, the UPI code and a logo,
// built and written to a file. scripts/bench_a4_bill_reportlab.py writes the
// same page with ReportLab; after the benchmark, rounds of ours and of the
// script take turns and the ratios of their medians are printed (BENCH_ROUNDS
// rounds, 5 by default; BENCH_ROUNDS=0 leaves the peer out).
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
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// The amounts reach the model as text, so each one passes through the application's own precision
// function, and that formatting work stays out of the timed loops because saleOf runs before them.
QString money(double x)
{
    return PriceCalculationFunctions::applyPrecisionOnStringDouble(x);
}

// Draws the logo in memory and returns it as base64 text of a PNG, so the benchmark needs no image
// file. The disc and both bars of the cross share the centre (80, 80): the upright bar spans x 65
// to 95 and y 35 to 125.
QString logoBase64()
{
    QImage image(160, 160, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels; without this fill the corners outside the disc
    // would be random and the PNG size would vary.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setBrush(QColor(0x1E, 0x88, 0xE5));
    painter.drawEllipse(10, 10, 140, 140);
    painter.fillRect(65, 35, 30, 90, Qt::white);
    painter.fillRect(35, 65, 90, 30, Qt::white);
    // The painter has to let go of the image before it is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// Fills static fields shared by the whole process. ours() does not call this itself, so it relies
// on main having done so before the rounds start.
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

// Builds a bill whose totals follow from its rows. For 30 rows the MRPs run from 100 to 390, and
// two of each at 5% off come to 13965.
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
        // Padded to four digits: the first row gets B0001, the thirtieth B0030.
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
    // A reference, so the assignments below write into the model itself.
    SalesPaymentBillData &pay = model->paymentData;
    pay.invoiceNumber = QStringLiteral("INV/24/007");
    // Dividing by 0.95 undoes the discount: 13965 gives 14700 before it, and savings of 735.
    pay.totalBillAmount = money(total / 0.95);
    pay.totalSavings = money(total / 0.95 - total);
    pay.netTotalAmount = money(total - 0.46);
    // The total includes 12% tax, so 13965 / 1.12 = 12468.75 is taxable, and 6% of that, 748.125
    // before formatting, is each half. The two-argument arg() fills both places marked %2 with the
    // same value.
    pay.aggregatedGSTInfo = QStringLiteral("GST 12%: Taxable %1, CGST %2, SGST %2")
                                .arg(money(total / 1.12), money(total / 1.12 * 0.06));
    return model;
}

// The library may call this several times while it settles on an iteration count; each call makes
// its own directory and model, outside the timed loop.
void BM_A4SalesBill(benchmark::State &state)
{
    signInStore();
    const auto model = saleOf(int(state.range(0)));
    QTemporaryDir dir;
    AppPaths::setDocumentsDirOverride(dir.path());
    qint64 bytes = 0;
    for (auto _ : state) {
        const QString path = QCoro::waitFor(pdf_generator::generatePDFDefault(QStringLiteral("GST INVOICE"), model));
        // Reads the size from the file system inside the timed loop. A missing file counts as 0,
        // so the bytes counter also shows whether a bill was written.
        bytes = QFile(path).size();
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_A4SalesBill)->Arg(30)->Unit(benchmark::kMillisecond);

constexpr int kBillsPerRound = 20;
const char *const kPython = "/usr/bin/python3"; // Debian's, where python3-reportlab is installed

// Takes its argument by value, so sorting leaves the caller's order alone. With an even count it
// picks the upper of the two middle values: for 20 samples, the eleventh smallest. An empty list
// gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Counts the CPU time of all threads in this process, so only the difference between two readings
// means anything. A child process is not included, which is why the peer has to report its own CPU
// figure.
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Medians of a round in milliseconds: wall time, and the process's CPU time,
// which a loaded machine disturbs less. Negative when the peer did not run.
struct Round {
    double wall = -1;
    double cpu = -1;
};

// The bill saved as the counter saves it (QSaveFile, which syncs the file to
// the disk; the script syncs its file too), or kept in memory, which leaves
// the disk out: on a disk shared with builds the sync alone can take longer
// than the bill.
Round ours(bool saved)
{
    // Built once, before any timer starts, so the samples cover generating the document and not
    // filling the model.
    const auto model = saleOf(30);
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < kBillsPerRound; ++i) {
        QElapsedTimer timer;
        const double cpuStart = processCpuMs();
        timer.start();
        if (saved)
            QCoro::waitFor(pdf_generator::generatePDFDefault(QStringLiteral("GST INVOICE"), model));
        else
            QCoro::waitFor(pdf_generator::generatePDFBytes(QStringLiteral("GST INVOICE"), model));
        wall.push_back(timer.nsecsElapsed() / 1e6);
        cpu.push_back(processCpuMs() - cpuStart);
    }
    return {median(wall), median(cpu)};
}

Round reportLab()
{
    // From the build's own definition: __FILE__ may be relative (a compiler cache rewrites it).
    const QString script = QStringLiteral(BRIVANA_SCRIPTS_DIR "/bench_a4_bill_reportlab.py");
    QProcess process;
    process.start(QString::fromLatin1(kPython), {script, QString::number(kBillsPerRound)});
    // Waits up to five minutes. A script that cannot start, overruns, crashes or returns non-zero
    // ends here; the exit code means something only after a normal exit, so that is tested first.
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::printf("%s\n", process.readAllStandardError().constData());
        return {};
    }
    // Searches the whole output, so other lines may surround the result. "median 52.1 ms, cpu
    // median 50.0 ms" yields wall 52.1 and cpu 50.0.
    static const QRegularExpression medians(QStringLiteral("median ([0-9.]+) ms, cpu median ([0-9.]+) ms"));
    const QRegularExpressionMatch match = medians.match(QString::fromUtf8(process.readAllStandardOutput()));
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

// Rounds of ours and of the peer take turns, so both meet the same load.
void sideBySide(int rounds)
{
    // Ratios are kept per round and their median is taken at the end, so one disturbed round does
    // not sway the result as it would a mean.
    std::vector<double> wallRatios;
    std::vector<double> cpuRatios;
    std::vector<double> memoryRatios;
    std::vector<double> oursWall, oursCpu, peerWall, peerCpu;
    for (int round = 0; round < rounds; ++round) {
        const Round a = ours(true);
        const Round inMemory = ours(false);
        const Round b = reportLab();
        if (b.wall <= 0 || b.cpu <= 0) {
            std::printf("the ReportLab script did not run (Debian's python3-reportlab): no ratio\n");
            return;
        }
        oursWall.push_back(a.wall);
        oursCpu.push_back(a.cpu);
        peerWall.push_back(b.wall);
        peerCpu.push_back(b.cpu);
        wallRatios.push_back(a.wall / b.wall);
        cpuRatios.push_back(a.cpu / b.cpu);
        // Our bill without the disk is set against the same peer wall time as the saved one.
        memoryRatios.push_back(inMemory.wall / b.wall);
        std::printf("round %d: ours %.2f ms (cpu %.2f; in memory %.2f), reportlab %.2f ms (cpu %.2f), "
                    "ratio %.3f (cpu %.3f; in memory %.3f)\n",
                    round + 1, a.wall, a.cpu, inMemory.wall, b.wall, b.cpu, wallRatios.back(), cpuRatios.back(),
                    memoryRatios.back());
    }
    // With no rounds the lists are empty and the summary would show only zeros.
    if (rounds <= 0)
        return;
    std::printf("A4 bill, 30 rows, median of %d rounds of %d bills: ours %.2f ms (cpu %.2f), reportlab %.2f ms "
                "(cpu %.2f); ratio %.3f, cpu ratio %.3f, in memory %.3f (target <= 0.2)\n",
                rounds, kBillsPerRound, median(oursWall), median(oursCpu), median(peerWall), median(peerCpu),
                median(wallRatios), median(cpuRatios), median(memoryRatios));
}

} // namespace

int main(int argc, char **argv)
{
    // Has to precede the QGuiApplication, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Removes the flags it recognises from argv, so whatever remains is reported as an error by
    // the next check.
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
        // saleOf(30) is evaluated after the timer starts, so this figure includes building the
        // model, unlike the later ones.
        QCoro::waitFor(pdf_generator::generatePDFDefault(QStringLiteral("GST INVOICE"), saleOf(30)));
        std::printf("first A4 bill (fonts registered): %.2f ms\n", timer.nsecsElapsed() / 1e6);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const QByteArray rounds = qgetenv("BENCH_ROUNDS");
    {
        QTemporaryDir dir;
        // The earlier temporary directories were deleted with their scopes, so the saved bills
        // need a new one that lasts through all rounds.
        AppPaths::setDocumentsDirOverride(dir.path());
        // Unset and empty both mean 5 rounds; text that is not a number becomes 0 and skips the
        // comparison.
        sideBySide(rounds.isEmpty() ? 5 : rounds.toInt());
    }
    return 0;
}

// The inventory table's export as a user feels it, with 100,000 batches: from the click to
// the file in place and opened (the folder answered at once), under 5 s; and the longest
// stretch the UI thread is kept from its events meanwhile, which should stay under a frame.
#include "core/logging/logger.h"
#include "core/platform/platform_services.h"
#include "core/state/shared_states.h"
#include "core/views/flash_bar.h"
#include "inventory/by_expiry/controllers/expiry_inventory_services.h"
#include "inventory/by_expiry/controllers/inventory_controller.h"
#include "root/app_states.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <vector>
#include "offscreen_bench_main.h"

using namespace InventoryByExpiry;

namespace {

constexpr int kRows = 100000;

// Answers the folder dialog at once with the bench's folder.
class FolderAnswer : public FileDialogService {
public:
    explicit FolderAnswer(QString folder) : m_folder(std::move(folder)) {}
    QCoro::Task<QString> openFile(QWidget *, QString, QString, QString) override { co_return QString(); }
    QCoro::Task<QString> saveFile(QWidget *, QString, QString) override { co_return QString(); }
    QCoro::Task<QString> pickFolder(QWidget *, QString) override { co_return QString(m_folder); }

private:
    QString m_folder;
};

class NoOpen : public UrlLauncher {
public:
    bool openUrl(const QUrl &) override { return true; }
};

InventoryRecordPtr record(int i)
{
    return InventoryRecordPtr::create(InventoryModel::fromJson(QJsonObject{
        {"inventoryID", QStringLiteral("INV-%1").arg(i, 6, 10, QLatin1Char('0'))},
        {"aux", i % 7 == 0 ? 1 : 0},
        {"purchaseDate", QStringLiteral("2026-%1-15").arg(1 + i % 12, 2, 10, QLatin1Char('0'))},
        {"expiry", QStringLiteral("20%1-%2-28").arg(27 + i % 4).arg(1 + i % 12, 2, 10, QLatin1Char('0'))},
        {"quantityBulk", 1 + i % 40 + 0.5 * (i % 2)},
        {"quantityLoose", i % 10},
        {"supplier", QJsonObject{{"supplierID", QStringLiteral("SUP-%1").arg(i % 60)},
                                 {"entityName", QStringLiteral("Supplier %1 Medical Agencies").arg(i % 60)}}},
        {"sku", QJsonObject{{"skuID", QStringLiteral("SKU-%1").arg(i % 5000, 6, 10, QLatin1Char('0'))},
                            {"medicine_name", QStringLiteral("Medicine %1 500mg 10 Tablets").arg(i % 5000)}}},
        {"pack", "10 Tablets"},
        {"batchNo", QStringLiteral("BT%1").arg(i)},
        {"mrp", 20.0 + (i % 900) * 0.25},
        {"effectivePurchasePrice", 14.0 + (i % 700) * 0.2},
        {"margin", 18.5 + (i % 20)},
        {"status", "Sellable"},
        {"regLoosePrice", 1.85},
        {"regBulkPrice", 18.5},
        {"preLoosePrice", 1.8},
        {"preBulkPrice", 18.0},
        {"regLooseDiscount", "5"},
        {"regBulkDiscount", "7.5"},
        {"preLooseDiscount", "10"},
        {"preBulkDiscount", "10"},
    }));
}

struct Fixture {
    AppStates states;
    QTemporaryDir dir;
    std::unique_ptr<InventoryController> controller;
    std::unique_ptr<QWidget> page;
};

std::unique_ptr<Fixture> &fixtureSlot()
{
    static std::unique_ptr<Fixture> f;
    return f;
}

Fixture &fixture()
{
    std::unique_ptr<Fixture> &f = fixtureSlot();
    if (!f) {
        f = std::make_unique<Fixture>();
        PlatformServices::setFileDialogs(std::make_unique<FolderAnswer>(f->dir.path()));
        PlatformServices::setUrls(std::make_unique<NoOpen>());
        QList<InventoryRecordPtr> rows;
        rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            rows.append(record(i));
        f->controller = std::make_unique<InventoryController>(rows);
        f->page = std::make_unique<QWidget>();
        // The program has been running: its log, the time zone, the fonts and the style sheets
        // of a message bar were first read long before (some 30 ms the first time).
        Logger::writeLog(QStringLiteral("bench_inventory_export: start"));
        showPlainFlashBar(f->page.get(), QStringLiteral("start"));
    }
    return *f;
}

// The fixture's widgets and state objects go while the QApplication still exists.
void releaseFixture()
{
    fixtureSlot().reset();
    PlatformServices::clear();
}

// CPU time of the calling thread, in milliseconds.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The controller's export from the click to the file in place. Between two ticks of a 1 ms
// timer on the UI thread: the longest wall-clock gap (which includes the machine giving the
// thread's core to others) and the longest CPU time the UI thread itself spent there.
void BM_ExportInventory(benchmark::State &state)
{
    Fixture &f = fixture();
    double longestStall = 0;
    double longestBusy = 0;
    qint64 size = 0;
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        double cpuAtTick = 0;
        double stall = 0;
        double busy = 0;
        const auto tick = [&] {
            stall = std::max(stall, double(sinceTick.nsecsElapsed()) / 1e6);
            const double cpu = threadCpuMs();
            busy = std::max(busy, cpu - cpuAtTick);
            cpuAtTick = cpu;
            sinceTick.restart();
        };
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, tick);
        sinceTick.start();
        cpuAtTick = threadCpuMs();
        ticker.start();
        QCoro::waitFor(f.controller->exportInventoryToExcel(f.page.get()));
        ticker.stop();
        tick();
        longestStall = std::max(longestStall, stall);
        longestBusy = std::max(longestBusy, busy);
        const QStringList files = QDir(f.dir.path()).entryList({QStringLiteral("*.xlsx")}, QDir::Files);
        if (files.size() != 1) {
            state.SkipWithError("no export file");
            return;
        }
        state.PauseTiming();
        size = QFileInfo(f.dir.filePath(files.first())).size();
        QFile::remove(f.dir.filePath(files.first()));
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
    state.counters["MB"] = double(size) / (1024.0 * 1024.0);
    state.counters["longest_ui_stall_ms"] = longestStall;
    state.counters["longest_ui_busy_ms"] = longestBusy;
}
BENCHMARK(BM_ExportInventory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The part on the UI thread: the shown rows taken as plain values.
void BM_TakeRowsOnUiThread(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        std::vector<InventoryExportRow> rows;
        rows.reserve(size_t(f.controller->inventoryItems().size()));
        for (const InventoryRecordPtr &r : f.controller->inventoryItems())
            rows.push_back(InventoryExpiryServices::exportRow(*r));
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_TakeRowsOnUiThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The worker's part alone: the workbook written from the plain rows.
void BM_WriteWorkbook(benchmark::State &state)
{
    Fixture &f = fixture();
    std::vector<InventoryExportRow> rows;
    rows.reserve(size_t(f.controller->inventoryItems().size()));
    for (const InventoryRecordPtr &r : f.controller->inventoryItems())
        rows.push_back(InventoryExpiryServices::exportRow(*r));
    const QString path = f.dir.filePath(QStringLiteral("workbook.xlsx"));
    for (auto _ : state)
        InventoryExpiryServices::writeWorkbook(rows, path);
    QFile::remove(path);
}
BENCHMARK(BM_WriteWorkbook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return OffscreenBench::run(argc, argv, releaseFixture);
}

// 100,000 rows of twelve columns, as an uploaded invoice stages them, written to the local
// SQLite file in one batch: through insertBatch, and as the same number of steps of an
// SqlBatch. Each run writes into an empty table; the rows are built before the clock starts.
#include "core/storage/abstract_handler.h"
#include "core/storage/local_database.h"
#include "core/utils/app_paths.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kRows = 100000;

// The twelve keys match the columns created in freshTable, apart from id, so the two have to
// change together. Row 12, for instance, gets batch B12, expiry 2027-01-28 and an mrp of 13.0.
SqlRows makeRows()
{
    SqlRows rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows << SqlRow{{QStringLiteral("code"), QStringLiteral("SKU%1").arg(i)},
                       {QStringLiteral("name"), QStringLiteral("Paracetamol 500 mg tablet %1").arg(i % 997)},
                       {QStringLiteral("batch"), QStringLiteral("B%1").arg(i % 5000)},
                       {QStringLiteral("expiry"), QStringLiteral("2027-%1-28").arg(1 + i % 12, 2, 10, QLatin1Char('0'))},
                       {QStringLiteral("mrp"), 10.0 + (i % 400) * 0.25},
                       {QStringLiteral("rate"), 8.0 + (i % 400) * 0.2},
                       {QStringLiteral("qty"), i % 120},
                       {QStringLiteral("free"), i % 7},
                       {QStringLiteral("gst"), 12.0},
                       {QStringLiteral("hsn"), QStringLiteral("3004%1").arg(i % 100, 2, 10, QLatin1Char('0'))},
                       {QStringLiteral("pack"), QStringLiteral("Strip of 10 tablets")},
                       {QStringLiteral("supplier"), QStringLiteral("Supplier %1").arg(i % 50)}};
    return rows;
}

// Runs a task to its end; a failure ends the benchmark with its message.
template <typename T>
T finish(QCoro::Task<T> task)
{
    // The task is passed as a parameter, not captured, so the coroutine's own frame holds it while
    // it is suspended. An exception is caught inside and comes out as an empty optional.
    auto guarded = [](QCoro::Task<T> t) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(t);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
            co_return std::nullopt;
        }
    };
    // Blocks until the task is done while an event loop keeps turning, so the application object
    // must already exist.
    std::optional<T> result = QCoro::waitFor(guarded(std::move(task)));
    if (!result)
        std::abort();
    return std::move(*result);
}

// A task without a value cannot use the optional of the template above, so a bool carries success
// or failure instead.
void finish(QCoro::Task<void> task)
{
    auto guarded = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        try {
            co_await std::move(t);
            co_return true;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
            co_return false;
        }
    };
    if (!QCoro::waitFor(guarded(std::move(task))))
        std::abort();
}

LocalDatabase freshTable()
{
    const LocalDatabase db = finish(AbstractHandler::getDatabase());
    // Dropping first means each iteration fills an empty table, whatever the previous one wrote.
    finish(db.execute(QStringLiteral("DROP TABLE IF EXISTS staged_rows")));
    // SQLite numbers the id itself when an insert leaves it out, as the rows here do.
    finish(db.execute(QStringLiteral(
        "CREATE TABLE staged_rows (id INTEGER PRIMARY KEY, code TEXT, name TEXT, batch TEXT, expiry TEXT, mrp REAL, "
        "rate REAL, qty INTEGER, free INTEGER, gst REAL, hsn TEXT, pack TEXT, supplier TEXT)")));
    return db;
}

void BM_InsertBatch(benchmark::State &state)
{
    const SqlRows rows = makeRows();
    for (auto _ : state) {
        state.PauseTiming();
        const LocalDatabase db = freshTable();
        state.ResumeTiming();
        // Waits for the write to end, so the time covers the whole batch and not just its start.
        const int written = finish(db.insertBatch(QStringLiteral("staged_rows"), rows));
        benchmark::DoNotOptimize(written);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_InsertBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SqlBatchCommit(benchmark::State &state)
{
    const SqlRows rows = makeRows();
    for (auto _ : state) {
        state.PauseTiming();
        const LocalDatabase db = freshTable();
        // Built anew for each iteration because commit takes the batch by move. Queuing the steps
        // is kept out of the time, so what is measured is the commit alone.
        SqlBatch batch;
        for (const SqlRow &row : rows)
            batch.insert(QStringLiteral("staged_rows"), row);
        state.ResumeTiming();
        const QVariantList results = finish(db.commit(std::move(batch)));
        benchmark::DoNotOptimize(results);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SqlBatchCommit)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Must come before the first getDatabase call, so that the benchmark's table goes into the
    // temporary directory and not into the user's own data.
    AppPaths::setAppSupportDirOverride(dir.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the database while its directory and the application object still exist; both go away
    // when main returns.
    LocalDatabase::closeAll();
    return 0;
}

// The SKU bulk upload as a user feels it, with 100,000 rows of 12 columns: the
// workbook read into the grid's model (after the screen's pause, which is not
// waited here), "Save Draft" of the rows, the submit body built, and one
// screen of the grid scrolled and repainted.
#include "core/session/session_context.h"
#include "core/session/signed_in_user_state.h"
#include "core/state/shared_states.h"
#include "core/utils/app_paths.h"
#include "root/app_states.h"
#include "sku/models/sku_upload_model.h"
#include "sku/services/sku_upload_draft_store.h"
#include "sku/services/sku_upload_reader.h"
#include "sku/services/sku_upload_services.h"
#include "sku/views/sku_upload.h"
#include "sku/views/sku_upload_grid.h"

#include <QApplication>
#include <QCoroTask>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>
#include <xlsxwriter.h>
#include "offscreen_bench_main.h"

namespace {

// Writes a generated workbook once, reads it back through the app's own reader and keeps the rows
// in a shared Fixture. The reading bench goes through the file again on each pass, while the
// draft, submit and scroll benches start from the kept rows. Each bench calls fixture() before its
// loop, so the costly first use is never timed. The column order in line(), the headings and the
// letters in format() describe the same sheet and must change together.
constexpr int kRows = 100000;

struct Fixture {
    AppStates states;
    // Holds the workbook and the app's support folder, and deletes both when the fixture is
    // destroyed.
    QTemporaryDir dir;
    QString xlsx;
    QList<Sku> rows; // as read, for the benches that start from a full grid
};

// A column per field (SKU name, company, product, variant, strength, pack,
// salt, packaging, trade status, HSN, GST) and one the format does not read.
QStringList line(int i)
{
    // The columns repeat with different periods, so rows are not copies of each other. Row 7
    // reads: Old name 7, Maker 7, Product 7, no variant, 57mg, 17 Tablets, Salt 7, Strip, On hold,
    // 30040007, Nil, 7.50.
    static const QStringList gst{QStringLiteral("5"), QStringLiteral("12%"), QStringLiteral("18"), QStringLiteral("Nil")};
    static const QStringList trade{QStringLiteral("Active"), QStringLiteral("On hold"), QStringLiteral("Banned")};
    return {QStringLiteral("Old name %1").arg(i),
            QStringLiteral("Maker %1").arg(i % 250),
            QStringLiteral("Product %1").arg(i),
            i % 3 ? QString() : QStringLiteral("SR"),
            QStringLiteral("%1mg").arg(50 + i % 500),
            QStringLiteral("%1 Tablets").arg(10 + i % 20),
            QStringLiteral("Salt %1").arg(i % 900),
            QStringLiteral("Strip"),
            trade.at(i % trade.size()),
            QStringLiteral("3004%1").arg(i % 100, 4, 10, QLatin1Char('0')),
            gst.at(i % gst.size()),
            QStringLiteral("%1.50").arg(i % 400)};
}

bool writeWorkbook(const QString &path)
{
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, "SKUs");
    const QStringList head{"SKU", "Company", "Product", "Variant", "Strength", "Pack", "Salt", "Packaging", "Trade",
                           "HSN", "GST", "MRP"};
    for (int c = 0; c < head.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), head.at(c).toUtf8().constData(), nullptr);
    // Data starts one row below the headings. Empty values are not written at all, so two rows in
    // three have no variant cell and the reader has to cope with the gap.
    for (int i = 0; i < kRows; ++i) {
        const QStringList cells = line(i);
        for (int c = 0; c < cells.size(); ++c)
            if (!cells.at(c).isEmpty())
                worksheet_write_string(sheet, lxw_row_t(i + 1), lxw_col_t(c), cells.at(c).toUtf8().constData(),
                                       nullptr);
    }
    // The library puts the file together on closing and frees the book, so only this result tells
    // whether the workbook exists, and book must not be used afterwards.
    return workbook_close(book) == LXW_NO_ERROR;
}

// Maps fields to sheet columns by letter, A to K in the order of line(); column L stays unmapped.
// The start row counts from 1, so 2 skips the headings.
SkuProfile1 format()
{
    SkuProfile1 profile;
    profile.profileName = QStringLiteral("Bench");
    profile.rowStartIndex = QStringLiteral("2");
    profile.skuName = QStringLiteral("A");
    profile.company = QStringLiteral("B");
    profile.product = QStringLiteral("C");
    profile.variant = QStringLiteral("D");
    profile.strength = QStringLiteral("E");
    profile.pack = QStringLiteral("F");
    profile.salt = QStringLiteral("G");
    profile.package = QStringLiteral("H");
    profile.tradeStatus = QStringLiteral("I");
    profile.hsn = QStringLiteral("J");
    profile.GST = QStringLiteral("K");
    return profile;
}

// Made at first use, dropped before the application ends (its states are widgets' too).
std::unique_ptr<Fixture> &fixtureSlot()
{
    static std::unique_ptr<Fixture> slot;
    return slot;
}

Fixture &fixture()
{
    std::unique_ptr<Fixture> &made = fixtureSlot();
    // The lambda is called on the spot and the slot is filled only with its finished result; later
    // calls return the same fixture.
    if (!made)
        made = [] {
        auto out = std::make_unique<Fixture>();
        out->xlsx = out->dir.path() + QStringLiteral("/skus.xlsx");
        if (!writeWorkbook(out->xlsx))
            qFatal("cannot write the workbook");
        // Sends the app's support files into the temporary folder, so the drafts saved here do not
        // mix with those of a real installation. It has to be set before a bench saves one.
        AppPaths::setAppSupportDirOverride(out->dir.path() + QStringLiteral("/support"));
        SessionContext::currentStoreID = QStringLiteral("STR-0001");
        SessionContext::currentPosID = QStringLiteral("POS-1");
        SharedStates::get<SignedInUserState>()->userData.userID = QStringLiteral("USR-BENCH");
        const SkuReadResult read = QCoro::waitFor(SkuUploadReader::extractData(out->xlsx, format(), false));
        // Stops the whole run, because the other benches would otherwise report times for fewer
        // rows than they claim.
        if (!read.ok() || read.rows.size() != kRows)
            qFatal("the workbook was not read whole");
        out->rows = read.rows;
        return out;
    }();
    return *made;
}

void BM_ReadWorkbookIntoModel(benchmark::State &state)
{
    Fixture &f = fixture();
    // One model serves all passes, so from the second pass on setRows also replaces the 100,000
    // rows already there.
    SkuUploadModel model;
    for (auto _ : state) {
        const SkuReadResult read = QCoro::waitFor(SkuUploadReader::extractData(f.xlsx, format(), false));
        model.setRows(read.rows);
    }
    // Checks the last row's product, Product 99999, as well as the count, so that a shifted column
    // or row is noticed too.
    if (model.rowCount() != kRows || model.index(kRows - 1, SkuUploadModel::ProductName).data().toString()
                                         != QStringLiteral("Product %1").arg(kRows - 1))
        state.SkipWithError("the model does not hold every row");
}
BENCHMARK(BM_ReadWorkbookIntoModel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveDraft(benchmark::State &state)
{
    Fixture &f = fixture();
    SkuUploadDraftStore store;
    bool saved = true;
    // The save stands left of the && so that it runs on every pass, even after one has failed; a
    // single failure keeps saved false to the end.
    for (auto _ : state)
        saved = QCoro::waitFor(store.saveTempData(f.rows, QStringLiteral("skus.xlsx"))) && saved;
    if (!saved)
        state.SkipWithError("the draft was not saved");
}
BENCHMARK(BM_SaveDraft)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildSubmitBody(benchmark::State &state)
{
    Fixture &f = fixture();
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray body = SkuUploadServices::buildUploadBody(f.rows);
        size = body.size();
        benchmark::DoNotOptimize(body.constData());
    }
    // Bytes of the last body in units of 1,048,576, so 31,457,280 bytes would show as 30. The rows
    // do not change between passes.
    state.counters["MB"] = double(size) / (1024.0 * 1024.0);
}
BENCHMARK(BM_BuildSubmitBody)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollGridRepaint(benchmark::State &state)
{
    Fixture &f = fixture();
    QWidget window;
    window.resize(1400, 900);
    auto *layout = new QVBoxLayout(&window);
    auto *screen = new SKUUpload(false);
    layout->addWidget(screen);
    window.show();
    // Lets the window be shown and laid out before the rows go in, so the viewport height used for
    // scrolling is the real one.
    QApplication::processEvents();
    screen->model()->setRows(f.rows);
    QApplication::processEvents();
    SkuUploadGrid *grid = screen->grid();
    QScrollBar *bar = grid->verticalScrollBar();
    // Multiplied by the viewport height to get the position. With a height of 700 and a maximum of
    // 2,000 the bar goes to 0, 700, 1,400 and then 100; the floor of 1 guards the remainder when
    // there is nothing to scroll.
    int step = 0;
    for (auto _ : state) {
        // One screen further down; round again from the top at the end.
        bar->setValue((step++ * grid->viewport()->height()) % qMax(1, bar->maximum()));
        // Paints the grid's viewport alone and at once; the rest of the screen is left out of the
        // time.
        grid->viewport()->repaint();
    }
    if (screen->model()->rowCount() != kRows)
        state.SkipWithError("the grid does not hold every row");
}
BENCHMARK(BM_ScrollGridRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The callback empties the slot while the application is still there. Left to itself, the
    // static would be destroyed only after main returns.
    return OffscreenBench::run(argc, argv, [] { fixtureSlot().reset(); });
}

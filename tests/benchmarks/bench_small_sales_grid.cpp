// What a cashier feels in the compact grid on a long day: 100 rows, 30 of
// them spread over several batches. A keystroke in the last row's item cell,
// a 10-suggestion reply shown, a suggestion chosen (its 50-batch inventory
// reply read, the row filled, batches offered, a new row appended, amounts
// repainted), a keystroke in a price cell (every row recomputed and the row
// repainted) and a Tab step. The stand-in's replies are fed from memory, so
// the figures are the application's own.
#include "core/logging/logger.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_item_cell.h"
#include "sales/grid/small_sales_grid_rows.h"
#include "sales/grid/small_sales_grid_section.h"
#include "sales/model/sales_grid_data.h"
#include "root/app_states.h"
#include "sales/model/sales_model.h"
#include "sales/model/small_sales_model.h"

#include <QApplication>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include "offscreen_bench_main.h"

namespace {

// Counts the blank entry row at the end: Counter fills rows 1 to 99 and appends an empty one.
// Index kRows - 2, or 98, is therefore the last filled row, which the price and Tab benchmarks
// use.
constexpr int kRows = 100;
constexpr int kSpreadRows = 30;
constexpr int kReplyBatches = 50;

// The MRP is held both as text and as a number, so both must come from the same row number. Row 4,
// batch 1 gives batch "B4-1", inventory "INV-4-1", MRP "44.50" and 44.5, and a quantity of 1 + 4 %
// 3 = 2.
std::shared_ptr<SalesMultipleBatchGridData> batchRow(int row, int batch)
{
    auto b = std::make_shared<SalesMultipleBatchGridData>();
    b->batchNo = QStringLiteral("B%1-%2").arg(row).arg(batch);
    b->expiry = QStringLiteral("Jan-27");
    b->originalExpiryDate = QStringLiteral("25/01/2027");
    b->mrp = QStringLiteral("%1.50").arg(40 + row);
    b->quantityBulk = QString::number(1 + row % 3);
    b->quantityLoose = QStringLiteral("0");
    b->discount = QStringLiteral("8.00");
    b->gst = QStringLiteral("5");
    b->batchInventory.inventoryID = QStringLiteral("INV-%1-%2").arg(row).arg(batch);
    b->batchInventory.batchNo = b->batchNo;
    b->batchInventory.mrp = 40.5 + row;
    b->batchInventory.effectivePurchaseRate = 20;
    return b;
}

std::shared_ptr<SalesGridData> filledRow(int i)
{
    auto r = std::make_shared<SalesGridData>();
    r->skuID = r->selectedItem.skuID = QStringLiteral("SKU-%1").arg(i);
    r->itemName = r->selectedItem.medicineName = QStringLiteral("Medicine %1 Tablet").arg(i);
    r->pack = r->packController = r->selectedItem.pack = QStringLiteral("Strip of 10 tablets");
    r->gst = r->selectedItem.gst = QStringLiteral("5");
    r->discount = QStringLiteral("8.00");
    r->paymentMode = QStringLiteral("Cash");
    r->multipleBatches.append(batchRow(i, 0));
    // Row numbers start at 1, so rows 1 to 30 get three batches and the rest keep one.
    if (i <= kSpreadRows) {
        r->multipleBatches.append(batchRow(i, 1));
        r->multipleBatches.append(batchRow(i, 2));
        r->hasMultipleBatches = true;
        // No single batch's value stands for the whole row, so the row shows "*"; this also
        // replaces the "8.00" discount set above, while each batch keeps its own.
        r->batchNo = r->expiry = r->mrp = r->discount = QStringLiteral("*");
    } else {
        // A row with one batch repeats that batch's values at row level. Row 31 shows "B31-0", MRP
        // "71.50" and quantity 2; the expiry text must match the one batchRow writes.
        r->batchNo = r->multipleBatches.first()->batchNo;
        r->expiry = QStringLiteral("Jan-27");
        r->mrp = r->multipleBatches.first()->mrp;
        r->quantityBulk = r->multipleBatches.first()->quantityBulk;
    }
    return r;
}

// Kept as bytes, not as a ready array, so that the timed loop pays for parsing the JSON on each
// pass.
QByteArray searchReply()
{
    QJsonArray result;
    for (int i = 0; i < 10; ++i)
        result.append(QJsonObject{{"medicine_name", QStringLiteral("Paracip %1 Tablet").arg(i)},
                                  {"skuID", QStringLiteral("SKU-P%1").arg(i)},
                                  {"pack", "Strip of 10 tablets"},
                                  {"gst", "12"},
                                  {"totalQuantity", 120},
                                  {"totalTablets", 4}});
    return QJsonDocument(result).toJson(QJsonDocument::Compact);
}

QByteArray inventoryReply()
{
    QJsonArray batches;
    // The 25th exists in every month, so adding months never shifts the day. The offset wraps
    // after 36: batch 35 expires in December 2029 and batch 36 is back at January 2027, so the
    // last 14 batches share expiry dates with the first 14.
    const QDate first(2027, 1, 25);
    for (int i = 0; i < kReplyBatches; ++i)
        batches.append(QJsonObject{
            {"batchID", QStringLiteral("LOT%1").arg(i, 4, 10, QLatin1Char('0'))},
            {"inventoryID", QStringLiteral("INV-NEW-%1").arg(i)},
            {"effectivePurchaseRateIncFreeQty", 61.2},
            {"expDate", first.addMonths(i % 36).toString(Qt::ISODate) + QStringLiteral("T00:00:00.000Z")},
            {"sellableInventory", QString::number(5 + i % 7)},
            {"looseInventoryDetails", QJsonObject{{"sellableInventory", QString::number(i % 10)}}},
            {"mrp", 99.5}});
    const QJsonObject sku{{"_id", "SKU-NEW"},          {"skuName", "Paracip 650 Tablet"},
                          {"pack", "Strip of 10 tablets"}, {"gst", 12},
                          {"sellLoose", true},         {"sellableInventory", 300},
                          {"sellableInventoryLoose", 90}, {"batches", batches}};
    return QJsonDocument(QJsonArray{sku}).toJson(QJsonDocument::Compact);
}

// The compact tab on screen with its grid; the screen's item-search pause is
// a restarted timer, as on the compact screen.
struct Counter {
    // Declared first, so it is built before the other members and destroyed after them, outliving
    // the bill and the window.
    AppStates states; // the sales session the bill lives in
    // Only a placeholder: the constructor swaps it for the model held by the sales session.
    std::shared_ptr<SmallSalesModel> tab = std::make_shared<SmallSalesModel>();
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    SmallSalesGridSection *grid = nullptr;
    QTimer searchPause;

    Counter()
    {
        // The reset comes before the first tab is taken, so that the bill filled below is the one
        // the session holds afterwards.
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().smallSalesEnabled = true;
        SalesModel::session().currentSalesTabIndex = 0;
        tab = SalesModel::session().salesViewModel().first().small;
        tab->itemsList.clear();
        for (int i = 1; i < kRows; ++i)
            tab->itemsList.append(filledRow(i));
        tab->itemsList.append(std::make_shared<SalesGridData>());
        CommonSalesController::completeCalculationController(*tab, true);
        // Starting a running timer restarts it, so each search request pushes the end back by
        // another 500 ms. Nothing is connected to its timeout, so no search is ever sent.
        searchPause.setSingleShot(true);
        searchPause.setInterval(500);
        window->resize(1400, 900);
        // The first callback keeps this object's address, so the Counter must stay in place while
        // the grid is in use. The second is a coroutine that finishes at once; the benchmark that
        // needs an inventory reply feeds it in itself.
        grid = new SmallSalesGridSection(
            tab, 900, 1400, [this](const QString &, int) { searchPause.start(); },
            [](SalesItemSearchModel, int) -> QCoro::Task<void> { co_return; }, window.get());
        window->show();
        // Handles the pending show and layout events now, so that they don't fall into a
        // benchmark's first timed pass.
        QApplication::processEvents();
    }

    // The view is looked up by the address of the row's data, not by its position, and is built
    // before its cells are handed out. The index must lie within itemsList.
    SmallSalesItemRowView *rowAt(int i) const
    {
        SmallSalesItemRowView *view = grid->rowView(tab->itemsList.at(i).get());
        view->ensureBuilt();
        return view;
    }
    SmallSalesItemRowView *last() const { return rowAt(static_cast<int>(tab->itemsList.size()) - 1); }
};

// sendEvent delivers at once, so the target's handlers have run when this returns. Work they post
// for later still waits for processEvents.
void sendKey(QWidget *target, int key, const QString &text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Acts on passes 32, 64 and so on, with the clock stopped so that the reset stays out of the
// figures. Callers raise the count before the call, so the first pass is 1.
void emptyLogNowAndThen(benchmark::State &state, int pass)
{
    if (pass % 32 != 0)
        return;
    state.PauseTiming();
    Logger::resetForTesting();
    state.ResumeTiming();
}

void BM_ItemKeystrokeLastRow(benchmark::State &state)
{
    Counter counter;
    QLineEdit *field = counter.last()->itemCell()->field();
    field->setFocus();
    QApplication::processEvents();
    int pass = 0;
    for (auto _ : state) {
        emptyLogNowAndThen(state, ++pass);
        // Each pass adds one letter, so the text is cleared once it reaches 41 characters, keeping
        // the cost of a keystroke from growing with the run. The row's item name is emptied too,
        // so that field and model start over together.
        if (field->text().size() > 40) {
            state.PauseTiming();
            field->clear();
            counter.tab->itemsList.last()->itemName.clear();
            state.ResumeTiming();
        }
        sendKey(field, Qt::Key_A, QStringLiteral("a"));
        benchmark::DoNotOptimize(counter.searchPause.isActive());
    }
}
BENCHMARK(BM_ItemKeystrokeLastRow)->Unit(benchmark::kMicrosecond);

void BM_SuggestionsShown(benchmark::State &state)
{
    Counter counter;
    SmallSalesItemRowView *row = counter.last();
    QLineEdit *field = row->itemCell()->field();
    field->setFocus();
    sendKey(field, Qt::Key_P, QStringLiteral("p"));
    sendKey(field, Qt::Key_A, QStringLiteral("a"));
    sendKey(field, Qt::Key_R, QStringLiteral("r"));
    QApplication::processEvents();
    const QByteArray body = searchReply();
    for (auto _ : state) {
        // Each pass starts from an empty list, so results cannot pile up from one pass to the
        // next.
        counter.tab->itemsSearchList.clear();
        CommonSalesController::setSearchResultsToList(*counter.tab, QJsonDocument::fromJson(body).array());
        row->itemCell()->suggestionsArrived();
        // Inside the timing on purpose: work that showing the list leaves to the event loop is
        // part of what the cashier waits for.
        QApplication::processEvents();
        benchmark::DoNotOptimize(row->itemCell()->isListShown());
    }
}
BENCHMARK(BM_SuggestionsShown)->Unit(benchmark::kMicrosecond);

void BM_SuggestionChosen(benchmark::State &state)
{
    Counter counter;
    const QByteArray body = inventoryReply();
    int pass = 0;
    for (auto _ : state) {
        emptyLogNowAndThen(state, ++pass);
        state.PauseTiming();
        // Back to 100 rows, the last one empty.
        while (counter.tab->itemsList.size() > kRows)
            counter.tab->itemsList.removeLast();
        // The pass before left its filled row at index 99, behind the blank one just dropped. A
        // new object takes its place, so no batches or amounts carry over.
        auto fresh = std::make_shared<SalesGridData>();
        counter.tab->itemsList.last() = fresh;
        // The rows are rebuilt for the new object before the clock restarts, so only the choice
        // itself is measured.
        counter.grid->createRowsSalesInvoice();
        QApplication::processEvents();
        state.ResumeTiming();

        SalesItemSearchModel item;
        item.medicineName = QStringLiteral("Paracip 650 Tablet");
        item.skuID = QStringLiteral("SKU-NEW");
        item.pack = QStringLiteral("Strip of 10 tablets");
        counter.grid->onItemChosen(fresh, item);
        CommonSalesController::setInventoryReplyToRow(*counter.tab, *fresh, item, QJsonDocument::fromJson(body).array());
        counter.tab->itemsList.append(std::make_shared<SalesGridData>());
        // Runs after the blank row is appended and before listeners are told, so that they see the
        // final row list and amounts.
        CommonSalesController::completeCalculationController(*counter.tab, true);
        counter.tab->notifyListeners();
        // repaint draws before it returns, whereas update would only schedule the drawing and
        // leave it out of the figure.
        counter.window->repaint();
        benchmark::DoNotOptimize(fresh->sellableBatches.size());
    }
}
BENCHMARK(BM_SuggestionChosen)->Unit(benchmark::kMicrosecond);

void BM_PriceKeystroke(benchmark::State &state)
{
    Counter counter;
    // Index 98 holds row 99, past the 30 spread rows, so the price typed belongs to a row with a
    // single batch.
    SmallSalesItemRowView *row = counter.rowAt(kRows - 2);
    SalesGridCellEditor *rate = row->sellRateCell();
    rate->setFocus();
    QApplication::processEvents();
    int pass = 0;
    for (auto _ : state) {
        emptyLogNowAndThen(state, ++pass);
        // The typed price grows as 1, 11, 111, 1111 and is then cleared off the clock, which keeps
        // the number short however many passes run.
        if (rate->text().size() > 3) {
            state.PauseTiming();
            rate->clear();
            state.ResumeTiming();
        }
        sendKey(rate, Qt::Key_1, QStringLiteral("1"));
        counter.window->repaint();
        benchmark::DoNotOptimize(counter.tab->itemsList.at(kRows - 2)->rowAmount);
    }
}
BENCHMARK(BM_PriceKeystroke)->Unit(benchmark::kMicrosecond);

void BM_TabStep(benchmark::State &state)
{
    Counter counter;
    SmallSalesItemRowView *row = counter.rowAt(kRows - 2);
    SalesGridCellEditor *mrp = row->mrpCell();
    SalesGridCellEditor *discount = row->discountCell();
    for (auto _ : state) {
        state.PauseTiming();
        // The last pass moved the focus away, so it is put back and settled off the clock before
        // the next Tab.
        mrp->setFocus();
        QApplication::processEvents();
        state.ResumeTiming();
        sendKey(mrp, Qt::Key_Tab, QString());
        // The move lands one turn of the event loop later.
        QApplication::processEvents();
        benchmark::DoNotOptimize(discount->hasFocus());
    }
}
BENCHMARK(BM_TabStep)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Every benchmark above builds and destroys its own Counter, so no clean-up function is
    // passed.
    return OffscreenBench::run(argc, argv);
}

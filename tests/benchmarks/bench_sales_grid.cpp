// What a cashier feels in the main bill grid of a 100-row bill, 30 rows of
// it spread over several listed batches: a keystroke in the last row's item
// cell, a 10-suggestion answer shown, a suggestion chosen (its 50-batch
// inventory reply read into the row, a new empty row, totals repainted), a
// keystroke in an item row's rate cell (whole-bill recalculation and
// repaint) and a Tab step. The replies come from memory, so the figures are
// the application's own. Each figure includes the event-loop turn that
// delivers the result on screen.
#include "core/logging/logger.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/common_sales_provider.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_grid_section.h"
#include "sales/grid/sales_item_row.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/grid/sales_tab_provider_wrapper.h"
#include "root/app_states.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/sales_tab_provider.h"
#include "widgets/search/common_search.h"

#include <QApplication>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <benchmark/benchmark.h>
#include "offscreen_bench_main.h"

namespace {

// Drives a real sales grid with synthetic key events and measures the time until the pending
// events have been handled. Each benchmark builds its own Bill, which fills a tab with rows, shows
// the grid in a window and answers a chosen item from a reply held in memory. type() sends the
// keys and settle() then runs the event loop, so that queued repaints fall inside the timing. The
// loops undo their own work, by a backspace, a cleared list, a removed row or a step back, so that
// passes start from a like state.
constexpr int kRows = 100;
constexpr int kSpreadRows = 30;
constexpr int kReplyBatches = 50;

SalesInventoryItemData stock(int row, int batch)
{
    SalesInventoryItemData b;
    b.inventoryID = QStringLiteral("INV-%1-%2").arg(row).arg(batch);
    b.batchNo = QStringLiteral("B%1-%2").arg(row).arg(batch);
    // addMonths() keeps to the end of a shorter month: batch 0 expires on 31 January, batch 1 on
    // 28 February and batch 2 on 31 March.
    const QDate expiry = QDate(2027, 1, 31).addMonths(batch);
    b.expiry = expiry.toString(QStringLiteral("MMM-yy"));
    b.originalExpiryDate = expiry.toString(QStringLiteral("dd/MM/yyyy"));
    // Two packs a batch is what makes the quantities in filledRow() matter: 1 fits in one batch,
    // while 5 needs all three, which hold 6 together.
    b.sellableBulk = b.availableBulk = 2;
    b.mrp = 40 + row;
    b.regularBulkPrice = 38 + row;
    b.effectivePurchaseRate = 20;
    return b;
}

std::shared_ptr<SalesGridData> filledRow(int i)
{
    auto r = std::make_shared<SalesGridData>();
    // The item's details are kept both on the row and in its selectedItem, so both are set to the
    // same value here and below.
    r->skuID = r->selectedItem.skuID = QStringLiteral("SKU-%1").arg(i);
    r->itemName = r->selectedItem.medicineName = QStringLiteral("Medicine %1 Tablet").arg(i);
    r->pack = r->packController = r->selectedItem.pack = QStringLiteral("Strip of 10 tablets");
    r->gst = r->selectedItem.gst = QStringLiteral("5");
    r->selectedItem.sellLoose = true;
    QList<SalesInventoryItemData> batches;
    for (int b = 0; b < 3; ++b)
        batches.append(stock(i, b));
    r->sellableBatches = batches;
    // 30 rows take more than one batch holds.
    r->quantityBulk = i < kSpreadRows ? QStringLiteral("5") : QStringLiteral("1");
    // Called once the batches and the quantity are in place, and before multipleBatches is read on
    // the next line.
    CommonSalesController::batchingLogicController(*r);
    r->hasMultipleBatches = r->multipleBatches.size() >= 2;
    return r;
}

// Builds one SKU with kReplyBatches batches, with stock as text and prices as numbers. The values
// repeat in cycles: batch 36 has the expiry of batch 0 again, 6 sellable packs (5 + 36 % 7) and 6
// loose (36 % 10).
QByteArray inventoryReply()
{
    QJsonArray batches;
    for (int i = 0; i < kReplyBatches; ++i)
        batches.append(QJsonObject{
            {"batchID", QStringLiteral("LOT%1").arg(i, 4, 10, QLatin1Char('0'))},
            {"inventoryID", QStringLiteral("INV-NEW-%1").arg(i)},
            {"effectivePurchaseRateIncFreeQty", 61.2},
            {"expDate", QDate(2027, 1, 25).addMonths(i % 36).toString(Qt::ISODate) + QStringLiteral("T00:00:00.000Z")},
            {"sellableInventory", QString::number(5 + i % 7)},
            {"looseInventoryDetails", QJsonObject{{"sellableInventory", QString::number(i % 10)}}},
            {"mrp", 99.5},
            {"priceDetails", QJsonObject{{"regularBulk", 94.5}, {"regularLoose", 9.45}}},
        });
    const QJsonObject sku{{"_id", "SKU-NEW"},  {"skuName", "Paracip 650 Tablet"}, {"pack", "Strip of 10 tablets"},
                          {"gst", 12},         {"sellLoose", true},                {"batches", batches}};
    return QJsonDocument(QJsonArray{sku}).toJson(QJsonDocument::Compact);
}

// The bill on screen, with the screen's side of the item search: the text
// restarts its 500 ms debounce; a chosen item is loaded from the reply in
// memory and a new empty row is appended.
struct Bill {
    // Declared first, so it is built before the other members and destroyed after them.
    AppStates states; // the sales session the bill lives in
    Bill()
    {
        SalesModel::session().resetSalesViewModel();
        tab = std::make_shared<SalesTabModel>();
        // Emptied first so that the list is exactly kRows long: 99 filled rows and then the empty
        // one, at index 99, where the next item is typed.
        tab->itemsList.clear();
        for (int i = 1; i < kRows; ++i)
            tab->itemsList.append(filledRow(i));
        tab->itemsList.append(std::make_shared<SalesGridData>());
        SalesModel::session().tabs().append(SalesTab{tab, nullptr});
        SalesModel::session().currentSalesTabIndex = 0;
        CommonSalesController::completeCalculationController(*tab);
        // Single-shot, so start() on a running timer begins the 500 ms again. Nothing is connected
        // to its timeout, so no search follows the typing.
        debounce.setSingleShot(true);
        debounce.setInterval(500);
        reply = inventoryReply();

        SalesGridSection::Config config;
        config.height = 800;
        config.width = 1280;
        config.onSearchTextChanged = [this](const QString &, int) { debounce.start(); };
        // There is nothing to wait for: co_return only makes the lambda the coroutine that the
        // callback type asks for, and the item is loaded before it returns.
        config.onSelectItem = [this](SalesItemSearchModel item, int n) -> QCoro::Task<void> {
            loadChosen(std::move(item), n);
            co_return;
        };
        window.resize(1280, 800);
        wrapper = SalesTabProviderWrapper::mainGrid(tab, &common, &controllers, config, &window);
        wrapper->resize(1280, 800);
        section = static_cast<SalesGridSection *>(wrapper->gridSection());
        // Warnings that go through this hook are dropped, so none of them comes up over the grid
        // during a run.
        section->seams().warn = [](QWidget *, const QString &) {};
        // Keyboard focus is given only within an active window, so the window is shown, made
        // active and its events handled before a benchmark calls setFocus().
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }

    void loadChosen(SalesItemSearchModel item, int n)
    {
        // n counts from 1, the list from 0. The reference stays good when a row is appended below,
        // because the list holds shared pointers and the row itself does not move.
        SalesGridData &row = *tab->itemsList.at(n - 1);
        const QJsonArray records = QJsonDocument::fromJson(reply).array();
        // A refused reply leaves the list as it was, without a new row, which BM_ChooseSuggestion
        // reports as an error.
        if (!CommonSalesController::setInventoryReplyToRow(*tab, row, item, records))
            return;
        CommonSalesController::updateParentRowDisplay(*tab, row, false, false);
        tab->itemsList.append(std::make_shared<SalesGridData>());
        // Totals and notification come after the append, so listeners find the filled row, the new
        // empty row and the new totals together.
        common.completeCalculationController(*tab);
        section->tabProvider()->notifyListeners();
    }

    QWidget window;
    std::shared_ptr<SalesTabModel> tab;
    CommonSalesProvider common;
    MainSalesControllers controllers;
    SalesTabProviderWrapper *wrapper = nullptr;
    SalesGridSection *section = nullptr;
    QTimer debounce;
    QByteArray reply;
};

void settle()
{
    QCoreApplication::processEvents();
}

// Sent straight to the widget, so the handlers have run when this returns; only what they queue is
// left for settle(). Text of several letters goes in as one key press, with the key code left at
// 0.
void type(QWidget *to, const QString &text, int key = 0)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &release);
}

void BM_ItemCellKeystrokeLastRow(benchmark::State &state)
{
    Bill bill;
    QLineEdit *field = bill.section->ensureItemRow(kRows - 1)->item->field();
    field->setFocus();
    settle();
    type(field, QStringLiteral("p"), Qt::Key_P);
    type(field, QStringLiteral("a"), Qt::Key_A);
    settle();
    // Adding and deleting take turns, so the text moves between "pa" and "par" and does not grow
    // with the number of passes. The figure is the mean of the two.
    bool add = true;
    for (auto _ : state) {
        if (add)
            type(field, QStringLiteral("r"), Qt::Key_R);
        else
            type(field, QString(), Qt::Key_Backspace);
        add = !add;
        settle();
    }
    // 1 shows that the typing reached onSearchTextChanged less than 500 ms before this point.
    state.counters["debounceRunning"] = bill.debounce.isActive() ? 1 : 0;
}

QList<SalesItemSearchModel> tenSuggestions()
{
    QList<SalesItemSearchModel> list;
    for (int i = 0; i < 10; ++i) {
        SalesItemSearchModel s;
        s.skuID = QStringLiteral("SKU-S%1").arg(i);
        s.medicineName = QStringLiteral("Paracip %1 Tablet").arg(600 + i);
        s.totalQuantity = 10 + i;
        list.append(s);
    }
    return list;
}

void BM_TenSuggestionsShown(benchmark::State &state)
{
    Bill bill;
    SalesItemCell *cell = bill.section->ensureItemRow(kRows - 1)->item;
    cell->field()->setFocus();
    settle();
    type(cell->field(), QStringLiteral("par"));
    settle();
    const QList<SalesItemSearchModel> suggestions = tenSuggestions();
    for (auto _ : state) {
        // The screen's answer: the tab's list set and the tab's provider notified.
        bill.tab->itemsSearchList = suggestions;
        bill.section->tabProvider()->notifyListeners();
        settle();
        // Without this check, a pass in which no list came up would count as a very quick one.
        if (!cell->isListShown()) {
            state.SkipWithError("no list shown");
            break;
        }
        state.PauseTiming();
        // The list is emptied outside the timing, so the next pass has to bring it up again and
        // does not just refresh one already shown.
        bill.tab->itemsSearchList.clear();
        bill.section->tabProvider()->notifyListeners();
        settle();
        state.ResumeTiming();
    }
}

void BM_ChooseSuggestion(benchmark::State &state)
{
    Bill bill;
    for (auto _ : state) {
        // Typing the text and offering the ten suggestions are preparation; only the choice and
        // its effects are timed.
        state.PauseTiming();
        // The last row is the empty one; an answer of ten is offered in it.
        const int last = int(bill.tab->itemsList.size()) - 1;
        SalesItemCell *cell = bill.section->ensureItemRow(last)->item;
        cell->field()->setFocus();
        settle();
        type(cell->field(), QStringLiteral("par"));
        bill.tab->itemsSearchList = tenSuggestions();
        bill.section->tabProvider()->notifyListeners();
        settle();
        state.ResumeTiming();

        // Ends in loadChosen() through the onSelectItem callback, so decoding the 50-batch reply
        // is part of the figure.
        cell->search()->chooseHighlighted();
        settle();

        state.PauseTiming();
        // With 100 rows last is 99, and the appended row makes 101, which is last + 2.
        if (bill.tab->itemsList.size() != last + 2) {
            state.SkipWithError("no new row");
            break;
        }
        // Back to 100 rows for the next pass.
        bill.tab->itemsList.removeLast();
        // The filled row is swapped for a fresh empty one, and the totals are then worked out
        // again so that the chosen item no longer counts in them.
        bill.tab->itemsList.replace(last, std::make_shared<SalesGridData>());
        bill.common.completeCalculationController(*bill.tab);
        bill.section->refreshNow();
        settle();
        state.ResumeTiming();
    }
    state.counters["batchesOffered"] = kReplyBatches;
}

void BM_RateCellKeystroke(benchmark::State &state)
{
    Bill bill;
    // Index 98 is the last row with an item; the one after it is empty and has no amount to
    // recalculate.
    SalesGridCellEditor *rate = bill.section->ensureItemRow(kRows - 2)->sellRate;
    rate->setFocus();
    settle();
    bool add = true;
    for (auto _ : state) {
        if (add)
            type(rate, QStringLiteral("1"), Qt::Key_1);
        else
            type(rate, QString(), Qt::Key_Backspace);
        add = !add;
        settle();
    }
    // The bill's net total after the last pass, shown beside the time so that runs can be
    // compared.
    state.counters["net"] = bill.tab->totalAmountNet.toDouble();
}

void BM_TabStep(benchmark::State &state)
{
    Bill bill;
    QWidget *start = bill.section->ensureItemRow(kRows / 2)->quantity->bulk();
    start->setFocus();
    settle();
    bool forward = true;
    for (auto _ : state) {
        // Asked for anew in each pass, because the step before has moved the focus.
        QWidget *focused = QApplication::focusWidget();
        // Going one step forward and one back keeps the focus around the middle row, however many
        // passes are run.
        QKeyEvent press(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
        QCoreApplication::sendEvent(focused, &press);
        settle();
        settle(); // the focus lands one turn after the key
        forward = !forward;
    }
}

} // namespace

// No iteration count is fixed, so the library may call a function several times while it looks for
// one. Each call builds a new Bill before the loop, outside the timing.
BENCHMARK(BM_ItemCellKeystrokeLastRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenSuggestionsShown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChooseSuggestion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RateCellKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TabStep)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    Logger::resetForTesting();
    return OffscreenBench::run(argc, argv);
}

// What a cashier feels at the counter, end to end: the real billing screen
// in a window, its real services talking over loopback to the stand-in
// (its own process) over the demo store plus 50,000 generated SKUs with
// their batches. Each figure runs from the cashier's act (or the search
// pause ending) until the result is on screen, and includes the repaint
// that shows it.
#include "database.h"
#include "seed_loader.h"

#include "generated_catalogue.h"

#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/session/store_settings.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/grid/sales_grid_section.h"
#include "sales/grid/sales_item_cell.h"
#include "sales/grid/sales_item_row.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/sales_services.h"
#include "sales/view/sales_side_view.h"
#include "sales/view/sales_view.h"
#include "sales/view/tabs_section.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/rest_targets.h"
#include "widgets/search/common_search.h"

#include <QApplication>
#include <QCoroTask>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mimalloc.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kGeneratedSkus = 50000;
constexpr int kBillRows = 100;
constexpr int kOpenTabs = 9;
constexpr qint64 kWaitLimitMs = 10000;

QString generatedSkuID(int i)
{
    return GeneratedCatalogue::skuID(i);
}

QString generatedName(int i)
{
    return GeneratedCatalogue::name(i);
}

// The demo seed and, beside it, the generated catalogue: one to three
// batches of each generated SKU in the demo store, small enough that a
// larger quantity spreads over them.
bool buildDatabase(const QString &path)
{
    try {
        Database db;
        db.open(path);
        SeedLoader::load(db, QStringLiteral(BRIVANA_SEED_DIR));
        db.transaction([&] {
            for (int i = 0; i < kGeneratedSkus; ++i) {
                const QString name = generatedName(i);
                StoredDocument sku;
                sku.id = generatedSkuID(i);
                sku.doc = QJsonObject{{"skuID", sku.id},
                                      {"skuName", name},
                                      {"medicine_name", name},
                                      {"salt_composition", GeneratedCatalogue::salt(i)},
                                      {"pack", "10 Tablets"},
                                      {"tabletsInAStrip", "10"},
                                      {"packagingType", "Strip"},
                                      {"category", "Medicine"},
                                      {"subCategory", "Allopathy"},
                                      {"marketed_by", "Sarvik Drugs"},
                                      {"manufactured_by", "Sarvik Drugs"},
                                      {"type", QJsonArray{"Schedule H"}},
                                      {"gst", 5},
                                      {"hsn", "30049099"},
                                      {"sellLoose", true},
                                      {"rackNo", "R2"},
                                      {"boxNo", "B33"},
                                      {"subscriptionGroup", ""},
                                      {"barcode", QStringLiteral("77%1").arg(i, 11, 10, QLatin1Char('0'))}};
                db.put(Kind::Skus, sku);
                const double mrp = 20 + (i % 180);
                for (int b = 0; b < 1 + i % 3; ++b) {
                    StoredDocument batch;
                    batch.id = QStringLiteral("GINV-%1-%2").arg(i, 6, 10, QLatin1Char('0')).arg(b);
                    batch.storeID = QStringLiteral("STR-0001");
                    const QString lot = QStringLiteral("GL%1%2").arg(i, 6, 10, QLatin1Char('0')).arg(b);
                    batch.doc = QJsonObject{
                        {"inventoryID", batch.id},
                        {"storeID", batch.storeID},
                        {"skuID", sku.id},
                        {"skuName", name},
                        {"medicine_name", name},
                        {"hsn", "30049099"},
                        {"pack", "10 Tablets"},
                        {"packagingType", "Strip"},
                        {"category", "Medicine"},
                        {"gst", 5},
                        {"sellLoose", true},
                        {"batchID", lot},
                        {"batchNo", lot},
                        {"expDate", QDate(2027, 3, 28).addMonths(b * 5 + i % 7).toString(Qt::ISODate)},
                        {"purchaseDate", "2026-05-02"},
                        {"mrp", mrp},
                        {"pRate", mrp * 0.68},
                        {"effectivePurchasePrice", mrp * 0.7},
                        {"effectivePurchaseRateIncFreeQty", mrp * 0.7},
                        {"margin", 28},
                        {"quantity", 3 + b},
                        {"tablets", 4},
                        {"sellableInventory", 3 + b},
                        {"looseInventoryDetails", QJsonObject{{"sellableInventory", 4}}},
                        {"discountDetails",
                         QJsonObject{{"regularBulk", 8}, {"regularLoose", 8}, {"premiumBulk", 8}, {"premiumLoose", 8}}},
                        {"regBD", 8},
                        {"regLD", 8},
                        {"preBD", 8},
                        {"preLD", 8},
                        {"Reg_Bulk_S_Price", mrp * 0.92},
                        {"Reg_Loose_S_Price", mrp * 0.092},
                        {"Pre_Bulk_S_Price", mrp * 0.92},
                        {"Pre_Loose_S_Price", mrp * 0.092},
                        {"inventoryStatus", 1},
                        {"aux", 0},
                        {"main", 1},
                        {"supplierID", "SUP-0002"},
                        {"supplierName", "Medorra Medical Agencies"},
                        {"returned", false}};
                    db.put(Kind::InventoryBatches, batch);
                }
            }
        });
        db.close();
        return true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "could not build the catalogue: %s\n", e.what());
        return false;
    }
}

struct Counter {
    QTemporaryDir dir;
    BackendProcess backend;
    std::unique_ptr<AppFixture> fixture;
    qint64 rssAtStartKb = 0;
    bool ready = false;
};

Counter *g_counter = nullptr;

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Runs the event loop until done() holds (or the limit passes); true when it held.
bool waitUntil(const std::function<bool()> &done, qint64 limitMs = kWaitLimitMs)
{
    QElapsedTimer clock;
    clock.start();
    // Wakes the loop now and then, so a condition met without an event is seen.
    QTimer tick;
    tick.start(2);
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 5);
    }
    return true;
}

// The repaint that puts the last change on screen.
void flushToScreen(QWidget *window)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    window->repaint();
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Stamps the end of the window's first paint after it is armed: what was
// drawn then is what the cashier sees, whatever the loop does next.
class FirstPaintClock : public QObject {
public:
    FirstPaintClock(QWidget *window, const QElapsedTimer &clock) : m_window(window), m_clock(clock)
    {
        qApp->installEventFilter(this);
    }
    ~FirstPaintClock() override { qApp->removeEventFilter(this); }
    qint64 paintedAt() const { return m_paintedAt; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The request reaches the widget or its native window, by platform.
        if (m_paintedAt < 0 && m_window && event->type() == QEvent::UpdateRequest
            && (watched == m_window || watched == m_window->windowHandle())) {
            qApp->removeEventFilter(this);
            QCoreApplication::sendEvent(watched, event);
            m_paintedAt = m_clock.nsecsElapsed();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_window;
    const QElapsedTimer &m_clock;
    qint64 m_paintedAt = -1;
};

void settleFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Tabs for a fresh start; compact sales off.
void resetTabs(int count)
{
    SalesModel::session().resetSalesViewModel();
    SalesModel::session().smallSalesEnabled = false;
    SalesTabList &tabs = SalesModel::session().tabs();
    tabs.clear();
    for (int i = 0; i < count; ++i)
        tabs.append(SalesTab{std::make_shared<SalesTabModel>(), nullptr});
    SalesModel::session().currentSalesTabIndex = 0;
}

SalesView *shownScreen()
{
    return qobject_cast<SalesView *>(g_counter->fixture->navigator()->currentPage());
}

void quietSeams(SalesView *view)
{
    view->seams().warn = [](QWidget *, const QString &) {};
    view->seams().print = [](QWidget *) {};
}

// The current tab's screen as "Sell" opens it, its start-up requests done.
SalesView *openSell()
{
    Navigator *navigator = g_counter->fixture->navigator();
    navigator->replaceCurrent(CommonSalesController().salesScreenRedirection());
    SalesView *view = shownScreen();
    if (!view)
        return nullptr;
    quietSeams(view);
    settleFor(400);
    return view;
}

// A bill of 100 rows as the inventory answers of the stand-in fill them:
// every tenth row asks for more than its first batch holds.
bool fillBill(int tabIndex, int firstSku, int rows)
{
    const std::shared_ptr<SalesTabModel> tab = SalesModel::session().salesViewModel().at(tabIndex).sales;
    const int shown = SalesModel::session().currentSalesTabIndex;
    SalesModel::session().currentSalesTabIndex = tabIndex; // batching works on the current tab
    tab->itemsList.clear();
    std::optional<QJsonArray> lastReply;
    for (int i = 0; i < rows; ++i) {
        const int n = firstSku + i * 7;
        const std::optional<QJsonArray> reply =
            QCoro::waitFor(SalesServices::getInventoryForProductService(generatedSkuID(n), nullptr));
        if (!reply)
            return false;
        auto row = std::make_shared<SalesGridData>();
        SalesItemSearchModel item;
        item.skuID = generatedSkuID(n);
        item.medicineName = generatedName(n);
        item.pack = QStringLiteral("10 Tablets");
        item.gst = QStringLiteral("5");
        if (!CommonSalesController::setInventoryReplyToRow(*tab, *row, item, *reply))
            return false;
        tab->itemsList.append(row);
        row->quantityBulk = i % 10 == 0 ? QStringLiteral("5") : QStringLiteral("1");
        CommonSalesController::batchingLogicController(*row);
        lastReply = reply;
    }
    // The side view shows the item chosen last, with its alternates, as after a choice.
    tab->showCashMngmt = false;
    if (rows > 0) {
        QCoro::waitFor(CommonSalesController::getAlternateOnSelectItem(tab->itemsList.last(), lastReply, nullptr));
        if (tab->itemsList.last()->alternativeMedicines.isEmpty())
            return false;
        SalesModel::session().sideViewRowIndex = rows - 1;
    }
    tab->itemsList.append(std::make_shared<SalesGridData>());
    CommonSalesController::completeCalculationController(*tab);
    SalesModel::session().currentSalesTabIndex = shown;
    return true;
}

QTimer *searchPause(SalesView *view)
{
    for (QTimer *timer : view->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        if (timer->isSingleShot() && timer->interval() == SalesView::kSearchDebounceMs)
            return timer;
    return nullptr;
}

// The cashier's text in the last row's item cell; the search pause is
// running afterwards.
SalesItemCell *typeInLastRow(SalesView *view, const QString &text)
{
    SalesGridSection *grid = view->gridSection();
    const int last = int(view->tab()->itemsList.size()) - 1;
    SalesItemRow *row = grid->ensureItemRow(last);
    if (!row)
        return nullptr;
    QLineEdit *field = row->item->field();
    field->setFocus();
    QCoreApplication::processEvents();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    return row->item;
}

// The search pause ends now: its timer's timeout, without the 500 ms wait.
void endSearchPause(QTimer *pause)
{
    pause->stop();
    QMetaObject::invokeMethod(pause, "timeout", Qt::DirectConnection);
}

bool listShown(SalesItemCell *cell, int atLeast)
{
    return cell->isListShown() && cell->search()->optionCount() >= atLeast;
}

// Sets the shown tab's bill: empty, or 99 filled rows and the empty one.
SalesView *billScreen(bool fullBill)
{
    resetTabs(1);
    if (fullBill && !fillBill(0, 11, kBillRows - 1))
        return nullptr;
    if (!fullBill) {
        SalesModel::session().salesViewModel().first().sales->itemsList = {std::make_shared<SalesGridData>()};
        SalesModel::session().sideViewRowIndex = 0;
    }
    return openSell();
}

// The bill screen of the benchmark's first argument (a new bill, or 99 rows)
// and its search pause; false, with the run skipped, when there is none.
bool openBillScreen(benchmark::State &state, SalesView *&view, QTimer *&pause)
{
    view = billScreen(state.range(0) != 0);
    pause = view ? searchPause(view) : nullptr;
    if (!pause)
        state.SkipWithError("no billing screen");
    return pause != nullptr;
}

// (1) The search pause ends; the stand-in's answer is the grid's suggestion list on screen.
void BM_SearchPauseToSuggestions(benchmark::State &state)
{
    if (!g_counter->ready) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    const QString text = state.range(1) == 0 ? QStringLiteral("Ibulox") : QStringLiteral("/salt Rosuvastatin");
    SalesView *view = nullptr;
    QTimer *pause = nullptr;
    if (!openBillScreen(state, view, pause))
        return;
    QWidget *window = g_counter->fixture->window();
    for (auto _ : state) {
        SalesItemCell *cell = typeInLastRow(view, text);
        if (!cell || !pause->isActive()) {
            state.SkipWithError("typing did not start the search pause");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        endSearchPause(pause);
        const bool shown = waitUntil([&] { return listShown(cell, 1); });
        flushToScreen(window);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!shown) {
            state.SkipWithError("no suggestions shown");
            return;
        }
        state.counters["suggestions"] = cell->search()->optionCount();
        if (const std::shared_ptr<SalesGridData> side = SalesSideView::rowForSideView(*view->tab()))
            state.counters["sideViewAlternates"] = double(side->alternativeMedicines.size());
        // Off screen again for the next pass.
        view->tab()->itemsSearchList.clear();
        cell->field()->clear();
        view->buildView();
        settleFor(20);
    }
}

// The stand-in's answer alone, through the app's search service: the part
// of (1) that is not the application's.
void BM_StandInSearchReply(benchmark::State &state)
{
    if (!g_counter->ready) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    const bool salt = state.range(0) != 0;
    const QString text = salt ? QStringLiteral("/salt Rosuvastatin") : QStringLiteral("Ibulox");
    qint64 requestID = 0;
    for (auto _ : state) {
        ++requestID;
        QJsonObject reply;
        if (salt)
            reply = QCoro::waitFor(SalesServices::searchSaltForSalesService(text, requestID, nullptr));
        else
            reply = QCoro::waitFor(SalesServices::searchProductForSalesService(text, requestID, nullptr));
        if (reply.value(QStringLiteral("result")).toArray().isEmpty()) {
            state.SkipWithError("no answer");
            return;
        }
    }
}

// (2) A suggestion chosen with Enter; its inventory answer fills the row, an
// empty row is appended and the bill's total is shown.
void BM_ChooseSuggestionToRowFilled(benchmark::State &state)
{
    if (!g_counter->ready) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    SalesView *view = nullptr;
    QTimer *pause = nullptr;
    if (!openBillScreen(state, view, pause))
        return;
    QWidget *window = g_counter->fixture->window();
    const std::shared_ptr<SalesTabModel> tab = view->tab();
    qint64 alternatesMsTotal = 0;
    for (auto _ : state) {
        SalesItemCell *cell = typeInLastRow(view, QStringLiteral("Ibulox"));
        if (!cell) {
            state.SkipWithError("no item cell");
            return;
        }
        endSearchPause(pause);
        if (!waitUntil([&] { return listShown(cell, 1); })) {
            state.SkipWithError("no suggestions shown");
            return;
        }
        flushToScreen(window);
        const int last = int(tab->itemsList.size()) - 1;
        const std::shared_ptr<SalesGridData> row = tab->itemsList.at(last);
        const QString chosen = cell->search()->optionLabelAt(cell->search()->highlightedIndex());

        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(cell->field(), Qt::Key_Return);
        const bool filled = waitUntil([&] {
            if (tab->isLoading || row->selectedItem.skuID.isEmpty() || row->batchNo.isEmpty()
                || tab->itemsList.size() != last + 2 || !tab->itemsList.last()->skuID.isEmpty())
                return false;
            SalesGridSection *grid = view->gridSection();
            SalesItemRow *shownRow = grid->itemRowWidget(last);
            return shownRow && shownRow->item->field()->text() == row->itemName
                   && grid->totalLabel()->text() == tab->totalAmountNet.toText(2)
                   && grid->tableRowCount() >= last + 2;
        });
        flushToScreen(window);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!filled) {
            state.SkipWithError(qPrintable(QStringLiteral("the row was not filled with ") + chosen));
            return;
        }
        // The side view's alternates come after, while the cashier types the quantity.
        waitUntil([&] { return !row->alternativeMedicines.isEmpty(); }, 3000);
        alternatesMsTotal += clock.elapsed();
        settleFor(100);
        // Back to the bill as it was for the next pass.
        tab->itemsList.removeLast();
        tab->itemsList.replace(last, std::make_shared<SalesGridData>());
        SalesModel::session().sideViewRowIndex = std::max(0, last - 1);
        CommonSalesController::completeCalculationController(*tab);
        view->buildView();
        settleFor(20);
    }
    state.counters["alternatesShownMs"] =
        benchmark::Counter(double(alternatesMsTotal), benchmark::Counter::kAvgIterations);
}

// Nine open tabs of 100 rows each, as the stand-in's inventory answers fill them.
bool openNineFullTabs()
{
    resetTabs(kOpenTabs);
    for (int t = 0; t < kOpenTabs; ++t)
        if (!fillBill(t, 1000 + t * 1000, kBillRows))
            return false;
    return true;
}

bool screenOfTabShown(int index)
{
    SalesView *view = shownScreen();
    if (!view || view->tab() != SalesModel::session().salesViewModel().at(index).sales || !view->isVisible())
        return false;
    SalesItemRow *first = view->gridSection()->itemRowWidget(0);
    return first && first->item->field()->isVisible()
           && first->item->field()->text() == view->tab()->itemsList.first()->itemName;
}

// (3) A press on another tab of the tab row; that tab's 100-row bill on screen.
void BM_SwitchToFullTab(benchmark::State &state)
{
    if (!g_counter->ready) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    if (!openNineFullTabs() || !openSell()) {
        state.SkipWithError("could not open the tabs");
        return;
    }
    QWidget *window = g_counter->fixture->window();
    int target = 1;
    double pressMs = 0;
    double deleteMs = 0;
    double paintMs = 0;
    std::vector<double> totals;
    double cpuMs = 0;
    for (auto _ : state) {
        SalesView *from = shownScreen();
        QWidget *cell = from ? from->tabsSection()->tabCell(target) : nullptr;
        if (!cell) {
            state.SkipWithError("no tab cell");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        const double cpuAtStart = threadCpuMs();
        FirstPaintClock firstPaint(window, clock);
        QTest::mouseClick(cell, Qt::LeftButton);
        const qint64 pressed = clock.nsecsElapsed();
        const bool shown = waitUntil([&] { return screenOfTabShown(target); });
        // The loop's next pass: what was posted before the window's paint
        // request runs first, then the paint; the screen left goes after it.
        QCoreApplication::sendPostedEvents();
        if (firstPaint.paintedAt() < 0) {
            state.SkipWithError("the window was not painted");
            return;
        }
        const qint64 painted = firstPaint.paintedAt();
        const qint64 afterPaint = clock.nsecsElapsed();
        // The work itself, without the time this thread waited for a processor.
        cpuMs += threadCpuMs() - cpuAtStart - double(afterPaint - painted) / 1e6;
        state.SetIterationTime(double(painted) / 1e9);
        totals.push_back(painted / 1e6);
        // Where the time goes: the press (new screen made and put up), the
        // layout and paint, and what runs after the paint (the old screen's
        // deletion among it).
        pressMs += pressed / 1e6;
        paintMs += (painted - pressed) / 1e6;
        deleteMs += (afterPaint - painted) / 1e6;
        if (!shown) {
            state.SkipWithError("the tab's screen was not shown");
            return;
        }
        quietSeams(shownScreen());
        state.counters["realizedRows"] = shownScreen()->gridSection()->realizedRowCount();
        settleFor(120); // its opening focus and start-up requests
        target = (target + 1) % kOpenTabs;
    }
    if (!totals.empty()) {
        std::sort(totals.begin(), totals.end());
        state.counters["medianMs"] = totals.at(totals.size() / 2);
        state.counters["minMs"] = totals.front();
    }
    state.counters["threadCpuMs"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["pressMs"] = benchmark::Counter(pressMs, benchmark::Counter::kAvgIterations);
    state.counters["afterPaintMs"] = benchmark::Counter(deleteMs, benchmark::Counter::kAvgIterations);
    state.counters["layoutPaintMs"] = benchmark::Counter(paintMs, benchmark::Counter::kAvgIterations);
}

// (4) Resident memory with nine open tabs of 100 rows each, every one shown once.
void BM_NineFullTabsResident(benchmark::State &state)
{
    if (!g_counter->ready) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    for (auto _ : state) {
        if (!openNineFullTabs() || !openSell()) {
            state.SkipWithError("could not open the tabs");
            return;
        }
        for (int t = 1; t < kOpenTabs; ++t) {
            CommonSalesController::changeTab(t, shownScreen());
            if (!waitUntil([&] { return screenOfTabShown(t); })) {
                state.SkipWithError("a tab's screen was not shown");
                return;
            }
            quietSeams(shownScreen());
            settleFor(150);
        }
        settleFor(300);
    }
    const qint64 rss = residentKb();
    state.counters["VmRSS_MB"] = double(rss) / 1024.0;
    state.counters["VmRSS_atStart_MB"] = double(g_counter->rssAtStartKb) / 1024.0;
    int rows = 0;
    for (const SalesTab &tab : SalesModel::session().salesViewModel())
        rows += tab.sales ? int(tab.sales->itemsList.size()) - 1 : 0;
    state.counters["billRows"] = rows;
}

} // namespace

// Arguments: a bill of 99 rows (1) or a new bill (0); a name (0) or "/salt" (1) search.
BENCHMARK(BM_SearchPauseToSuggestions)
    ->ArgNames({"fullBill", "salt"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandInSearchReply)->ArgName("salt")->Arg(0)->Arg(1)->UseRealTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseSuggestionToRowFilled)
    ->ArgName("fullBill")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchToFullTab)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NineFullTabsResident)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Counter counter;
    g_counter = &counter;
    const QString dbPath = counter.dir.filePath(QStringLiteral("counter.sqlite3"));
    if (buildDatabase(dbPath) && counter.backend.start(dbPath, false)) {
        counter.fixture = std::make_unique<AppFixture>();
        counter.fixture->window()->resize(1280, 800);
        counter.fixture->window()->show();
        counter.fixture->window()->activateWindow();
        QApplication::setActiveWindow(counter.fixture->window());
        counter.fixture->pushPage();
        StoreSettings::isCrossSalesAllowed = false;
        counter.ready = useStandInSession(counter.backend);
        counter.rssAtStartKb = residentKb();
    }
    if (!counter.ready)
        std::fprintf(stderr, "the stand-in did not start: %s\n", counter.backend.output().constData());

    // The figures hold for the program's allocator: say whether it serves malloc here.
    void *probe = std::malloc(64);
    benchmark::AddCustomContext("allocator", mi_is_in_heap_region(probe) ? "mimalloc" : "system malloc");
    std::free(probe);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    counter.fixture.reset();
    counter.backend.stop();
    g_counter = nullptr;
    return 0;
}

// What a clerk feels in the SKU catalogue. A letter click until its first page of
// cards is drawn, against the stand-in in this process over 50,000 generated SKUs
// (the demo seed beside them); with 5,000 cards loaded, a new page added and drawn
// and a scrolled screen drawn; a statement of 10,000 movements read and drawn.
#include "bench_stand_in.h"

#include "core/network/api_constants.h"
#include "core/session/session_context.h"
#include "root/app_states.h"
#include "sku/models/sku_card_model.h"
#include "sku/views/manage_sku.h"
#include "sku/views/sku_card_grid.h"
#include "sku/views/sku_statement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include "offscreen_bench_main.h"

namespace {

constexpr int kGeneratedSkus = 50000;
constexpr int kLoadedCards = 5000;
constexpr int kMovements = 10000;

// The stand-in, with the app's client pointed at it as the signed-in owner.
BenchStandIn::StandIn &standIn()
{
    BenchStandIn::StandIn &s = BenchStandIn::standIn(kGeneratedSkus, [](int i, const QString &name) {
        return QJsonObject{{"skuName", name},
                           {"medicine_name", name},
                           {"marketed_by", "Sarvik Drugs"},
                           {"salt_composition", GeneratedCatalogue::salt(i)},
                           {"pack", "10 Tablets"},
                           {"packagingType", "Strip"},
                           {"category", "Medicine"}};
    });
    if (s.ready && ApiConstants::URL() != s.base) {
        ApiConstants::setBaseUrl(s.base);
        ApiConstants::prodDBHeaders().insert(QStringLiteral("cookie"), QString::fromUtf8(s.cookie));
        ApiConstants::prodDBHeaders().insert(QStringLiteral("storeID"), QStringLiteral("STR-0001"));
        SessionContext::currentStoreID = QStringLiteral("STR-0001");
    }
    return s;
}

// A record in the shape the list's model takes; all that varies comes from the index i.
QJsonObject card(int i)
{
    const QString name = GeneratedCatalogue::name(i);
    return QJsonObject{{"skuID", GeneratedCatalogue::skuID(i)}, {"medicine_name", name},
                       {"marketed_by", "Sarvik Drugs"},     {"category", "Medicine"},
                       {"salt_composition", GeneratedCatalogue::salt(i)}, {"packagingType", "Strip"}};
}

// The SKU list in a window the size of a counter's screen.
struct ListWindow {
    // Declared first so that it is destroyed last: the window and the widgets in it go before the
    // states.
    AppStates states;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Not owned here: the layout makes it a child of the window, which deletes it.
    ManageSKU *list = nullptr;

    ListWindow()
    {
        window->resize(1400, 900);
        auto *layout = new QVBoxLayout(window.get());
        list = new ManageSKU;
        layout->addWidget(list);
        window->show();
        QApplication::processEvents();
    }

    // Runs the event loop until the model holds enough cards or ms has passed. It must process
    // events rather than sleep, since replies reach the widgets through the loop. The count is
    // read once more at the end, so a page that came in on the last turn still counts.
    bool waitForCards(int atLeast, int ms = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (list->cardModel()->recordCount() < atLeast && clock.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        return list->cardModel()->recordCount() >= atLeast;
    }

    // Loads n cards, page by page as the grid adds them.
    void load(int n)
    {
        SkuCardModel *model = list->cardModel();
        model->reset();
        int page = 0;
        // Pages hold 20 cards and are numbered from 0: page 0 gets cards 0 to 19, page 1 gets 20
        // to 39, and 5,000 cards take 250 pages. An n that is not a multiple of 20 is rounded up
        // to a full page. The loop ends only because addPage raises recordCount.
        while (model->recordCount() < n) {
            QList<QJsonObject> records;
            for (int i = 0; i < 20; ++i)
                records.append(card(model->recordCount() + i));
            model->markRequested(page);
            model->addPage(page, records);
            ++page;
        }
        QApplication::processEvents();
    }
};

void BM_LetterClickShowsItsCards(benchmark::State &state)
{
    if (!standIn().ready) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    ListWindow shown;
    if (!shown.waitForCards(20)) {
        state.SkipWithError("the first page did not come");
        return;
    }
    // Letters the generated names begin with, one after the other.
    const QList<int> letters{1, 3, 4, 7, 12, 13, 15, 18, 19, 20, 22};
    int next = 0;
    for (auto _ : state) {
        // Neighbouring letters in the list differ, also where it wraps from 22 to 1, so each click
        // asks for another letter than the one shown.
        QPushButton *button = shown.list->letterButton(letters.at(next++ % letters.size()));
        button->click();
        // One card serves as the signal only if the click has already emptied the model; cards
        // left from the previous letter would end the wait at once.
        if (!shown.waitForCards(1)) {
            state.SkipWithError("a letter's page did not come");
            return;
        }
        shown.window->repaint();
    }
}
// Wall-clock time, since much of a click is spent waiting for the reply, which the CPU time of
// this thread would not show.
BENCHMARK(BM_LetterClickShowsItsCards)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NewPageWith5000Cards(benchmark::State &state)
{
    ListWindow shown;
    shown.load(kLoadedCards);
    SkuCardGrid *grid = shown.list->grid();
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QApplication::processEvents();
    SkuCardModel *model = shown.list->cardModel();
    for (auto _ : state) {
        state.PauseTiming();
        // Keeps the model near its nominal size: after 101 added pages it holds 7,020 cards and is
        // loaded afresh, with the clock stopped.
        if (model->recordCount() > kLoadedCards + 2000)
            shown.load(kLoadedCards);
        // Dereferenced without a check, so the model must still expect a page after the ones
        // loaded.
        const int page = *model->nextPageKey();
        QList<QJsonObject> records;
        for (int i = 0; i < 20; ++i)
            records.append(card(model->recordCount() + i));
        model->markRequested(page);
        state.ResumeTiming();
        model->addPage(page, records);
        // The maximum is read again after the page is added, because the new cards lengthen the
        // range; scrolling there brings them into the repaint.
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        shown.window->repaint();
    }
}
BENCHMARK(BM_NewPageWith5000Cards)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrolledScreenWith5000Cards(benchmark::State &state)
{
    ListWindow shown;
    shown.load(kLoadedCards);
    SkuCardGrid *grid = shown.list->grid();
    QScrollBar *bar = grid->verticalScrollBar();
    QApplication::processEvents();
    // Counts screens, not pixels. With a viewport of 800 and a maximum of 3,000 the positions are
    // 0, 800, 1,600, 2,400 and then 200, so later rounds stop at other offsets. The lower bound of
    // 1 avoids a remainder by zero when nothing scrolls.
    int step = 0;
    for (auto _ : state) {
        // A screen further down, round again from the top at the end.
        const int value = (step++ * grid->viewport()->height()) % qMax(1, bar->maximum());
        bar->setValue(value);
        shown.window->repaint();
    }
}
BENCHMARK(BM_ScrolledScreenWith5000Cards)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StatementOf10000Movements(benchmark::State &state)
{
    AppStates states;
    QJsonArray movements;
    // Every third movement is a purchase, and days stay within 01 to 28. Movement 29 is a sale of
    // 2 on day 02 at minute 29, with 9 tablets and a balance of 529.
    for (int i = 0; i < kMovements; ++i) {
        const bool in = i % 3 == 0;
        movements.append(QJsonObject{
            {"date", QStringLiteral("2025-03-%1T10:%2:00.000Z").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'))},
            {"party", in ? QStringLiteral("Halvestra Distributors") : QStringLiteral("Walk-in customer")},
            {"transactionType", in ? QStringLiteral("purchase") : QStringLiteral("sale")},
            {"quantity", 1 + i % 4},
            {"tablets", i % 10},
            {"balance", 500 + i % 50},
            {"balanceTab", i % 10}});
    }
    // Written to bytes once, so that each pass pays for the parsing but not for making the reply.
    const QByteArray reply = QJsonDocument(movements).toJson(QJsonDocument::Compact);
    QWidget window;
    window.resize(1400, 900);
    auto *layout = new QVBoxLayout(&window);
    auto *screen = new SKUStatementScreen(QStringLiteral("GEN-000001"), GeneratedCatalogue::name(1));
    layout->addWidget(screen);
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        // The table is emptied untimed; otherwise each pass after the first would also measure the
        // removal of the previous 10,000 rows.
        screen->showRecords({});
        QApplication::processEvents();
        state.ResumeTiming();
        screen->showRecords(SKUStatementScreen::readStatement(QJsonDocument::fromJson(reply).array()));
        window.repaint();
    }
    // The table carries one row beyond the movements, so 10,001 are expected. A reply that failed
    // to parse would run fast and is caught here.
    if (screen->table()->model()->rowCount() != kMovements + 1)
        state.SkipWithError("the statement does not show every movement");
}
BENCHMARK(BM_StatementOf10000Movements)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return OffscreenBench::run(argc, argv);
}

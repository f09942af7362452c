// The systematic return popup over a SKU's 1,000 past purchases from one
// supplier, as a clerk meets it: the history read into option rows, the popup
// built, opened, its entries set to "0", the keys on the first field and the
// first frame painted. The longest single event of the UI thread is reported
// with it.
#include "offscreen_bench_main.h"

#include "core/logging/logger.h"
#include "purchase/returns/controllers/systematic_return_controller.h"
#include "purchase/returns/models/systematic_return_popup_model.h"
#include "purchase/returns/views/systematic_return_input_popup.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTableView>
#include <memory>

namespace {

constexpr int kPurchases = 1000;

QJsonArray history()
{
    QJsonArray list;
    for (int i = 0; i < kPurchases; ++i) {
        const QString n = QString::number(i);
        list.append(QJsonObject{{"invoiceNo", "INV-" + n},
                                {"batchNo", "B" + n},
                                {"expDate", QStringLiteral("2027-%1-28T00:00:00.000Z").arg(1 + i % 12, 2, 10, QChar('0'))},
                                {"purchaseDate", "2025-01-05"},
                                // Half send the stock as a number text, as some records do.
                                {"totalAvailableQty", i % 2 ? QJsonValue(5 + i % 40) : QJsonValue(QString::number(5 + i % 40))},
                                {"purchasedPrice", 40.5 + i % 30},
                                {"MRP", 60 + i % 50},
                                {"purchasedQuantity", 10},
                                {"freeQuantity", i % 3},
                                {"aux", i % 5 == 0},
                                {"purchaseDiscountPercent", 5}});
    }
    return list;
}

struct Screen {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget *page = new QWidget(window.get());
    QJsonArray records = history();

    Screen()
    {
        window->resize(1366, 768);
        page->resize(1366, 768);
        window->show();
        QCoreApplication::processEvents();
    }
};

std::unique_ptr<Screen> g_screen;

Screen &screen()
{
    if (!g_screen)
        g_screen = std::make_unique<Screen>();
    return *g_screen;
}

void BM_PopupOverThousandPurchasesShown(benchmark::State &state)
{
    Screen &s = screen();
    int rows = 0;
    OffscreenBench::timedApp()->resetLongestEvent();
    for (auto _ : state) {
        SystematicReturnPopupModel model(0);
        if (!model.initModelFromPurchaseHistory(s.records)) {
            state.SkipWithError("the history could not be read");
            break;
        }
        auto *popup = new SystematicReturnInputPopup(new SystematicReturnController(std::move(model)), {}, s.page);
        popup->open();
        // The first frame: the entries filled, the keys on the first field, the popup painted.
        QCoreApplication::processEvents();
        popup->repaint();
        QLineEdit *field = popup->currentField();
        if (!field || field->text() != QStringLiteral("0") || !field->hasFocus()) {
            state.SkipWithError("the first field is not ready after the first frame");
            break;
        }
        rows = popup->table()->model()->rowCount();
        state.PauseTiming();
        popup->reject();
        delete popup;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["longest_event_ms"] = OffscreenBench::timedApp()->longestEventMs();
}
BENCHMARK(BM_PopupOverThousandPurchasesShown)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    Logger::resetForTesting();
    return OffscreenBench::run(argc, argv, [] { g_screen.reset(); });
}

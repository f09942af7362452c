// The transfer order screen with a row over a SKU of 500 batches, as a clerk feels it: one
// character typed in the row's pack quantity, the stock checked, the quantity allocated
// first expiry first out over the batches, the amounts and total worked out and the screen
// repainted. The longest single event of the UI thread is reported with it.
#include "offscreen_bench_main.h"

#include "core/state/shared_states.h"
#include "root/app_states.h"
#include "transfer/controllers/transfer_inventory_provider.h"
#include "transfer/views/create_transfer_inventory_screen.h"
#include "transfer/views/table_row_widget.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <memory>

namespace {

constexpr int kBatches = 500;

struct Screen {
    AppStates states;
    TransferInventoryProvider *provider = nullptr;
    std::unique_ptr<CreateTransferInventoryScreen> screen;

    Screen()
    {
        provider = SharedStates::get<TransferInventoryProvider>();
        Transfer::Product product;
        product.skuID = QStringLiteral("SKU-1");
        product.productName = QStringLiteral("Paracetamol 500");
        product.pack = QStringLiteral("10 Tablets");
        product.sellLoose = true;
        QList<Transfer::BatchInventory> batches;
        for (int i = 0; i < kBatches; ++i)
            batches.append(Transfer::BatchInventory(
                QStringLiteral("B%1").arg(i), QDate(2030, 1, 1).addDays(i).toString(Qt::ISODate),
                QStringLiteral("INV-%1").arg(i), false, 1 + i % 3, 14.0 + i % 7, 20.0 + i % 300, i % 4));
        provider->orderItems.first().product = product;
        provider->orderItems.first().itemName = product.productName;
        provider->batchesBySku.insert(product.skuID, batches);
        provider->addItem();
        provider->updateItemQuantity(0, QStringLiteral("2"), QStringLiteral("0"));
        screen = std::make_unique<CreateTransferInventoryScreen>(*provider);
        screen->resize(1366, 768);
        screen->show();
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

// "2" becomes "25" (about forty batches) and back, each round one keystroke.
void BM_QuantityKeystroke(benchmark::State &state)
{
    Screen &s = screen();
    // Each run starts from "2": a run of an odd number of rounds ends on "25".
    s.provider->updateItemQuantity(0, QStringLiteral("2"), QStringLiteral("0"));
    QLineEdit *field = s.screen->rowAt(0)->bulkField();
    field->setFocus();
    field->end(false);
    QCoreApplication::processEvents();
    OffscreenBench::timedApp()->resetLongestEvent();
    int n = 0;
    for (auto _ : state) {
        const bool type = (n++ % 2) == 0;
        QKeyEvent press(QEvent::KeyPress, type ? Qt::Key_5 : Qt::Key_Backspace, Qt::NoModifier,
                        type ? QStringLiteral("5") : QString());
        QCoreApplication::sendEvent(field, &press);
        QCoreApplication::processEvents();
        s.screen->repaint();
    }
    const Transfer::TransferOrderItem &row = s.provider->orderItems.first();
    if (row.quantityError || row.bulkQuantity != field->text() || row.selectedBatches.isEmpty())
        state.SkipWithError("the keystrokes did not reach the row");
    state.counters["longest_event_ms"] = OffscreenBench::timedApp()->longestEventMs();
}
BENCHMARK(BM_QuantityKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return OffscreenBench::run(argc, argv, [] { g_screen.reset(); });
}

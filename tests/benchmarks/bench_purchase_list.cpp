// The purchase list screen over a list of 5,000 items drawn from the generated
// 50,000-SKU catalogue: the rows read into items and derived lists and the screen
// first painted; and one character typed in the SKU search box, the list
// filtered and repainted. The longest single event of the UI thread is reported
// with the keystroke.
#include "offscreen_bench_main.h"

#include "generated_catalogue.h"
#include "purchase/list/controllers/purchase_list_controller.h"
#include "purchase/list/models/purchase_function.h"
#include "purchase/list/views/manage_purchase_order.h"
#include "purchase/models/purchase_view_model.h"
#include "root/app_states.h"

#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

constexpr int kItems = 5000;
constexpr int kCatalogue = 50000;

QList<QJsonObject> listRows()
{
    QList<QJsonObject> rows;
    rows.reserve(kItems);
    for (int n = 0; n < kItems; ++n) {
        // Spread over the whole catalogue.
        const int i = int((qint64(n) * 7919) % kCatalogue);
        const int kind = n % 10;
        rows.append(QJsonObject{
            {"skuID", GeneratedCatalogue::skuID(i)},
            {"medicine_name", GeneratedCatalogue::name(i)},
            {"pack", "10 Tablets"},
            {"hsn", "3004"},
            {"gst", "12"},
            {"status", kind < 7 ? "BuyNow" : kind < 9 ? "BuyLater" : "MovedToPurchaseOrder"},
            {"buyingQuantity", QString::number(1 + n % 20)},
            {"currentQuantity", QString::number(n % 50)},
            {"supplierName", QStringLiteral("Supplier %1").arg(n % 40)},
            {"supplierID", QStringLiteral("SUP-%1").arg(n % 40)},
            {"createdBy", n % 3 ? "Asha" : ""},
            {"createdTime", "2025-03-05T10:20:30.000Z"},
        });
    }
    return rows;
}

PurchaseListController::Services quietServices()
{
    using Reply = PurchaseListController::Reply;
    PurchaseListController::Services s;
    s.getPurchaseList = [](QWidget *) -> QCoro::Task<Reply> { co_return std::nullopt; };
    s.getSuppliers = [](QWidget *) -> QCoro::Task<Reply> { co_return std::nullopt; };
    s.searchProduct = [](QString, int, QWidget *) -> QCoro::Task<QJsonObject> { co_return QJsonObject(); };
    s.saveRow = [](QJsonObject, QWidget *) -> QCoro::Task<void> { co_return; };
    s.updateStatus = [](QStringList, QString, QWidget *) -> QCoro::Task<Reply> { co_return std::nullopt; };
    s.saveDraft = [](PurchaseRequest::OrderedJson, QWidget *) -> QCoro::Task<Reply> { co_return std::nullopt; };
    s.warn = [](QWidget *, const QString &) {};
    s.success = [](QWidget *, const QString &) {};
    s.showMissingSupplier = [](QWidget *, int) {};
    return s;
}

struct Bench {
    AppStates states;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QList<QJsonObject> rows = listRows();

    Bench()
    {
        window->resize(1366, 768);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        window->show();
        QCoreApplication::processEvents();
    }

    // A screen opened as the purchase home opens it: the working list empty, the
    // loaded rows waiting in the model.
    ManagePurchaseOrder *open(PurchaseViewModel &model)
    {
        model.setPurchaseListData(rows);
        model.setPurchaseListLoading(false);
        auto *screen = new ManagePurchaseOrder(model, quietServices(), {}, window.get());
        window->layout()->addWidget(screen);
        return screen;
    }
};

std::unique_ptr<Bench> g_bench;

Bench &bench()
{
    if (!g_bench)
        g_bench = std::make_unique<Bench>();
    return *g_bench;
}

void flush(QWidget *window)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    window->repaint();
}

// The rows alone read into items and derived lists, for comparison with the whole opening.
void BM_ReadRows(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        PurchaseViewModel model;
        PurchaseFunction::processAllPurchaseItems(model, b.rows, true);
        benchmark::DoNotOptimize(model.purchaseOrderList1().size());
    }
}
BENCHMARK(BM_ReadRows)->Unit(benchmark::kMillisecond);

// From the loaded rows to the first painted screen.
void BM_OpenAndFirstPaint(benchmark::State &state)
{
    Bench &b = bench();
    int listed = 0;
    double builtMs = 0;
    for (auto _ : state) {
        auto model = std::make_unique<PurchaseViewModel>();
        QElapsedTimer clock;
        clock.start();
        ManagePurchaseOrder *screen = b.open(*model);
        builtMs += clock.nsecsElapsed() / 1e6;
        flush(b.window.get());
        listed = int(model->purchaseOrderList1().size());
        state.PauseTiming();
        delete screen;
        model.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (listed != kItems * 7 / 10)
        state.SkipWithError("the list was not read");
    state.counters["listed"] = listed;
    state.counters["built_ms"] = benchmark::Counter(builtMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenAndFirstPaint)->Unit(benchmark::kMillisecond);

// A character typed in the SKU search box and taken back the next round.
void BM_SearchKeystroke(benchmark::State &state)
{
    Bench &b = bench();
    auto model = std::make_unique<PurchaseViewModel>();
    ManagePurchaseOrder *screen = b.open(*model);
    flush(b.window.get());
    PurchaseListPanel *panel = screen->listPanel();
    panel->searchToggle()->click();
    QLineEdit *box = panel->searchBox();
    box->setFocus();
    // A text that a few hundred names hold; the next letter narrows it.
    const QString start = GeneratedCatalogue::stems().at(3).left(2);
    QKeyEvent first(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, start);
    QCoreApplication::sendEvent(box, &first);
    flush(b.window.get());
    const QString letter = GeneratedCatalogue::stems().at(3).mid(2, 1);
    OffscreenBench::timedApp()->resetLongestEvent();
    int n = 0;
    for (auto _ : state) {
        const bool type = (n++ % 2) == 0;
        QKeyEvent press(QEvent::KeyPress, type ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                        type ? letter : QString());
        QCoreApplication::sendEvent(box, &press);
        flush(b.window.get());
    }
    const QString expected = n % 2 ? start + letter : start;
    if (model->skuSearchText() != expected)
        state.SkipWithError("the keystrokes did not reach the search");
    state.counters["listed"] = double(model->purchaseOrderList1().size());
    state.counters["longest_event_ms"] = OffscreenBench::timedApp()->longestEventMs();
    delete screen;
    QCoreApplication::processEvents();
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return OffscreenBench::run(argc, argv, [] { g_bench.reset(); });
}

// The column filter menu with many values, and the icon set.
#include "widgets/app_icons.h"
#include "widgets/dropdowns/kit_icons.h"
#include "widgets/menus/column_options_modal.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

QStringList values(int count)
{
    QStringList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("Supplier %1 Pharma").arg(i, 5, 10, QLatin1Char('0'));
    return list;
}

ColumnOptionsModalParams params(int count)
{
    ColumnOptionsModalParams p;
    p.showSearch = true;
    p.showSort = true;
    p.showFilter = true;
    p.filterOptions = values(count);
    return p;
}

// The window the menus open in.
QWidget &window()
{
    static QWidget *w = [] {
        auto *host = new QWidget;
        host->resize(1000, 800);
        host->show();
        QCoreApplication::processEvents();
        return host;
    }();
    return *w;
}

// Construct, show and let one turn of the event loop lay it out and paint it.
void BM_ColumnMenuOpen(benchmark::State &state)
{
    const ColumnOptionsModalParams p = params(int(state.range(0)));
    for (auto _ : state) {
        ColumnOptionsModal modal(p, &window());
        modal.setFixedWidth(174);
        modal.show();
        modal.resize(174, modal.sizeHint().height());
        QCoreApplication::processEvents();
        window().repaint();
    }
}
BENCHMARK(BM_ColumnMenuOpen)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Ticking and unticking values of an open menu.
void BM_ColumnMenuToggle(benchmark::State &state)
{
    const int count = int(state.range(0));
    ColumnOptionsModal modal(params(count), &window());
    modal.setFixedWidth(174);
    modal.show();
    QCoreApplication::processEvents();
    const QStringList all = *params(count).filterOptions;
    int i = 0;
    for (auto _ : state) {
        const QString &value = all.at((i * 7919) % count);
        modal.setTicked(value, true);
        modal.setTicked(value, false);
        ++i;
    }
}
BENCHMARK(BM_ColumnMenuToggle)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// 1,000 icons as the controls ask for them.
void BM_KitIcons1000(benchmark::State &state)
{
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(KitIcons::icon(KitIcons::Kind(i % 23), QColor(0xFF503D33)));
}
BENCHMARK(BM_KitIcons1000)->Unit(benchmark::kMillisecond);

void BM_AppIcons1000(benchmark::State &state)
{
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(AppIcons::icon(AppIcons::Kind(i % 16), QColor(0xFF503D33)));
}
BENCHMARK(BM_AppIcons1000)->Unit(benchmark::kMillisecond);

void BM_KitPixmaps1000(benchmark::State &state)
{
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(KitIcons::pixmap(KitIcons::Kind(i % 23), 16, QColor(0xFF503D33), 1.0));
}
BENCHMARK(BM_KitPixmaps1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The column filter menu with many values, and the icon set.
#include "widgets/app_icons.h"
#include "widgets/menus/column_options_modal.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmapCache>
#include <benchmark/benchmark.h>
#include <memory>
#include "offscreen_bench_main.h"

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

// A menu open in the window, laid out and painted once.
std::unique_ptr<ColumnOptionsModal> openMenu(int count)
{
    auto modal = std::make_unique<ColumnOptionsModal>(params(count), &window());
    modal->setFixedWidth(174);
    modal->show();
    QCoreApplication::processEvents();
    return modal;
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
    const auto modal = openMenu(count);
    const QStringList all = values(count);
    int i = 0;
    for (auto _ : state) {
        const QString &value = all.at((i * 7919) % count);
        modal->setTicked(value, true);
        modal->setTicked(value, false);
        ++i;
    }
}
BENCHMARK(BM_ColumnMenuToggle)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Narrowing an open menu by the search text and widening it again.
void BM_ColumnMenuFilter(benchmark::State &state)
{
    const auto modal = openMenu(int(state.range(0)));
    for (auto _ : state) {
        modal->searchField()->setText(QStringLiteral("12"));
        modal->searchField()->setText(QString());
    }
}
BENCHMARK(BM_ColumnMenuFilter)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

const QList<AppIcons::Kind> &kinds()
{
    static const QList<AppIcons::Kind> all = AppIcons::allKinds();
    return all;
}

// 1,000 icons as controls ask for them (setIcon).
void BM_Icons1000(benchmark::State &state)
{
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(AppIcons::icon(kinds().at(i % kinds().size()), QColor(0xFF503D33)));
}
BENCHMARK(BM_Icons1000)->Unit(benchmark::kMillisecond);

// The same, each also drawn once at 16 px as a control paints it.
void BM_Icons1000Painted(benchmark::State &state)
{
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(
                AppIcons::icon(kinds().at(i % kinds().size()), QColor(0xFF503D33)).pixmap(QSize(16, 16)));
}
BENCHMARK(BM_Icons1000Painted)->Unit(benchmark::kMillisecond);

// 1,000 pixmaps from the cache, and with the cache emptied first.
void BM_Pixmaps1000(benchmark::State &state)
{
    const bool cold = state.range(0) != 0;
    for (auto _ : state) {
        if (cold)
            QPixmapCache::clear();
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(AppIcons::pixmap(kinds().at(i % kinds().size()), 16, QColor(0xFF503D33), 1.0));
    }
}
BENCHMARK(BM_Pixmaps1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return OffscreenBench::run(argc, argv);
}

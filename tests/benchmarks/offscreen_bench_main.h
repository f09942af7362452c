#pragma once

// The main of a widget benchmark: an offscreen QApplication around libbenchmark.
#include <QApplication>
#include <QByteArray>
#include <benchmark/benchmark.h>
#include <functional>

namespace OffscreenBench {

// `beforeExit` runs while the QApplication still exists, so fixtures holding
// widgets are released before it goes.
inline int run(int argc, char **argv, const std::function<void()> &beforeExit = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit)
        beforeExit();
    return 0;
}

} // namespace OffscreenBench

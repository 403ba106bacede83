// The developer console's log view: appending lines (ms per line, over
// 10,000 lines added within one frame into the bounded history), a line in
// every frame with a full history, one redraw of the view holding a full
// history, and an idle frame of the open console (heap allocations per
// frame while nothing changes).

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/support/AllocationCounter.h"
#include "qob/AppBase.h"
#include "qob/Console.h"
#include "qob/ui/QOBLog.h"
#include "qob/ui/StyleManager.h"
#include "runtime/NativeApp.h"
#include "runtime/display/Stage.h"

using namespace qob;

namespace {

std::string line(int i) {
    return "Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog, then keeps on running";
}
const uint32_t kColours[] = {QOBLog::NO_COLOR, 0x606000, 0xFF0000, 0x0000FF};

}  // namespace

static void BM_LogAppend10000Lines(benchmark::State& state) {
    StyleManager::init();
    double perLine = 0;
    for (auto _ : state) {
        auto log = std::make_shared<QOBLog>(1024, 136);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 10000; ++i) log->addItem(line(i), kColours[i % 4]);
        log->flush();
        perLine = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / 10000;
        benchmark::DoNotOptimize(log->itemCount());
    }
    state.counters["ms_per_line"] = perLine;
}
BENCHMARK(BM_LogAppend10000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

// A line in each frame with the history full: the frame's flush lays the
// whole history out again and drops the oldest lines a tenth at a time.
static void BM_LogOneLinePerFrameFullHistory(benchmark::State& state) {
    StyleManager::init();
    auto log = std::make_shared<QOBLog>(1024, 136);
    int i = 0;
    for (; i < QOBLog::MaxItems; ++i) log->addItem(line(i), kColours[i % 4]);
    log->flush();
    for (auto _ : state) {
        log->addItem(line(i), kColours[i % 4]);
        ++i;
        log->flush();
    }
}
BENCHMARK(BM_LogOneLinePerFrameFullHistory)->Unit(benchmark::kMillisecond);

static void BM_LogRedrawFullHistory(benchmark::State& state) {
    StyleManager::init();
    runtime::Stage stage;
    stage.setSize(1024, 154);
    auto log = std::make_shared<QOBLog>(1024, 136);
    for (int i = 0; i < QOBLog::MaxItems; ++i) log->addItem(line(i), kColours[i % 4]);
    log->flush();
    stage.addChild(log);
    for (auto _ : state) {
        stage.markDirty();
        benchmark::DoNotOptimize(stage.renderIfDirty());
    }
    state.counters["lines"] = static_cast<double>(log->itemCount());
}
BENCHMARK(BM_LogRedrawFullHistory)->Unit(benchmark::kMillisecond);

static void BM_ConsoleIdleFrame(benchmark::State& state) {
    runtime::NativeApp& app = runtime::NativeApp::get();
    AppBase::ScreenWidth = 1024;
    AppBase::ScreenHeight = 768;
    Console::init();
    Console::show();
    for (int i = 0; i < QOBLog::MaxItems; ++i) Console::TheConsole->Log->addItem(line(i), kColours[i % 4]);
    Console::TheConsole->Log->flush();
    app.stage().renderIfDirty();
    for (int i = 0; i < 10; ++i) app.runFrame();
    const long before = benchsupport::allocationCount();
    long frames = 0;
    for (auto _ : state) {
        app.runFrame();
        benchmark::DoNotOptimize(app.stage().renderIfDirty());
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(benchsupport::allocationCount() - before) / static_cast<double>(frames);
    Console::dispose();
}
BENCHMARK(BM_ConsoleIdleFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// One update of the framework clock with 100 frame listeners and 100
// repeating timed callbacks: ns per update, and the heap allocations per
// steady-state update (counted by replacing operator new), which must be 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/support/MeasuredFrames.h"
#include "qob/Time.h"

static void BM_ClockUpdate(benchmark::State& state) {
    qob::Time clock;
    double sink = 0;
    std::vector<qob::FrameListener> listeners;
    for (int i = 0; i < 100; ++i) {
        listeners.push_back(qob::makeFrameListener([&sink](qob::TimeEvent& e) { sink += e.UpdateDelta; }));
        clock.frameListen(listeners.back());
    }
    std::vector<qob::Callback> callbacks;
    for (int i = 0; i < 100; ++i) {
        callbacks.push_back(qob::makeCallback([&sink] { sink += 1; }));
        // Delays of one to five steps: every update runs some of them.
        clock.callAfter(callbacks.back(), (i % 5 + 1) / 60.0, 0);
    }
    auto onEvent = runtime::makeListener([&sink](runtime::Event&) { sink += 0.5; });
    clock.addEventListener(qob::TimeEvent::UPDATE, onEvent);
    qob::Callback nextFrame;
    nextFrame = qob::makeCallback([&] { clock.callInNextFrame(nextFrame); });
    clock.callInNextFrame(nextFrame);

    const benchsupport::FrameFigures figures =
        benchsupport::measureFrames(state, 120, [&] { clock.frameUpdate(); });  // reach the steady state first
    benchmark::DoNotOptimize(sink);
    benchsupport::claimNoAllocations(state, figures, "allocations_per_update");
    clock.NextFrameCallbacks.clear();
}
BENCHMARK(BM_ClockUpdate);

GULPO_BENCHMARK_MAIN();

#pragma once
// The one measured-frame loop of the benchmarks: a warm-up that brings every
// buffer and list to its steady size, then frames each timed on the main
// thread's CPU clock with their heap allocations counted.
//
//   FrameFigures f = benchsupport::measureFrames(state, 200, frame);
//   state.counters["cpu_ns_per_quad"] = f.cpuNsPerFrame() / 1000;
//   benchsupport::claimNoAllocations(state, f);   // steady frames allocate nothing
//
// A broken claim marks the benchmark failed and makes the executable exit
// with 1 (GULPO_BENCHMARK_MAIN), so CTest's short runs of the same loop
// (bench/CMakeLists.txt) fail the build on an allocation that creeps into a
// steady frame.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/AllocationCounter.h"
#include "bench/support/ThreadClock.h"
#include "runtime/NativeApp.h"

namespace benchsupport {

struct FrameFigures {
    long frames = 0;
    long allocations = 0;
    double cpuNs = 0;  // main-thread CPU time of the measured frames

    double cpuNsPerFrame() const { return frames ? cpuNs / static_cast<double>(frames) : 0; }
    double allocationsPerFrame() const { return frames ? static_cast<double>(allocations) / frames : 0; }
};

// Runs `frame` warmUp times unmeasured, then once per benchmark iteration.
template <class Frame>
FrameFigures measureFrames(benchmark::State& state, int warmUp, Frame&& frame) {
    for (int i = 0; i < warmUp; ++i) frame();
    FrameFigures figures;
    for (auto _ : state) {
        const long before = allocationCount();
        const double start = threadCpuNs();
        frame();
        figures.cpuNs += threadCpuNs() - start;
        figures.allocations += allocationCount() - before;
        ++figures.frames;
    }
    return figures;
}

// Reports allocs_per_frame and fails the benchmark when it is not 0.
void claimNoAllocations(benchmark::State& state, const FrameFigures& figures, const char* counter = "allocs_per_frame");

// True once a claim has been broken in this process.
bool claimBroken();

}  // namespace benchsupport

// BENCHMARK_MAIN, but the exit code is 1 when a claim was broken, and the
// render thread ends before static destruction starts.
#define GULPO_BENCHMARK_MAIN()                                              \
    int main(int argc, char** argv) {                                       \
        ::benchmark::Initialize(&argc, argv);                               \
        if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        ::benchmark::RunSpecifiedBenchmarks();                              \
        ::benchmark::Shutdown();                                            \
        ::runtime::NativeApp::get().stopRenderThread();                     \
        return ::benchsupport::claimBroken() ? 1 : 0;                       \
    }

/*
 * Turns a run's allocation total into a counter and, when it is not zero, into a failure that the
 * process remembers for its exit code.
 */
#include "bench/support/MeasuredFrames.h"

#include <cstdio>

namespace benchsupport {
namespace {
// Never reset, so one broken claim outlasts later benchmarks that pass.
bool broken = false;
}

void claimNoAllocations(benchmark::State& state, const FrameFigures& figures, const char* counter) {
    state.counters[counter] = figures.allocationsPerFrame();
    if (figures.allocations == 0) return;
    broken = true;
    const std::string message = std::to_string(figures.allocations) + " heap allocations in " +
                                std::to_string(figures.frames) + " steady frames, expected none";
    std::fprintf(stderr, "%s\n", message.c_str());
    state.SkipWithError(message.c_str());
}

bool claimBroken() { return broken; }

}  // namespace benchsupport

/*
 * Replaces the global operator new so that each call raises a counter and, while recording is on,
 * saves its call stack in a fixed slot. Callers compare the counter before and after a frame, and
 * can print the stacks once recording has stopped.
 */
#include "bench/support/AllocationCounter.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> gAllocations{0};

// Recorded stacks live in fixed storage: recording must not allocate.
constexpr int kStacks = 16, kDepth = 24;
void* gStacks[kStacks][kDepth];
int gDepths[kStacks];
std::atomic<int> gRecorded{0};
std::atomic<bool> gRecording{false};
thread_local bool tInside = false;

void record() {
    if (tInside || !gRecording.load(std::memory_order_relaxed)) return;
    const int at = gRecorded.fetch_add(1, std::memory_order_relaxed);
    // Past the last slot the count still rises but no stack is kept: 20 allocations are reported
    // as 20, with 16 stacks printed.
    if (at >= kStacks) return;
    tInside = true;  // backtrace() may allocate the first time it runs
    gDepths[at] = backtrace(gStacks[at], kDepth);
    tInside = false;
}
}  // namespace

// GCC pairs std::free with the replaced operator new below and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    record();
    // malloc(0) may return null, which would be taken for exhausted memory here.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace benchsupport {

long allocationCount() { return gAllocations.load(std::memory_order_relaxed); }

void recordAllocations(bool on) {
    // Stopping keeps the count and stacks for printing; starting clears the count before the flag
    // goes up.
    gRecording = false;
    if (!on) return;
    gRecorded = 0;
    gRecording = true;
}

void printRecordedAllocations(const char* title) {
    const int n = gRecorded.load();
    std::fprintf(stderr, "== %s: %d allocation(s)\n", title, n);
    for (int i = 0; i < n && i < kStacks; ++i) {
        std::fprintf(stderr, "-- allocation %d\n", i + 1);
        backtrace_symbols_fd(gStacks[i], gDepths[i], STDERR_FILENO);
    }
}

}  // namespace benchsupport

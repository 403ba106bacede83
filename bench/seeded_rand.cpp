// SeededRand::rand against std::mt19937 in the same run. The ratio counter
// of the SeededRand case is its time per word over mt19937's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "qob/SeededRand.h"

namespace {

double nsPerWord(auto&& draw, int words) {
    auto t0 = std::chrono::steady_clock::now();
    uint32_t sink = 0;
    for (int i = 0; i < words; ++i) sink ^= draw();
    benchmark::DoNotOptimize(sink);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / words;
}

void BM_SeededRand(benchmark::State& state) {
    qob::SeededRand r(1);
    for (auto _ : state) benchmark::DoNotOptimize(r.rand());
    // Reference measurement of both generators side by side for the ratio.
    qob::SeededRand a(7);
    std::mt19937 b(7);
    constexpr int words = 1 << 22;
    double ours = nsPerWord([&] { return a.rand(); }, words);
    double theirs = nsPerWord([&] { return static_cast<uint32_t>(b()); }, words);
    state.counters["ns_per_word"] = ours;
    state.counters["mt19937_ns_per_word"] = theirs;
    state.counters["ratio_to_mt19937"] = ours / theirs;
}
BENCHMARK(BM_SeededRand);

void BM_Mt19937(benchmark::State& state) {
    std::mt19937 r(1);
    for (auto _ : state) benchmark::DoNotOptimize(r());
}
BENCHMARK(BM_Mt19937);

}  // namespace

BENCHMARK_MAIN();

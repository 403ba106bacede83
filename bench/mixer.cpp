// Mixing cost of the float mixer: 16 voices of stereo sound summed with
// their volume and pan, the global setting and the soft limiter, measured in
// nanoseconds per output frame (one left/right pair).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "runtime/audio/Mixer.h"
#include "tests/support/Mp3Maker.h"

static void BM_Mix16Voices(benchmark::State& state) {
    auto mixer = std::make_unique<runtime::Mixer>();
    const auto tone = testsupport::sine(10.0, 440, 0.05, 2, runtime::Mixer::RATE);
    const uint64_t frames = tone.size() / 2;
    const int block = static_cast<int>(state.range(0));
    std::vector<float> out(2 * static_cast<size_t>(block));
    uint64_t mixed = 0;
    for (auto _ : state) {
        if (mixed + static_cast<uint64_t>(block) > frames || mixer->activeVoices() == 0) {
            state.PauseTiming();
            mixer = std::make_unique<runtime::Mixer>();
            for (int v = 0; v < 16; ++v) mixer->start(tone.data(), frames, 0.5 + v * 0.02, -0.8 + v * 0.1);
            mixed = 0;
            state.ResumeTiming();
        }
        mixer->mix(out.data(), block);
        mixed += static_cast<uint64_t>(block);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations() * block),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mix16Voices)->Arg(735)->Arg(1024);

BENCHMARK_MAIN();

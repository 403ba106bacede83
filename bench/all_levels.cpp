// Resident memory after playing every level: the 18 levels are finished in
// order in the whole game (title screen, play, reward), headless with the
// real asset library in a 1024x768 window, through the play harness.
// Counters:
//   rss_mb_start        resident memory once the title screen stands still
//   rss_mb_after_all    resident memory after the last level's reward
//   rss_mb_peak         the process's high-water mark
#include <benchmark/benchmark.h>
#include "bench/support/MeasuredFrames.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/system/System.h"
#include "tests/support/PlayHarness.h"

namespace {

double residentMb() { return double(runtime::System::totalMemory()) / (1024 * 1024); }

// The process's high-water mark of resident memory (VmHWM) in megabytes.
double peakMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}

void BM_PlayAllLevels(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("gulpo-bench-all-" + std::to_string(::getpid()));
    for (auto _ : state) {
        gulpotest::PlayOptions options;
        options.storeDir = dir;
        gulpotest::PlayHarness h(options);
        if (!h.failure.empty()) {
            state.SkipWithError(("the game did not start: " + h.failure).c_str());
            return;
        }
        state.counters["rss_mb_start"] = residentMb();
        for (int level = 0; level < 18; ++level) {
            if (!h.finishLevel(level)) {
                state.SkipWithError(("level " + std::to_string(level + 1) + " not finished: " + h.failure).c_str());
                return;
            }
        }
        state.counters["rss_mb_after_all"] = residentMb();
        state.counters["rss_mb_peak"] = peakMb();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PlayAllLevels)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

GULPO_BENCHMARK_MAIN()

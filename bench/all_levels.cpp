// Resident memory after playing every level: the 18 levels are finished in
// order, headless with the real asset library, through the play harness.
// Every fourth frame is drawn, so the GPU driver holds what play needs while
// the run stays short.
// Counters:
//   rss_mb_start        resident memory once the library is bound and the play field made
//   rss_mb_after_all    resident memory after the last level's reward
//   rss_mb_peak         the process's high-water mark
//   frames              frames played
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gulpo/Sounds.h"
#include "kivo/KivoLibrary.h"
#include "tests/gulpo/PlayHarness.h"

namespace {

// A field of /proc/self/status ("VmRSS", "VmHWM") in megabytes.
double statusMb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024;
    }
    return 0;
}

void bindLibrary(gulpotest::PlayHarness& h) {
    auto library = kivo::KivoLibrary::loadSWGFile("GulpoAssets", GULPO_ASSET_LIBRARY);
    bool bound = false;
    library->bind(*h.stage, [&](bool) { bound = true; });
    for (int i = 0; i < 600 && !bound; ++i) runtime::NativeApp::get().runFrame();
    gulpo::Sounds::init(*library);
}

// The harness's finishLevel, with a longer wait for the start: the first
// level begins after its spoken hint, whose end comes in real time here.
bool finish(gulpotest::PlayHarness& h, int level) {
    h.game->start(level);
    if (!h.waitFor([&] { return h.game->Running; }, 60 * 60)) return false;
    const int before = h.titleScreensOpened;
    while (h.game->LettersLeft > 0) {
        if (!h.feedWish()) return false;
    }
    return h.waitFor([&] { return h.titleScreensOpened > before; }, 60 * 30);
}

void BM_PlayAllLevels(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("gulpo-bench-all-" + std::to_string(::getpid()));
    for (auto _ : state) {
        gulpotest::PlayHarness h(dir, 1024, 768, bindLibrary);
        h.afterFrame = [&] {
            if (h.frames % 4 == 0) h.stage->draw();
        };
        state.counters["rss_mb_start"] = statusMb("VmRSS");
        for (int level = 0; level < 18; ++level) {
            if (!finish(h, level)) {
                state.SkipWithError(("level " + std::to_string(level + 1) + " not finished: " + h.failure).c_str());
                return;
            }
            h.game->collectCoins(130, 250, 1.5);
            h.frames_(120);
        }
        state.counters["rss_mb_after_all"] = statusMb("VmRSS");
        state.counters["rss_mb_peak"] = statusMb("VmHWM");
        state.counters["frames"] = h.frames;
        if (auto library = kivo::KivoLibrary::find("gulpoassets")) library->unload();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PlayAllLevels)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

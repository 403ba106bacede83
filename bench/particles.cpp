// Emitters drawing many particles per frame on the headless context: the
// clock update and the stage's draw of E emitters sharing one effect of P
// particles, after every slice has become active. Counters: main-thread CPU
// ns per particle per frame (the engine's work plus whatever the driver does
// on the calling thread) and heap allocations per steady-state frame (must
// be 0; bench/support counts them).
#include <benchmark/benchmark.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/HeadlessStage.h"
#include "bench/support/MeasuredFrames.h"
#include "kivo/display/KivoEmitter.h"
#include "kivo/display/KivoStage.h"
#include "kivo/particles/KivoParticles.h"
#include "kivo/texture/KivoTexturePage.h"
#include "qob/Json.h"
#include "qob/Time.h"
#include "runtime/NativeApp.h"

namespace {

// Args: emitters, particles per effect.
static void BM_Emitters(benchmark::State& state) {
    const int emitters = int(state.range(0));
    const int particles = int(state.range(1));
    runtime::NativeApp& app = runtime::NativeApp::get();
    auto stage = benchsupport::headlessStage(state);
    if (!stage) return;
    qob::Time clock;
    auto bitmap = std::make_shared<runtime::BitmapData>(4, 4, true, 0xFFFFFFFF);
    auto page = std::make_shared<kivo::KivoTexturePage>(bitmap, kivo::Rectangle{0, 0, 4, 4}, true, 1);
    // Small particles, so that the GPU's fill (llvmpipe, on the CPU) stays a minor share.
    const std::string config = "{\"number\": " + std::to_string(particles) +
                               ", \"granularity\": 8, \"duration\": 2, \"startsize\": 0.5, \"endsize\": 0.25,"
                               " \"sourcevaryx\": 100, \"sourcevaryy\": 80, \"velocityvaryx\": 30, \"seed\": 17}";
    auto effect = std::make_shared<kivo::KivoParticles>(page->add("dot", 0, 0, 4, 4, -2, -2), qob::Json::parse(config));
    std::vector<kivo::KivoEmitterPtr> list;
    for (int i = 0; i < emitters; ++i) {
        auto emitter = std::make_shared<kivo::KivoEmitter>(effect, 0, &clock);
        emitter->setX(40 + (i * 37) % 240);
        emitter->setY(40 + (i * 53) % 160);
        emitter->alpha = i % 2 ? 0.5 : 1;
        stage->addChild(emitter);
        list.push_back(emitter);
    }
    auto frame = [&] {
        app.runFrame();
        clock.frameUpdate();
        stage->draw();
    };
    // Three seconds of warm-up: every slice active, every list at its size.
    const benchsupport::FrameFigures figures = benchsupport::measureFrames(state, 180, frame);
    const double drawn = double(emitters) * effect->NumParticles;
    state.counters["cpu_ns_per_particle"] = drawn > 0 ? figures.cpuNsPerFrame() / drawn : 0;
    benchsupport::claimNoAllocations(state, figures);
    state.counters["draws_per_frame"] = double(emitters) * effect->Granularity;
    list.clear();
    stage.reset();
}
BENCHMARK(BM_Emitters)->Args({1, 16000})->Args({8, 2000})->Args({40, 48})->Unit(benchmark::kMillisecond);

}  // namespace

GULPO_BENCHMARK_MAIN();

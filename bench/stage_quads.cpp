// Input routing plus drawing of 1000 solid quads per frame on the headless
// context: CPU ns per quad per frame (main-thread CPU time, so the GPU
// driver's own rasteriser threads are not counted), and the heap
// allocations per steady-state frame (counted by replacing operator new;
// C allocations inside the GL driver are not seen), which must stay 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/support/HeadlessStage.h"
#include "bench/support/MeasuredFrames.h"
#include "kivo/display/KivoObjectContainer.h"
#include "kivo/display/KivoQuad.h"
#include "kivo/display/KivoStage.h"
#include "runtime/NativeApp.h"
#include "runtime/input/Input.h"

namespace {

constexpr int kQuads = 1000;

static void BM_RouteAndDraw1000Quads(benchmark::State& state) {
    runtime::NativeApp& app = runtime::NativeApp::get();
    auto stage = benchsupport::headlessStage(state);
    if (!stage) return;
    // Rotated, tinted, half of them translucent, in nested rows: 25 rows of 40.
    std::vector<kivo::KivoQuadPtr> quads;
    for (int row = 0; row < 25; ++row) {
        auto line = std::make_shared<kivo::KivoObjectContainer>();
        line->setY(row * 9);
        stage->addChild(line);
        for (int i = 0; i < kQuads / 25; ++i) {
            auto q = std::make_shared<kivo::KivoQuad>(6, 6, 0x3080FF);
            q->setX(i * 8);
            q->setRotation((row * 40 + i) % 90);
            q->alpha = i % 2 ? 0.5 : 1;
            q->setTint(0xFFE0C0);
            line->addChild(q);
            quads.push_back(q);
        }
    }
    runtime::Input& input = runtime::Input::get();
    double x = 0;
    auto frame = [&] {
        x = x > 300 ? 0 : x + 3;
        input.mouseMove(x, 100);  // a hover walk: OVER and OUT every few frames
        app.runFrame();           // routing at priority 1000, then compositing
        stage->draw();
    };
    const benchsupport::FrameFigures figures = benchsupport::measureFrames(state, 200, frame);
    state.counters["ns_per_quad"] = figures.cpuNsPerFrame() / kQuads;
    benchsupport::claimNoAllocations(state, figures);
    stage.reset();
}
BENCHMARK(BM_RouteAndDraw1000Quads)->Unit(benchmark::kMillisecond);

}  // namespace

GULPO_BENCHMARK_MAIN();

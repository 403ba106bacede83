#pragma once
// A 320x240 headless window and an engine stage with its GPU context, for
// the benchmarks that draw. Gives none (and marks the benchmark skipped)
// when either cannot be made.

#include <benchmark/benchmark.h>

#include <memory>

#include "kivo/display/KivoStage.h"
#include "runtime/NativeApp.h"

namespace benchsupport {

inline std::shared_ptr<kivo::KivoStage> headlessStage(benchmark::State& state) {
    runtime::NativeApp& app = runtime::NativeApp::get();
    if (!app.hasWindow()) {
        runtime::LaunchOptions options;
        options.headless = true;
        options.windowWidth = 320;
        options.windowHeight = 240;
        if (!app.start(options, "bench")) {
            state.SkipWithError("no headless window");
            return nullptr;
        }
    }
    kivo::KivoStage::ContextPtr context;
    auto stage = kivo::KivoStage::create(app, [&](const auto& c) { context = c; });
    app.runFrame();
    if (!context) {
        state.SkipWithError("no GPU context");
        return nullptr;
    }
    return stage;
}

}  // namespace benchsupport

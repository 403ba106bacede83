// Drawing static and dynamic bitmap text on the headless context: 40 text
// objects of 24 glyphs each per frame. Counters: main-thread CPU ns per
// glyph, draw calls of the batch per frame, and the engine's heap
// allocations per steady-state frame (must be 0).
#include <benchmark/benchmark.h>
#include <time.h>

#include <memory>
#include <vector>

#include "bench/support/HeadlessStage.h"
#include "bench/support/MeasuredFrames.h"
#include "kivo/display/KivoBatch.h"
#include "kivo/display/KivoDynamicText.h"
#include "kivo/display/KivoStage.h"
#include "kivo/display/KivoStaticText.h"
#include "kivo/text/KivoFont.h"
#include "runtime/LaunchOptions.h"
#include "runtime/NativeApp.h"

namespace {

constexpr int kTexts = 40;
const char* const kLine = "abc abc abc abc abc abc";  // 23 glyphs with the spaces

// Three 6x8 glyphs and a space on one 32x32 page, density 1.
kivo::KivoFontPtr makeFont() {
    const char* descriptor = R"(<font><info face="Bench" size="8"/>
      <common lineHeight="10" base="8" scaleW="32" scaleH="32"/>
      <chars>
        <char id="97" x="0" y="0" width="6" height="8" xoffset="0" yoffset="0" xadvance="7"/>
        <char id="98" x="6" y="0" width="6" height="8" xoffset="0" yoffset="0" xadvance="7"/>
        <char id="99" x="12" y="0" width="6" height="8" xoffset="0" yoffset="0" xadvance="7"/>
        <char id="32" x="30" y="30" width="1" height="1" xoffset="0" yoffset="0" xadvance="4"/>
      </chars>
      <kernings><kerning first="97" second="98" amount="-1"/></kernings></font>)";
    auto page = std::make_shared<runtime::BitmapData>(32, 32, true, 0);
    page->fillRect(0, 0, 18, 8, 0xFFFFFFFF);
    return kivo::KivoFont::fromFNT(descriptor, runtime::BitmapDataPtr(page), 1);
}

void BM_Text(benchmark::State& state) {
    const bool isStatic = state.range(0) == 1;
    runtime::NativeApp& app = runtime::NativeApp::get();
    auto stage = benchsupport::headlessStage(state);
    if (!stage) return;
    kivo::KivoFontPtr font = makeFont();
    std::vector<std::shared_ptr<kivo::KivoBaseText>> texts;
    for (int i = 0; i < kTexts; ++i) {
        std::shared_ptr<kivo::KivoBaseText> text;
        if (isStatic) text = std::make_shared<kivo::KivoStaticText>(font, kLine);
        else text = std::make_shared<kivo::KivoDynamicText>(font, kLine);
        text->setX(4 + (i % 2) * 160);
        text->setY(4 + (i / 2) * 11);
        text->setColor(i % 3 ? 0xFFFFFF : 0xFF8040);
        stage->addChild(text);
        texts.push_back(text);
    }
    auto frame = [&] {
        app.runFrame();
        stage->draw();
    };
    const benchsupport::FrameFigures figures = benchsupport::measureFrames(state, 10, frame);
    state.counters["cpu_ns_per_glyph"] = figures.cpuNsPerFrame() / (kTexts * 23);
    benchsupport::claimNoAllocations(state, figures);
    texts.clear();
    stage.reset();
    kivo::KivoFont::Registry.clear();
}
BENCHMARK(BM_Text)->Arg(1)->ArgName("static")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Text)->Arg(0)->ArgName("static")->Unit(benchmark::kMicrosecond);

}  // namespace

GULPO_BENCHMARK_MAIN();

// Re-rendering a 600 x 150 panel that holds 200 lines of coloured, wrapped
// text (a log view), in milliseconds per redraw.

#include <benchmark/benchmark.h>

#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"

using namespace runtime;

// The scene is built once, before the timed loop, so the figure covers redraws only and not the
// laying out of the 200 lines.
static void BM_TextPanelRedraw(benchmark::State& state) {
    Stage stage;
    stage.setSize(600, 150);
    auto panel = std::make_shared<Sprite>();
    panel->graphics().beginFill(0xB0B0B0);
    panel->graphics().drawRect(0, 0, 600, 150);
    auto text = std::make_shared<TextField>();
    text->setDefaultTextFormat(TextFormat("Arial", 12, 0));
    text->setMultiline(true);
    text->setWordWrap(true);
    text->setBoxWidth(584);
    text->setBoxHeight(150);
    const uint32_t colours[] = {0x000000, 0x606000, 0xFF0000, 0x0000FF};
    for (int i = 0; i < 200; ++i) {
        // Length before the append: with the length after it, this bounds the range coloured below
        // to the line just added, its newline included.
        int begin = text->length();
        text->appendText("Line " + std::to_string(i) +
                         ": the quick brown fox jumps over the lazy dog, and then keeps running far beyond the "
                         "right edge so that the line wraps\n");
        TextFormat f;
        f.color = colours[i % 4];
        text->setTextFormat(f, begin, text->length());
    }
    // Done after the last append, since the furthest scroll position depends on the whole wrapped
    // text.
    text->setScrollV(text->maxScrollV());
    panel->addChild(text);
    stage.addChild(panel);
    for (auto _ : state) {
        // Marked again on every pass, or later iterations would have no change to redraw.
        stage.markDirty();
        benchmark::DoNotOptimize(stage.renderIfDirty());
    }
}
BENCHMARK(BM_TextPanelRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

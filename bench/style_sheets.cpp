// Style sheet look-ups through the registry: a copy of a dictionary (what a
// scroll bar does for each of its parts at every redraw) while a number of
// earlier copies are still held, as widgets hold their sheets; and a named,
// nested sheet of the global tree.

#include <benchmark/benchmark.h>

#include <vector>

#include "qob/ui/DefaultStyle.h"
#include "qob/ui/StyleManager.h"

using namespace qob;

// Argument: how many earlier copies are held while one more is made.
static void BM_CopyWhileOthersAreHeld(benchmark::State& state) {
    StyleManager::init();
    Value selector(DefaultStyle::getDefaultStyle()->at("scrollbar"));
    std::vector<DictPtr> held;
    for (int64_t i = 0; i < state.range(0); ++i) held.push_back(StyleManager::getStylesheet(selector));
    for (auto _ : state) benchmark::DoNotOptimize(StyleManager::getStylesheet(selector));
    held.clear();
    StyleManager::init();
}
BENCHMARK(BM_CopyWhileOthersAreHeld)->Arg(0)->Arg(100)->Arg(1000);

static void BM_NamedNestedSheet(benchmark::State& state) {
    StyleManager::init();
    for (auto _ : state) benchmark::DoNotOptimize(StyleManager::getStylesheet("scrollbar.uparrow"));
}
BENCHMARK(BM_NamedNestedSheet);

BENCHMARK_MAIN();

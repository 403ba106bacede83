// Filing a module of 1000 members in a resource library: microseconds per
// member. A fifth of the members are typed (text tables through the "str"
// decoder), the rest plain byte blocks, as a module of data mostly is.
#include <benchmark/benchmark.h>

#include "qob/res/BytesValue.h"
#include "qob/res/ResManager.h"
#include "tests/support/ResManagerReset.h"
#include "qob/res/ResModule.h"
#include "qob/res/ResTextTable.h"

namespace {

qob::ResModulePtr thousandMembers() {
    auto module = std::make_shared<qob::ResModule>();
    for (int i = 0; i < 1000; ++i) {
        qob::ResModule::Member m;
        if (i % 5 == 0) {
            m.Name = "Texts" + std::to_string(i) + "_str";
            m.Class = [] {
                return qob::Value(std::make_shared<qob::ResTextTable>(
                    std::vector<std::pair<std::string, std::string>>{{"Title", "Gulpo"}, {"Play", "Play"}}));
            };
        } else {
            m.Name = "__Blob" + std::to_string(i);
            m.Class = [] { return qob::BytesValue::of(std::vector<uint8_t>(64, 7)); };
        }
        module->Members.push_back(std::move(m));
    }
    return module;
}

void BM_FileThousandMembers(benchmark::State& state) {
    qob::ResManagerReset::reset();
    qob::ResManager::init();
    const auto module = thousandMembers();
    const qob::Value lib(module);
    for (auto _ : state) {
        qob::ResManager::addLibrary("bench", lib);
        state.PauseTiming();
        qob::ResManager::unloadLibrary("bench");
        state.ResumeTiming();
    }
    // Seconds per member, printed with an SI prefix ("1.2u" is 1.2 microseconds).
    state.counters["s_per_member"] =
        benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    qob::ResManagerReset::reset();
}
BENCHMARK(BM_FileThousandMembers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

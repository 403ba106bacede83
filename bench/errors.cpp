// Making a runtime::Error, as every rejected input of a reader does: the
// cost of the error alone (return addresses recorded), and of an error whose
// stack trace is also turned into text (names, files, lines), as happens
// when it is logged.
#include <benchmark/benchmark.h>

#include "runtime/Error.h"

namespace {

[[gnu::noinline]] runtime::Error reject(int depth) {
    if (depth > 0) return reject(depth - 1);
    return runtime::RangeError("input rejected");
}

void BM_MakeError(benchmark::State& state) {
    for (auto _ : state) {
        runtime::Error e = reject(8);
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_MakeError);

void BM_MakeErrorAndPrintItsStack(benchmark::State& state) {
    for (auto _ : state) {
        runtime::Error e = reject(8);
        benchmark::DoNotOptimize(e.getStackTrace().size());
    }
}
BENCHMARK(BM_MakeErrorAndPrintItsStack);

}  // namespace

BENCHMARK_MAIN();

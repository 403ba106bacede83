// Building the whole asset library from assets/ (pictures, fonts,
// animations, sounds, strings, and the file's bytes), in wall-clock seconds,
// on one thread and on several: what parallel rasterising and encoding buy.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "LibraryBuilder.h"
#include "tools/swg/SwgWriter.h"

namespace {

void BM_BuildLibrary(benchmark::State& state) {
    swgpack::BuildOptions options;
    options.assets = ASSET_SOURCE_ROOT "/assets";
    options.workDir =
        (std::filesystem::temp_directory_path() / ("swg-build-bench-" + std::to_string(::getpid()))).string();
    options.jobs = static_cast<int>(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        const swg::LibraryRecord library = swgpack::LibraryBuilder::build(options);
        bytes = swg::SwgWriter::write(library).size();
        benchmark::DoNotOptimize(bytes);
    }
    std::filesystem::remove_all(options.workDir);
    state.counters["library_bytes"] = double(bytes);
}

}  // namespace

BENCHMARK(BM_BuildLibrary)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

BENCHMARK_MAIN();

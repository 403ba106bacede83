// Reading and binding an asset library against plain inflation of the same
// page streams, side by side in the same run: each stream read from the file
// and inflated whole once with zlib and once with libdeflate. The library is
// the built GulpoAssets.swg beside the game when its pages are the game's
// art, and a synthetic one of four 1024x1024 pages (with 512x512 variants) of
// picture-like content otherwise. Counters: wall milliseconds of each per
// pass (of the read alone too), CPU milliseconds (of every thread while the
// library is read and bound, of the main thread alone, of the libdeflate
// pass) and the ratios (load + bind) / inflate; the aim is at most 1.25.
// GULPO_BENCH_LIBRARY=FILE measures another library.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "bench/support/HeadlessStage.h"
#include "kivo/KivoLibrary.h"
#include "kivo/KivoUtils.h"
#include "kivo/text/KivoFont.h"
#include "kivo/texture/FileTextureLoader.h"
#include "runtime/WorkerPool.h"
#include "runtime/files/Files.h"
#include "runtime/image/Inflate.h"
#include "tools/swg/SwgWriter.h"

namespace {

namespace fs = std::filesystem;

// Soft gradients with a few hard-edged discs on transparency: compresses
// like drawn art rather than like noise or flat colour.
std::vector<uint8_t> picture(uint16_t size, int seed) {
    std::vector<uint8_t> pixels(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            uint8_t* p = &pixels[(size_t(y) * size + x) * 4];
            const int cell = size / 8, cx = x % cell - cell / 2, cy = y % cell - cell / 2;
            const bool inside = cx * cx + cy * cy < (cell / 3) * (cell / 3) + (x / cell + y / cell + seed) % 7 * 20;
            if (!inside) continue;  // transparent black
            p[0] = uint8_t(x * 255 / size);
            p[1] = uint8_t((y + seed * 40) * 255 / size);
            p[2] = uint8_t(128 + 100 * std::sin((x + y) * 0.02));
            p[3] = 255;
        }
    }
    return pixels;
}

std::string syntheticLibrary() {
    swg::LibraryRecord lib;
    for (int i = 0; i < 4; ++i) {
        swg::TexturePageRecord page;
        page.Name = "page" + std::to_string(i);
        page.Density = 2;
        page.Width = page.Height = 1024;
        page.Variants = {swg::SwgWriter::bgraVariant(1, 512, 512, picture(512, i)),
                         swg::SwgWriter::bgraVariant(2, 1024, 1024, picture(1024, i))};
        for (uint16_t t = 0; t < 64; ++t) {
            page.SubTextures.push_back(
                {"t" + std::to_string(t), uint16_t(t % 8 * 128), uint16_t(t / 8 * 128), 128, 128, 0, 0, std::nullopt});
        }
        lib.TexturePages.push_back(std::move(page));
    }
    const std::string path = (fs::temp_directory_path() / "bench-swg-library.swg").string();
    swg::SwgWriter::writeFile(lib, path);
    return path;
}

// The ranges of the page streams the reader keeps for this screen.
std::vector<std::pair<uint32_t, uint32_t>> streams(const kivo::KivoLibrary& lib, std::vector<size_t>& sizes) {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    auto add = [&](const kivo::TextureSource& source) {
        const auto* loader = source.get<std::shared_ptr<kivo::TextureLoader>>();
        auto file = loader ? std::dynamic_pointer_cast<kivo::FileTextureLoader>(*loader) : nullptr;
        if (!file || file->TextureFormat != "bgra") return;
        ranges.emplace_back(file->SourceOffset, file->SourceLength);
        sizes.push_back(size_t(file->Width) * file->Height * 4);
    };
    for (const auto& [name, page] : lib.TexturePages) add(page->TextureSource);
    for (const auto& [name, font] : lib.Fonts) {
        for (uint32_t i = 0; i < font->getNumPages(); ++i) add(font->getPage(i)->TextureSource);
    }
    return ranges;
}

// zlib's streaming inflater run over the whole stream at once.
std::vector<uint8_t> zlibInflate(const std::vector<uint8_t>& packed, size_t size) {
    std::vector<uint8_t> out(size);
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (status != Z_STREAM_END || z.avail_out != 0) out.clear();
    return out;
}

// libdeflate's whole-buffer decompressor, made once as a caller would.
std::vector<uint8_t> libdeflateInflate(libdeflate_decompressor* d, const std::vector<uint8_t>& packed, size_t size) {
    std::vector<uint8_t> out(size);
    if (libdeflate_deflate_decompress(d, packed.data(), packed.size(), out.data(), out.size(), nullptr) !=
        LIBDEFLATE_SUCCESS) {
        out.clear();
    }
    return out;
}

// CPU time of every thread of the process: the library reads on the worker pool too.
double processCpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// CPU time of the calling thread alone: what the main thread spends, which
// other processes on a loaded machine disturb less than wall time.
double threadCpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double millisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReadAndBindAgainstInflate(benchmark::State& state) {
    auto stage = benchsupport::headlessStage(state);
    if (!stage) return;
    kivo::KivoUtils::ScreenPixelDensity = 1;
    // GULPO_BENCH_LIBRARY names another library file to measure.
    const char* chosen = std::getenv("GULPO_BENCH_LIBRARY");
    std::string file = chosen ? chosen : GULPO_ASSET_LIBRARY;
    std::vector<size_t> sizes;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    try {
        auto probe = kivo::KivoLibrary::loadSWGFile("BenchStreams", file);
        ranges = streams(*probe, sizes);
        probe->unload();
    } catch (const std::exception&) {
    }
    // A small library beside the game is a test library, not the game's art.
    size_t total = 0;
    for (size_t size : sizes) total += size;
    if (total < (1u << 20)) {
        file = syntheticLibrary();
        sizes.clear();
        auto probe = kivo::KivoLibrary::loadSWGFile("BenchStreams", file);
        ranges = streams(*probe, sizes);
        probe->unload();
    }
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    // Both inflaters and the library's reader must agree on every stream.
    for (size_t i = 0; i < ranges.size(); ++i) {
        const auto packed = runtime::Files::readRange(file, ranges[i].first, ranges[i].second);
        const auto reference = zlibInflate(packed, sizes[i]);
        if (reference.size() != sizes[i] || libdeflateInflate(decompressor.get(), packed, sizes[i]) != reference ||
            runtime::Inflate::raw(packed.data(), packed.size(), sizes[i]) != reference) {
            state.SkipWithError("the inflaters disagree on a stream");
            return;
        }
    }
    // Reads each stream from the file and inflates it with `inflate`.
    auto readAndInflate = [&](auto&& inflate) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < ranges.size(); ++i) {
            const std::vector<uint8_t> packed = runtime::Files::readRange(file, ranges[i].first, ranges[i].second);
            const std::vector<uint8_t> pixels = inflate(packed, sizes[i]);
            benchmark::DoNotOptimize(pixels.data());
        }
        return millisSince(start);
    };
    double zlibMs = 0, libdeflateMs = 0, libdeflateCpuMs = 0, loadMs = 0, loadBindMs = 0, loadBindCpuMs = 0,
           loadBindMainCpuMs = 0;
    for (auto _ : state) {
        zlibMs += readAndInflate(zlibInflate);
        const double inflateStartCpu = threadCpuMillis();
        libdeflateMs += readAndInflate([&](const std::vector<uint8_t>& packed, size_t size) {
            return libdeflateInflate(decompressor.get(), packed, size);
        });
        libdeflateCpuMs += threadCpuMillis() - inflateStartCpu;

        // The library: read the file, make every object, bind every page and font.
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = processCpuMillis(), startMainCpu = threadCpuMillis();
        auto lib = kivo::KivoLibrary::loadSWGFile("Bench", file);
        loadMs += millisSince(start);
        bool ok = false;
        lib->bind(*stage, [&](bool result) { ok = result; });
        loadBindMs += millisSince(start);
        loadBindCpuMs += processCpuMillis() - startCpu;
        loadBindMainCpuMs += threadCpuMillis() - startMainCpu;
        if (!ok) state.SkipWithError("a page did not bind");
        lib->unload();
        // Sounds decode on the workers after the read has returned; let them
        // end before the next pass, so that no pass runs beside another's.
        runtime::WorkerPool::drain();
    }
    const double n = double(state.iterations());
    state.counters["streams"] = double(ranges.size());
    double inflatedBytes = 0;
    for (size_t size : sizes) inflatedBytes += double(size);
    state.counters["inflated_MB"] = inflatedBytes / 1e6;
    state.counters["zlib_ms"] = zlibMs / n;
    state.counters["libdeflate_ms"] = libdeflateMs / n;
    state.counters["load_ms"] = loadMs / n;
    state.counters["load_bind_ms"] = loadBindMs / n;
    state.counters["load_bind_cpu_ms"] = loadBindCpuMs / n;
    state.counters["libdeflate_cpu_ms"] = libdeflateCpuMs / n;
    state.counters["load_bind_main_cpu_ms"] = loadBindMainCpuMs / n;
    state.counters["ratio_zlib"] = loadBindMs / zlibMs;
    state.counters["ratio_libdeflate"] = loadBindMs / libdeflateMs;
    state.SetLabel(file.find("bench-swg-library") == std::string::npos ? file : "synthetic library");
}
BENCHMARK(BM_ReadAndBindAgainstInflate)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();

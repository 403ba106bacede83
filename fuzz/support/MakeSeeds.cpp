// Writes the binary seeds of the fuzz corpora with the system's own writers,
// so that every target starts from valid inputs:
//
//   fuzz-seeds fuzz/corpus assets
//
// Text seeds (JSON, XML, scripts, parameters) are kept by hand in the corpus
// folders; the crashers found are kept there too, under crash-*.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "LibraryBuilder.h"
#include "kivo/data/KivoAnimData.h"
#include "runtime/ByteArray.h"
#include "runtime/image/BitmapData.h"
#include "runtime/image/Inflate.h"
#include "runtime/image/PngWriter.h"
#include "tests/support/ModuleFiles.h"
#include "tests/support/Mp3Maker.h"
#include "tests/support/SwgSamples.h"
#include "tools/swg/SwgWriter.h"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

runtime::BitmapData gradient(int w, int h) {
    runtime::BitmapData b(w, h, true, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            b.setPixel32(x, y, runtime::BitmapData::premultiply(0x80000000u | (x * 16) << 16 | y * 16));
    }
    return b;
}

std::vector<uint8_t> bytesOf(const runtime::ByteArray& out) {
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

// The asset library, font and animation seeds: the sample library with
// something in every section, the least a game library holds, its font
// alone, and every animation of the game's sources.
void putLibraries(const fs::path& out, const fs::path& assets) {
    const swg::LibraryRecord sample = testsupport::sampleLibrary();
    put(out / "swg_library", "sample.swg", swg::SwgWriter::write(sample));
    put(out / "swg_library", "game-least.swg", swg::SwgWriter::write(testsupport::gameLibrary()));
    runtime::ByteArray font;
    swg::SwgWriter::writeFont(font, sample.Fonts.front());
    put(out / "font_record", "test-face.bin", bytesOf(font));
    for (const swg::AnimationRecord& anim : swgpack::LibraryBuilder::animations(assets::Catalog::load(assets))) {
        runtime::ByteArray record;
        anim.Data->writeTo(record);
        put(out / "anim_record", anim.Name + ".bin", bytesOf(record));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz-seeds CORPUS_DIR ASSETS_DIR\n");
        return 2;
    }
    const fs::path out(argv[1]);
    put(out / "fvg_reader", "square.fvg", testsupport::squareFvg());
    put(out / "fvg_reader", "library.fvl", testsupport::squareFvl({"play", "stop"}));
    put(out / "sound_mp3", "mono.mp3", testsupport::tinyMp3());
    put(out / "sound_mp3", "stereo.mp3", testsupport::encodeMp3(testsupport::sine(0.05, 660, 0.3, 2, 22050), 2, 22050));
    put(out / "image_decode", "tiny.png", testsupport::tinyPng());
    put(out / "image_decode", "gradient.png", runtime::PngWriter::encode(gradient(16, 16)));
    const runtime::BitmapData pixels = gradient(8, 8);
    const auto packed =
        runtime::Inflate::deflateRaw(reinterpret_cast<const uint8_t*>(pixels.pixels()), pixels.byteSize());
    std::vector<uint8_t> page = {0, static_cast<uint8_t>(pixels.byteSize() / 16)};
    page.insert(page.end(), packed.begin(), packed.end());
    put(out / "raw_deflate", "page.bin", page);
    putLibraries(out, argv[2]);
    return 0;
}

// Writes structure bombs into the fuzz corpora: inputs whose danger is their
// shape (chains far deeper, fan-out far wider, counts far larger than any
// real file), which a fuzzer does not grow by mutating small seeds:
//
//   fuzz-bombs fuzz/corpus
//
// Each must be refused or handled within the documented bounds; the corpus
// replay under CTest keeps checking that.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <variant>

#include "kivo/data/KivoAnimData.h"
#include "kivo/data/RenderObjectData.h"
#include "qob/graphic/ImageData.h"
#include "qob/graphic/ImageDataFVG.h"
#include "qob/graphic/TextData.h"
#include "runtime/ByteArray.h"
#include "tests/support/ModuleFiles.h"
#include "tools/swg/SwgWriter.h"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Locales each the parent of the next.
swg::LibraryRecord localeChain(int length) {
    swg::LibraryRecord lib;
    for (int i = 0; i < length; ++i) {
        lib.Locales.push_back({i == 0 ? "de" : "l" + std::to_string(i),
                               i + 1 < length ? "l" + std::to_string(i + 1) : "",
                               {{"k", std::to_string(i)}}});
    }
    return lib;
}

// Animations a0, a1, ... each holding the next `fanOut` times; the last
// holds sockets.
swg::LibraryRecord animationChain(int length, int fanOut) {
    swg::LibraryRecord lib;
    for (int i = 0; i < length; ++i) {
        auto data = std::make_shared<kivo::KivoAnimData>();
        data->FPS = 30;
        data->FrameLength = 1;
        for (int k = 0; k < fanOut; ++k) {
            kivo::RenderObjectData object;
            if (i + 1 < length) {
                object.Type = kivo::RenderObjectData::ANIM;
                object.Data = "a" + std::to_string(i + 1);
            } else {
                object.Type = kivo::RenderObjectData::SOCKET;
            }
            data->RenderObjects.push_back(object);
        }
        lib.Animations.push_back({"a" + std::to_string(i), data});
    }
    return lib;
}

// A raw sound of `frames` samples at `rate`: at a tiny rate, converting it
// to the mixer's rate would make millions of frames of each sample.
swg::LibraryRecord slowSound(float rate, size_t frames) {
    swg::LibraryRecord lib;
    swg::SoundRecord sound;
    sound.Name = "slow";
    sound.Compressed = false;
    sound.SampleRate = rate;
    sound.Samples.assign(frames, 0.5f);
    lib.Sounds.push_back(sound);
    return lib;
}

// Images each nesting the next.
qob::ImageDataPtr nestedImages(int depth) {
    auto image = std::make_shared<qob::ImageData>(std::string("leaf"));
    image->Entities.emplace();
    for (int i = 0; i < depth; ++i) {
        auto outer = std::make_shared<qob::ImageData>(std::string("n"));
        outer->Entities.emplace();
        outer->Entities->push_back(image);
        image = outer;
    }
    return image;
}

// A text element whose sizes lie far outside what a text engine holds.
qob::ImageDataPtr hugeText(double size, double leading, double width) {
    auto text = std::make_shared<qob::TextData>();
    text->Text = "Hallo";
    text->Width = width;
    text->Height = 20;
    qob::TextDataFormat format;
    format.Font = "Arial";
    format.Size = size;
    format.Leading = leading;
    text->DefaultFormat = format;
    auto image = std::make_shared<qob::ImageData>(std::string("text"));
    image->Entities.emplace();
    image->Entities->push_back(text);
    return image;
}

// A text of ordinary size under a transform that makes its glyphs far
// larger on screen than a font rasteriser holds.
qob::ImageDataPtr textScaledUp(double scale) {
    qob::ImageDataPtr image = hugeText(12, 0, 0);
    std::get<qob::TextDataPtr>(image->Entities->front())->Transform = runtime::Matrix(scale, 0, 0, scale, 0, 0);
    return image;
}

std::vector<uint8_t> fvg(const qob::ImageData& image) { return qob::ImageDataFVG::write(image).bytes(); }

std::vector<uint8_t> moduleOf(const std::string& member, runtime::ModuleArchive::Kind kind,
                              const std::vector<uint8_t>& bytes, const fs::path& scratch) {
    testsupport::ModuleBuilder module;
    module.add(member, kind, bytes);
    module.write(scratch.string());
    std::ifstream in(scratch, std::ios::binary);
    std::vector<uint8_t> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(scratch);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz-bombs CORPUS_DIR\n");
        return 2;
    }
    const fs::path out(argv[1]);
    const fs::path played = out / "swg_played", shown = out / "fvg_shown", used = out / "module_used";
    put(played, "bomb-locale-chain.swg", swg::SwgWriter::write(localeChain(65535)));
    put(played, "bomb-animation-chain.swg", swg::SwgWriter::write(animationChain(20000, 1)));
    put(played, "bomb-animation-fan-out.swg", swg::SwgWriter::write(animationChain(30, 2)));
    put(played, "bomb-animation-wide.swg", swg::SwgWriter::write(animationChain(1, 65535)));
    put(played, "bomb-sound-1hz.swg", swg::SwgWriter::write(slowSound(1, 1)));
    put(played, "bomb-sound-2.69hz.swg", swg::SwgWriter::write(slowSound(2.69f, 2835)));
    put(shown, "bomb-nested-images.fvg", fvg(*nestedImages(1000)));
    put(shown, "bomb-nested-images-allowed.fvg", fvg(*nestedImages(200)));
    const double huge = 1.024e37, nan = std::numeric_limits<double>::quiet_NaN();
    put(shown, "bomb-text-huge.fvg", fvg(*hugeText(huge, huge, huge)));
    put(shown, "bomb-text-negative.fvg", fvg(*hugeText(-huge, -huge, -huge)));
    put(shown, "bomb-text-nan.fvg", fvg(*hugeText(nan, nan, nan)));
    // 12 px at 10,000 times: glyphs of 120,000 px, beyond the 65,535 a font
    // rasteriser holds.
    put(shown, "bomb-text-scaled-up.fvg", fvg(*textScaledUp(1e4)));
    put(used, "bomb-displayable-text-huge.zip",
        moduleOf("Title", runtime::ModuleArchive::Kind::DISPLAYABLE, fvg(*hugeText(huge, huge, huge)),
                 out / "scratch.zip"));
    put(used, "bomb-displayable-text-scaled-up.zip",
        moduleOf("Title", runtime::ModuleArchive::Kind::DISPLAYABLE, fvg(*textScaledUp(1e4)), out / "scratch.zip"));
    put(used, "bomb-nested-images_fvg.zip",
        moduleOf("deep_fvg", runtime::ModuleArchive::Kind::VECTOR_IMAGE, fvg(*nestedImages(1000)),
                 out / "scratch.zip"));
    return 0;
}

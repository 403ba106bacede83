/*
 * Builds small asset libraries in memory as writer records, with each value set by hand so that a
 * test can compare against it. Both libraries take the same "fx" page from one helper, and their
 * particle effects refer to its texture as "fx.dot", page name then texture name, so renaming
 * either part there breaks those references.
 */
#include "tests/support/SwgSamples.h"

#include "kivo/data/KivoAnimData.h"
#include "kivo/data/RenderObjectData.h"
#include "tests/support/Mp3Maker.h"
#include "tools/swg/SwgWriter.h"

namespace testsupport {

// Blue and green are the coordinates cut to eight bits, so they repeat past 255: x = 256 gives
// blue 0 again. With alpha at 255, premultiplied and plain colours are the same.
std::vector<uint8_t> bgraPixels(uint16_t w, uint16_t h, uint8_t seed) {
    std::vector<uint8_t> pixels;
    // Widening w first keeps the product out of int, which 65535 x 65535 would overflow.
    pixels.reserve(size_t(w) * h * 4);
    for (uint16_t y = 0; y < h; ++y) {
        for (uint16_t x = 0; x < w; ++x) {
            pixels.insert(pixels.end(), {uint8_t(x), uint8_t(y), seed, 255});
        }
    }
    return pixels;
}

std::shared_ptr<const kivo::KivoAnimData> socketAnimation(double fps, uint32_t frames, const std::string& child) {
    auto anim = std::make_shared<kivo::KivoAnimData>();
    anim->FPS = fps;
    // Seconds per frame, so fps must not be zero; 30 gives about 0.033.
    anim->FrameTime = 1 / fps;
    anim->FrameLength = frames;
    kivo::RenderObjectData socket;
    socket.Name = child;
    socket.Type = kivo::RenderObjectData::SOCKET;
    anim->RenderObjects.push_back(socket);
    return anim;
}

namespace {

swg::TexturePageRecord fxPage() {
    swg::TexturePageRecord fx;
    fx.Name = "fx";
    fx.Transparent = false;
    fx.Density = 1;
    fx.Width = fx.Height = 4;
    fx.Variants = {swg::SwgWriter::bgraVariant(1, 4, 4, bgraPixels(4, 4, 9))};
    fx.SubTextures = {{"dot", 0, 0, 4, 4, 0, 0, std::nullopt}};
    return fx;
}

}  // namespace

swg::LibraryRecord sampleLibrary() {
    swg::LibraryRecord lib;
    swg::TexturePageRecord ui;
    ui.Name = "ui";
    ui.Density = 2;
    // The size is in pixels at the page's own density of 2, so it matches the second variant; the
    // density 1 variant is half as wide and high.
    ui.Width = ui.Height = 8;
    ui.Variants = {swg::SwgWriter::bgraVariant(1, 4, 4, bgraPixels(4, 4, 1)),
                   swg::SwgWriter::bgraVariant(2, 8, 8, bgraPixels(8, 8, 2))};
    ui.SubTextures = {{"button", 1, 2, 3, 4, -1, 5, std::nullopt},
                      {"panel", 0, 0, 8, 8, 0, 0, swg::SliceRect{2, 2, 6, 6}}};
    lib.TexturePages = {ui, fxPage()};

    swg::FontRecord font;
    font.Density = 2;
    font.Name = "Test Face";
    font.Size = 20;
    font.Style = 2;
    font.LineHeight = 48;
    font.Base = 36;
    swg::FontPageRecord page;
    page.Width = page.Height = 16;
    page.Variants = {swg::SwgWriter::bgraVariant(2, 16, 16, bgraPixels(16, 16, 3))};
    // The glyph cells sit side by side, at x 0 to 7 and 8 to 15, and so fill the 16 pixel width
    // without overlap.
    page.Glyphs = {{'A', 0, 0, 8, 10, 1, 2, 18}, {'V', 8, 0, 8, 10, -1, 2, 16}};
    page.Kernings = {{'A', 'V', -4}};
    font.Pages = {page};
    lib.Fonts = {font};

    lib.Animations = {{"swim", socketAnimation(30, 2, "mouth")}};

    swg::SoundRecord beep;
    beep.Name = "beep";
    beep.Mp3 = encodeMp3(sine(0.05, 440, 0.5, 1, 22050), 1, 22050);
    swg::SoundRecord tick;
    tick.Name = "tick";
    tick.Compressed = false;
    tick.Stereo = true;
    tick.SampleRate = 22050;
    // Left and right samples alternate, so these six values make three stereo frames.
    tick.Samples = {0.5f, -0.5f, 0.25f, -0.25f, 0, 0};
    lib.Sounds = {beep, tick};

    lib.Particles = {{"Sparks", "fx.dot", R"({"number": 8, "duration": 1})"}};
    lib.Data = {{"levels", {1, 2, 3}}};
    // "de" leaves out Title, so that string can only come from its parent "en".
    lib.Locales = {{"en", "", {{"Title", "Gulpo"}, {"Play", "Play"}}}, {"de", "en", {{"Play", "Spielen"}}}};
    return lib;
}

swg::LibraryRecord gameLibrary() {
    swg::LibraryRecord lib;
    lib.TexturePages = {fxPage()};
    for (const char* name : {"LetterChunks", "Bubbles", "ChainPieces"}) {
        lib.Particles.push_back({name, "fx.dot", R"({"number": 8})"});
    }
    lib.Locales = {{"en", "", {{"Title", "Gulpo"}}}};
    return lib;
}

}  // namespace testsupport

// The built GulpoAssets.swg, read back by the engine's library reader: it
// holds every resource the game names (with the named children each
// animation needs), two builds give the same bytes, and every picture, drawn
// magnified with linear filtering, shows only its own pixels at its edges.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "AssetCatalog.h"
#include "PictureBuilder.h"
#include "Process.h"
#include "kivo/KivoLibrary.h"
#include "kivo/KivoUtils.h"
#include "kivo/data/KivoAnimData.h"
#include "kivo/display/KivoImage.h"
#include "kivo/text/KivoFont.h"
#include "runtime/audio/Sound.h"
#include "tests/kivo/StageFixture.h"

namespace fs = std::filesystem;
using kivo::KivoLibrary;
using kivo::RenderObjectData;

namespace {

// Reads in binary mode, so the bytes arrive unchanged. A file that cannot be opened gives an empty
// vector and no error, so callers that compare two files must also check the size.
std::vector<char> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the builder; in sanitizer builds without leak reports at exit (the
// font and GLib caches live until then by design).
assets::ProcessResult runSwgpack(std::vector<std::string> args) {
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // The program's path goes first, as the command to run; args is a copy, so the caller's list
    // is untouched.
    args.insert(args.begin(), SWGPACK_BINARY);
    return assets::runProcess(args);
}

// The file is the same on every call; only the name it is loaded under changes.
std::shared_ptr<KivoLibrary> load(const std::string& name) {
    return KivoLibrary::loadSWGFile(name, GULPO_ASSET_LIBRARY);
}

// Gives null when no object has the name, and the last one when several do. The pointer leads into
// the animation's own list, so it must not outlive that data.
const RenderObjectData* child(const kivo::KivoAnimData& anim, const std::string& name) {
    const RenderObjectData* found = nullptr;
    for (const RenderObjectData& o : anim.RenderObjects)
        if (o.Name == name) found = &o;
    return found;
}

}  // namespace

// Checks presence first and links second: each named thing must exist, and what it refers to (a
// texture, an animation, a font) must be in the same library. ASSERT is used where the next line
// would look up or dereference the missing item, EXPECT where the test can go on and report more.
TEST(AssetLibrary, HoldsEveryResourceTheGameNames) {
    auto lib = load("GulpoAssets");
    for (const char* id : {"base.pause", "base.sunbeam", "base.surface_gradient", "base.rock", "base.coin",
                           "base.bubble", "base.crumb", "base.chain_piece"})
        EXPECT_NO_THROW(lib->getTexture(std::string(id))) << id;

    for (const char* font : {"chalkboardse-bold63", "chalkboardse-bold44"}) {
        ASSERT_TRUE(lib->Fonts.count(font)) << font;
        auto f = lib->Fonts.at(font);
        for (char c = 'A'; c <= 'Z'; ++c) EXPECT_TRUE(f->getCharacterTexture(char16_t(c))) << font << " " << c;
        for (char c = '0'; c <= '9'; ++c) EXPECT_TRUE(f->getCharacterTexture(char16_t(c))) << font << " " << c;
        EXPECT_GT(f->LineHeight, f->Base);
        EXPECT_GT(f->Base, 0);
    }

    // One demand on the library: the animation must have a child of this name, and its type must
    // be one of the kinds. It is a set because a text child may be dynamic or static.
    struct Need {
        const char* anim;
        const char* child;
        std::set<uint32_t> kinds;
    };
    const std::set<uint32_t> text{RenderObjectData::TEXT_DYNAMIC, RenderObjectData::TEXT_STATIC};
    const std::set<uint32_t> image{RenderObjectData::IMAGE}, socket{RenderObjectData::SOCKET},
        anim{RenderObjectData::ANIM};
    std::vector<Need> needs{{"Shark", "head_open", image},
                            {"Shark", "head_closed", image},
                            {"Shark", "fin", image},
                            {"Shark", "tail", image},
                            {"ThoughtBubble", "ThoughtLetter", text},
                            {"LevelButton", "LevelName", text},
                            {"LevelButton", "chains", image},
                            {"LevelButton", "star1", anim},
                            {"LevelButton", "star2", anim},
                            {"LevelButton", "star3", anim},
                            {"StarSlot", "star", image},
                            {"PauseDialog", "MenuButton", image},
                            {"PauseDialog", "ResumeButton", image}};
    // Adds nine more demands, three coin slots for each of the three scenery animations, and all
    // must be sockets.
    for (const char* row : {"scenery.Piling", "scenery.Coral1", "scenery.Coral2"})
        for (const char* slot : {"coin1", "coin2", "coin3"}) needs.push_back({row, slot, socket});
    // This animation only has to exist; no child of it is looked up by name.
    ASSERT_TRUE(lib->AnimData.count("Wave"));
    for (const Need& n : needs) {
        ASSERT_TRUE(lib->AnimData.count(n.anim)) << n.anim;
        const RenderObjectData* o = child(*lib->AnimData.at(n.anim), n.child);
        ASSERT_TRUE(o) << n.anim << " lacks " << n.child;
        EXPECT_TRUE(n.kinds.count(o->Type)) << n.anim << "." << n.child << " has kind " << o->Type;
        // What an object refers to depends on its type: an image's data string is a texture name,
        // an animation's is another animation's name, and a text keeps its font's ID in its style.
        if (o->Type == RenderObjectData::IMAGE) {
            EXPECT_NO_THROW(lib->getTexture(o->dataString())) << n.child;
        }
        if (o->Type == RenderObjectData::ANIM) {
            EXPECT_TRUE(lib->AnimData.count(o->dataString())) << n.child;
        }
        if (RenderObjectData::isTextKind(o->Type)) {
            EXPECT_TRUE(lib->Fonts.count(o->textStyle().FontRegistryID)) << o->textStyle().FontRegistryID;
        }
    }
    // Goes over all animations, not just the ones listed above, so an unnamed image with a missing
    // texture is found as well.
    for (const auto& [name, data] : lib->AnimData) {
        EXPECT_GT(data->FrameLength, 0u) << name;
        for (const RenderObjectData& o : data->RenderObjects) {
            if (o.Type == RenderObjectData::IMAGE) {
                EXPECT_NO_THROW(lib->getTexture(o.dataString())) << name;
            }
        }
    }

    std::vector<std::string> sounds{"HungryFor", "SoHungry",  "NomNom", "BiteBiteBite", "EatEatEat",
                                    "Bite",      "Yuck",      "Oops",   "Everything",   "SynthHit",
                                    "Chain",     "CoinClink", "Drag",   "Locked"};
    // Letters and digits have one-character sound names: string(1, 'A') is "A", looked up below as
    // "sounds.A".
    for (char c = 'A'; c <= 'Z'; ++c) sounds.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) sounds.emplace_back(1, c);
    for (const std::string& s : sounds) {
        ASSERT_TRUE(lib->Sounds.count("sounds." + s)) << "sounds." << s;
        EXPECT_GT(lib->Sounds.at("sounds." + s)->length(), 50) << "sounds." << s << " is nearly silent";
    }

    for (const char* effect : {"LetterChunks", "Bubbles", "ChainPieces"}) {
        ASSERT_TRUE(lib->Particles.count(effect)) << effect;
        EXPECT_TRUE(lib->Particles.at(effect)->Texture) << effect << " has no texture";
    }
    EXPECT_FALSE(lib->Strings["Title"].empty());
    EXPECT_FALSE(lib->Strings["Paused"].empty());
    lib->unload();
}

// The same sources give the same bytes, whatever the number of threads.
TEST(AssetLibrary, BuildsAreByteIdentical) {
    // The process ID in the folder name keeps test processes that run at the same time apart.
    const fs::path dir = fs::temp_directory_path() / ("swgpack-repeat-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string one = (dir / "one.swg").string();
    auto r = runSwgpack({"--assets", ASSET_SOURCE_ROOT "/assets", "--out", one, "--jobs", "1", "--quiet"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<char> built = slurp(GULPO_ASSET_LIBRARY), single = slurp(one);
    // Without a minimum size, two files that could not be read would both be empty and count as
    // equal.
    EXPECT_GT(built.size(), 100000u);
    // Compared as a single bool, so a mismatch prints the message and not the contents of the
    // vectors.
    EXPECT_TRUE(built == single) << "a build on one thread differs from the parallel build";
    fs::remove_all(dir);
}

// A broken source stops the build with a message naming the file and the
// resource, and leaves no library behind (nor an old one damaged).
TEST(AssetLibrary, BrokenSourceWritesNoLibrary) {
    const fs::path dir = fs::temp_directory_path() / ("swgpack-broken-" + std::to_string(::getpid()));
    // A folder left by an earlier process with the same ID must go first, because the recursive
    // copy fails on files that already exist.
    fs::remove_all(dir);
    fs::create_directories(dir / "assets");
    fs::copy(ASSET_SOURCE_ROOT "/assets", dir / "assets", fs::copy_options::recursive);
    // Only the copy is changed: its one image names a texture that no source defines. The
    // temporary stream closes at the end of the statement, so the file is complete before the
    // builder starts.
    std::ofstream(dir / "assets/anim/Wave.json")
        << R"({"objects": [{"id": "w", "kind": "image", "texture": "base.nothing"}], "layers": []})";
    const std::string out = (dir / "GulpoAssets.swg").string();
    // Stands for an older library at the output path; the failed build must leave these exact
    // bytes in place.
    std::ofstream(out) << "previous";
    auto r = runSwgpack({"--assets", (dir / "assets").string(), "--out", out, "--no-sounds"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("anim/Wave.json"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("base.nothing"), std::string::npos) << r.err;
    const std::vector<char> kept = slurp(out);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous");
    // Exactly two entries may remain, the copied assets folder and the old library; a third would
    // be a partial output.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left.size(), 2u) << "temporary files were left behind";
    fs::remove_all(dir);
}

namespace {

// Side of the square window in pixels. At three pixels per texel one view covers about 85 texels,
// so larger pictures need several views.
constexpr int kWindow = 256;
constexpr double kMagnify = 3;  // screen pixels per texel

// Opens the headless window before the base fixture sets up, and touches the stage only after
// that. The background is black because a premultiplied colour blended over black stays as it is,
// which lets the captured pixels be compared directly with the premultiplied values from sample().
class AssetLibraryStage : public kivotest::StageFixture {
protected:
    void SetUp() override {
        gputest::startHeadless(kWindow, kWindow);
        kivotest::StageFixture::SetUp();
        stage->setBackgroundColor(0x000000);
    }
    void TearDown() override {
        // The density is static and would otherwise carry over into later tests in the same
        // process.
        kivo::KivoUtils::ScreenPixelDensity = savedDensity;
        kivotest::StageFixture::TearDown();
    }
    // Read when the fixture object is constructed, so before the test body changes it.
    double savedDensity = kivo::KivoUtils::ScreenPixelDensity;
};

// Premultiplied bilinear sample of a picture at texel coordinates, with the
// picture's own edge repeated outward: what a correctly padded page shows.
std::array<double, 3> sample(const swgpack::Bitmap& src, double u, double v) {
    // Texel centres lie at half coordinates, so u = 0.5 falls exactly on texel 0. The first screen
    // pixel at three per texel has u = 0.5 / 3 = 0.167, so x = -0.333, x0 = -1 and fx = 0.667.
    // Texel -1 is clamped to 0, so both weights fall on the edge texel. floor() is needed here,
    // since a plain cast would round -0.333 up to 0.
    const double x = u - 0.5, y = v - 0.5;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    std::array<double, 3> out{};
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const uint32_t p = src.at(std::clamp(x0 + dx, 0, src.width - 1), std::clamp(y0 + dy, 0, src.height - 1));
            const double w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            // Takes the three colour bytes at bits 16, 8 and 0; the top byte is left out. The four
            // weights add up to 1, so the result stays between 0 and 255.
            for (int c = 0; c < 3; ++c) out[c] += w * ((p >> (16 - 8 * c)) & 255);
        }
    return out;
}

}  // namespace

// Draws each catalogue picture from the built library, enlarged, and compares the outermost screen
// pixels with a sample computed from a fresh rasterisation of its source. If a page let a
// neighbouring picture or empty space bleed in, linear filtering would show it there first.
TEST_F(AssetLibraryStage, PicturesNeverSampleANeighbourAtTheirEdges) {
    const assets::Catalog catalog = assets::Catalog::load(ASSET_SOURCE_ROOT "/assets");
    for (double density : {1.0, 2.0}) {
        SCOPED_TRACE("screen density " + std::to_string(density));
        // Set before the library is loaded and bound, so that both steps run at this density.
        kivo::KivoUtils::ScreenPixelDensity = density;
        auto lib = load(density == 1 ? "EdgesAtOne" : "EdgesAtTwo");
        bool bound = false;
        // The callback writes to a local variable and the check follows at once, so binding has to
        // finish within this call.
        lib->bind(*stage, [&](bool ok) { bound = ok; });
        ASSERT_TRUE(bound);
        for (const auto& [id, picture] : catalog.pictures) {
            SCOPED_TRACE(id);
            kivo::KivoTexturePtr texture = lib->getTexture(id);
            const int tw = texture->PixelWidth, th = texture->PixelHeight;
            const double variant = texture->Page->PixelScalar * texture->Page->SourcePixelDensity;
            // Rasterised at the density of the bound page and at the texture's own pixel size, so
            // texels of the source and of the page match one to one.
            const swgpack::Bitmap source = swgpack::PictureBuilder::rasterise(picture, variant, tw, th);
            auto image = std::make_shared<kivo::KivoImage>(texture, true);
            image->Use9Slice = false;  // the whole picture, magnified as one quad
            stage->addChild(image);
            // Measured before any scaling. With bounds 50 wide and a texture of 100 texels the
            // scale is 3 * 100 / 50 = 6, which makes the quad 300 pixels wide, three for each
            // texel.
            const kivo::Rectangle bounds = *image->getLocalBounds();
            const double scale = kMagnify * tw / bounds.width;
            image->setScaleX(scale);
            image->setScaleY(scale);
            const double qw = tw * kMagnify, qh = th * kMagnify;
            int worst = 0, checked = 0;
            // Views of the window size walk over the magnified quad; only its outer ring is compared.
            for (double ty = 0; ty < qh; ty += kWindow)
                for (double tx = 0; tx < qw; tx += kWindow) {
                    // For a quad 600 pixels square the views start at 0, 256 and 512 on each axis;
                    // only the one at (256, 256) touches no border and is skipped without drawing.
                    const bool ring = tx == 0 || ty == 0 || tx + kWindow >= qw || ty + kWindow >= qh;
                    if (!ring) continue;
                    // Cancels the offset of the bounds' corner, then shifts by the view's start,
                    // so window pixel (0, 0) shows quad pixel (tx, ty).
                    image->setX(-bounds.x * scale - tx);
                    image->setY(-bounds.y * scale - ty);
                    stage->draw();
                    auto shot = stage->screenCapture();
                    for (int sy = 0; sy < kWindow; ++sy)
                        for (int sx = 0; sx < kWindow; ++sx) {
                            // Adding 0.5 gives the pixel's centre, the point at which the picture
                            // is sampled.
                            const double qx = sx + 0.5 + tx, qy = sy + 0.5 + ty;  // in quad pixels
                            // The last view in a row or column can reach past the quad, where only
                            // the background shows.
                            if (qx >= qw || qy >= qh) continue;
                            // Keeps a border one screen pixel wide: centres at 0.5 or at qw - 0.5
                            // across, and likewise down.
                            const bool edge = qx < 1 || qy < 1 || qx > qw - 1 || qy > qh - 1;
                            if (!edge) continue;
                            const auto want = sample(source, qx / kMagnify, qy / kMagnify);
                            const uint32_t got = shot->getPixel32(sx, sy);
                            for (int c = 0; c < 3; ++c)
                                worst = std::max(worst,
                                                 int(std::lround(std::fabs(((got >> (16 - 8 * c)) & 255) - want[c]))));
                            ++checked;
                        }
                }
            // Taken off the stage so that it does not show in the next picture's captures.
            stage->removeChild(image.get());
            // Without this, a picture for which no pixel was compared would pass with worst still
            // at 0.
            EXPECT_GT(checked, 0);
            // The largest difference in any one colour channel, out of 255; six levels leave room
            // for rounding in the drawing and filtering.
            EXPECT_LE(worst, 6) << "edge pixels differ from the picture by up to " << worst << " levels";
        }
        // Unloaded before the next pass loads the same file under its other name.
        lib->unload();
    }
}

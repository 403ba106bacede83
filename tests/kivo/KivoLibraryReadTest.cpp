// Library files through the writer and the reader: every section read back
// field for field, the variant choice, file and memory sources, the
// reader's errors and truncation, the loading-twice rule, the strings
// preference walk, bind completion counting and unloading.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "kivo/KivoLibrary.h"
#include "kivo/KivoUtils.h"
#include "kivo/data/KivoAnimData.h"
#include "kivo/text/KivoFont.h"
#include "kivo/texture/FileTextureLoader.h"
#include "kivo/texture/MemoryTextureLoader.h"
#include "qob/L.h"
#include "qob/Localize.h"
#include "runtime/ByteArray.h"
#include "runtime/Error.h"
#include "runtime/audio/Sound.h"
#include "runtime/files/IOError.h"
#include "tests/kivo/StageFixture.h"
#include "tests/support/SwgSamples.h"
#include "tests/support/TestSupport.h"
#include "tools/swg/SwgWriter.h"

using namespace kivo;
using Bytes = std::vector<uint8_t>;

namespace {

// Gives localisation a fresh start: after reset no string of an earlier case is left in L, so a
// test can count its entries. The list has to be in place before a library is read, because the
// reader picks the locale while it reads.
void useLocales(std::vector<std::string> preferred) {
    qob::Localize::reset();
    qob::Localize::PreferredLocales = std::move(preferred);
    qob::L::create();
}

// Libraries, fonts, screen density and localisation are static state that would leak into the next
// test. The fonts unregister first, since clearing LoadedLibaries drops the way to reach them.
void forgetAll() {
    for (auto [name, lib] : KivoLibrary::LoadedLibaries) {
        for (const auto& [key, font] : lib->Fonts) font->unregister();
    }
    KivoLibrary::LoadedLibaries.clear();
    // Tests that do not set a density count on 1; the variant test leaves it at 2.
    KivoUtils::ScreenPixelDensity = 1;
    qob::Localize::reset();
}

// The result is also entered in LoadedLibaries, even when the test drops the returned pointer, so
// the name passed here matters to later calls in the same test.
KivoLibraryPtr readBytes(const std::string& name, const Bytes& bytes) {
    runtime::ByteArray buffer(bytes);
    return KivoLibrary::loadSWGBytes(name, buffer);
}

// The sample library has a locale "en" and a locale "de" whose parent is "en", so preferring "de"
// makes the reader go through both.
class LibraryReadTest : public ::testing::Test {
protected:
    void SetUp() override { useLocales({"de", "en"}); }
    void TearDown() override { forgetAll(); }
};

}  // namespace

TEST_F(LibraryReadTest, EverySectionReadsBackFieldForField) {
    const KivoLibraryPtr lib = readBytes("Sample", swg::SwgWriter::write(testsupport::sampleLibrary()));
    ASSERT_EQ(KivoLibrary::find("sample"), lib);
    EXPECT_EQ(lib->numTotalTextures(), 3);

    const KivoTexturePagePtr ui = lib->TexturePages.at("ui");
    EXPECT_EQ(ui->SourcePixelDensity, 2);
    EXPECT_TRUE(ui->SourceTransparent);
    EXPECT_EQ(ui->ScaleMode, KivoTexturePage::SCALE_PRESCALED);
    EXPECT_EQ(ui->PixelScalar, 0.5);  // the density-1 variant on a density-1 screen
    EXPECT_EQ(ui->SourceBounds, (Rectangle{0, 0, 8, 8}));
    const KivoTexturePtr button = lib->getTexture("ui.button");
    EXPECT_EQ(button->PixelX, 0);  // floor(1 * 0.5)
    EXPECT_EQ(button->PixelY, 1);
    EXPECT_EQ(button->OffsetX, 0);  // -1 / 2 truncated
    EXPECT_EQ(button->OffsetY, 2);
    const KivoTexturePtr panel = lib->getTexture("ui.panel");
    ASSERT_TRUE(panel->SliceRect);
    EXPECT_EQ(*panel->SliceRect, (Rectangle{1, 1, 2, 2}));  // (2,2)-(6,6) in logical units of density 2
    EXPECT_TRUE(ui->find("panel_slice8"));
    EXPECT_FALSE(lib->TexturePages.at("fx")->SourceTransparent);

    const auto& font = lib->Fonts.at("testface-bold20");
    EXPECT_EQ(KivoFont::Registry.at("testface-bold20"), font);
    EXPECT_EQ(font->Name, "Test Face");
    EXPECT_EQ(font->LineHeight, 48);
    EXPECT_EQ(font->Base, 36);
    const auto& a = font->getCharacterTexture(u'A');
    ASSERT_TRUE(a && a->Kernings);
    EXPECT_EQ(a->Advance, 9);
    EXPECT_EQ(a->Kernings->at(u'V'), -2);

    const auto& swim = lib->AnimData.at("swim");
    EXPECT_EQ(swim->SourceLib.lock(), lib);
    EXPECT_EQ(swim->FrameLength, 2u);
    ASSERT_EQ(swim->RenderObjects.size(), 1u);
    EXPECT_EQ(swim->RenderObjects[0].Name, "mouth");

    EXPECT_GT(lib->Sounds.at("beep")->length(), 40);
    const auto& tick = lib->Sounds.at("tick");
    ASSERT_GT(tick->frames(), 0u);
    EXPECT_GT(tick->samples()[0], 0.4f);   // left of the first frame
    EXPECT_LT(tick->samples()[1], -0.4f);  // right

    EXPECT_EQ(lib->Particles.at("Sparks")->Texture, lib->getTexture("fx.dot"));
    EXPECT_EQ(lib->Data.at("levels")->bytes(), (Bytes{1, 2, 3}));

    EXPECT_EQ(lib->Strings, (std::map<std::string, std::string>{{"Title", "Gulpo"}, {"Play", "Spielen"}}));
    EXPECT_EQ(qob::L::get("Play"), "Spielen");
    using Locales = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(lib->Locales, (Locales{{"en", ""}, {"de", "en"}}));
}

// The variant is chosen while reading, so the density has to be set before each load. Memory
// sources and file sources differ only in the loader they leave on the page.
TEST_F(LibraryReadTest, VariantByScreenDensityFromMemoryOrFile) {
    const Bytes bytes = swg::SwgWriter::write(testsupport::sampleLibrary());
    struct Case {
        double screen;
        uint16_t pixelWidth;  // of the variant kept
        double pixelScalar;
    };
    // The page has variants 4 and 8 pixels wide, for densities 1 and 2. Screen 0.5 takes the
    // coarser one, 1 matches it, 1.5 goes up to the finer one and 3 falls back to the finest there
    // is. The scalar is the variant's density over the source density: 1 / 2 = 0.5 or 2 / 2 = 1.
    for (const Case& c : {Case{0.5, 4, 0.5}, Case{1, 4, 0.5}, Case{1.5, 8, 1}, Case{3, 8, 1}}) {
        KivoUtils::ScreenPixelDensity = c.screen;
        // The capital in "Variants" makes each pass read again. With a lower-case name, the second
        // pass would get the first pass's library and its variant.
        const KivoTexturePagePtr ui = readBytes("Variants", bytes)->TexturePages.at("ui");
        const auto* loader = ui->TextureSource.get<std::shared_ptr<TextureLoader>>();
        ASSERT_TRUE(loader);
        auto memory = std::dynamic_pointer_cast<MemoryTextureLoader>(*loader);
        ASSERT_TRUE(memory) << c.screen;
        EXPECT_EQ(memory->Width, c.pixelWidth) << c.screen;
        EXPECT_EQ(memory->TextureFormat, "bgra");
        // The loader's bytes hold the chosen variant alone, with nothing of its neighbours.
        EXPECT_EQ(memory->SourceBytes->size(), memory->SourceLength);
        EXPECT_EQ(ui->PixelScalar, c.pixelScalar) << c.screen;
    }

    // From a file the data stays in it: the range holds exactly the chosen variant's bytes.
    KivoUtils::ScreenPixelDensity = 2;
    // The process ID keeps test processes that run side by side from writing to the same file.
    const auto path = std::filesystem::temp_directory_path() / ("swg-read-" + std::to_string(::getpid()) + ".swg");
    swg::SwgWriter::writeFile(testsupport::sampleLibrary(), path.string());
    const KivoLibraryPtr lib = KivoLibrary::loadSWGFile("FromFile", path.string());
    // The file can go already: the checks below look only at the path and range the loader noted,
    // and compare the range with the bytes in memory.
    std::filesystem::remove(path);
    const auto* loader = lib->TexturePages.at("ui")->TextureSource.get<std::shared_ptr<TextureLoader>>();
    auto file = std::dynamic_pointer_cast<FileTextureLoader>(*loader);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->SourceFile, path.string());
    // Copied by value because the library record it comes from is a temporary.
    const swg::TextureVariant fine = testsupport::sampleLibrary().TexturePages[0].Variants[1];
    ASSERT_EQ(file->SourceLength, fine.Data.size());
    // Applies the file's offset to the bytes written to memory, which works because both writes of
    // the same record give the same layout.
    EXPECT_TRUE(std::equal(fine.Data.begin(), fine.Data.end(), bytes.begin() + file->SourceOffset));
    EXPECT_EQ(file->Width, 8u);
}

TEST_F(LibraryReadTest, ErrorsOfTheReader) {
    const Bytes good = swg::SwgWriter::write(testsupport::gameLibrary());
    const auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const runtime::Error& e) {
            return e.message();
        }
        return std::string("no error");
    };
    Bytes notSwg = good;
    notSwg[0] = 'X';
    EXPECT_EQ(message([&] { readBytes("A", notSwg); }), "Bytes not a SWG file");
    Bytes version2 = good;
    version2[4] = 2;
    EXPECT_EQ(message([&] { readBytes("B", version2); }), "SWG is a version we can't read");
    EXPECT_EQ(message([] { KivoLibrary::loadAppLibrary("C", std::nullopt); }), "No filename or embedded object given");
    EXPECT_THROW(KivoLibrary::loadSWGFile("D", "/nonexistent/GulpoAssets.swg"), runtime::IOError);

    // Version 0 reads like version 1; an embedded resource gives the bytes.
    Bytes version0 = good;
    version0[4] = 0;
    EXPECT_EQ(KivoLibrary::loadAppLibrary("E", std::nullopt, [&] { return version0; })->Particles.size(), 3u);

    // A failed read leaves the partly read library registered.
    EXPECT_TRUE(KivoLibrary::find("b"));

    // A raw sound at a rate real audio does not use (one flipped bit in
    // 44100 gives 2.69 Hz) is refused before anything is converted.
    for (float rate : {1.0f, 2.69f, 384000.0f}) {
        swg::LibraryRecord slow;
        slow.Sounds = {{"hum", false, {}, false, rate, std::vector<float>(2835, 0.25f)}};
        EXPECT_EQ(message([&] { readBytes("Slow", swg::SwgWriter::write(slow)); }),
                  "Sound hum: Sound sample rate must be between 8000 and 192000 Hz")
            << rate;
    }
}

// Cuts the file at each possible length. For this to hold, each byte of the file has to be needed
// by the reader, which is what the rearranged locales are for.
TEST_F(LibraryReadTest, EveryTruncationRaisesAndNamesTheSection) {
    swg::LibraryRecord record = testsupport::sampleLibrary();
    // The preferred locale's table comes last, so that no byte goes unread.
    std::swap(record.Locales[0], record.Locales[1]);
    // After the swap the order is "de", "en". Turning the parent link round makes "en" inherit
    // from "de", so with "en" preferred both tables are read. A table the reader had no use for
    // could be cut without an error.
    record.Locales[0].Parent.clear();
    record.Locales[1].Parent = "de";
    useLocales({"en"});
    const Bytes bytes = swg::SwgWriter::write(record);
    // Starts at the empty file and stops one byte short of the whole one, which must load and is
    // read at the end.
    for (size_t length = 0; length < bytes.size(); ++length) {
        runtime::ByteArray cut(bytes.data(), length);
        // A failed read leaves its library registered, as "cut". Asking for "Cut" with a capital
        // misses that entry and reads again; "cut" would return the leftover without raising
        // anything.
        EXPECT_THROW(KivoLibrary::loadSWGBytes("Cut", cut), runtime::Error) << "length " << length;
    }
    // Cut after the header: the message names where the file ends.
    runtime::ByteArray header(bytes.data(), 5);
    try {
        // Five bytes are the signature and the version. Both checks pass, and the reader runs out
        // at the first section.
        KivoLibrary::loadSWGBytes("Cut", header);
        FAIL();
    } catch (const runtime::EOFError& e) {
        EXPECT_NE(std::string(e.what()).find("texture pages section"), std::string::npos) << e.what();
    }
    // Shows that the errors above came from the cuts and not from the rearranged record.
    EXPECT_NO_THROW(readBytes("Cut", bytes));
}

// The registry is searched with the name as given but filled under the lower-cased name. A load is
// therefore skipped only when the caller's name is already in lower case.
TEST_F(LibraryReadTest, LoadingTwice) {
    const Bytes first = swg::SwgWriter::write(testsupport::sampleLibrary());
    const KivoLibraryPtr lower = readBytes("gulpoassets", first);
    // A lower-case name finds the first library: the second bytes are not even read.
    EXPECT_EQ(readBytes("gulpoassets", {'n', 'o', 'p', 'e'}), lower);
    // A name with capitals reads again and replaces the registry entry.
    const KivoLibraryPtr again = readBytes("GulpoAssets", swg::SwgWriter::write(testsupport::gameLibrary()));
    EXPECT_NE(again, lower);
    EXPECT_EQ(again->Name, "gulpoassets");
    EXPECT_EQ(KivoLibrary::find("gulpoassets"), again);
    // Empty bytes are enough here, since the look-up succeeds before any reading. It returns the
    // library that replaced the first one.
    EXPECT_EQ(readBytes("gulpoassets", {}), again);
}

TEST_F(LibraryReadTest, DuplicatePageOrFontNamesAreRefused) {
    swg::LibraryRecord pages = testsupport::gameLibrary();
    pages.TexturePages.push_back(pages.TexturePages[0]);
    // "fy" is as long as "fx", so changing the letter in the written bytes later moves nothing
    // else in the file.
    pages.TexturePages[1].Name = "fy";
    Bytes bytes = swg::SwgWriter::write(pages);
    // The writer refuses such files, so make one by renaming the second page in place.
    const std::string fy(
        "\x00\x02"
        "fy",
        4);
    // The pattern is the two-byte length followed by the name, which avoids a chance "fy" in other
    // data. It is built with an explicit size of 4 because it begins with a zero byte, where a
    // plain C string would end.
    auto at = std::search(bytes.begin(), bytes.end(), fy.begin(), fy.end());
    ASSERT_NE(at, bytes.end());
    // Index 3 is the 'y': two length bytes, then 'f'.
    at[3] = 'x';
    try {
        readBytes("Twice", bytes);
        FAIL();
    } catch (const runtime::Error& e) {
        EXPECT_EQ(e.message(), "Texture page \"fx\" occurs twice");
    }

    swg::LibraryRecord fonts = testsupport::sampleLibrary();
    fonts.Fonts.push_back(fonts.Fonts[0]);
    // Same face and same size give the same registry name, so the writer refuses the copy.
    EXPECT_THROW(swg::SwgWriter::write(fonts), runtime::Error);
    // Size 21 gives the copy a name of its own and gets it past the writer; the byte is set back
    // to 20 below.
    fonts.Fonts[1].Size = 21;
    bytes = swg::SwgWriter::write(fonts);
    // Size 21 -> 20 in the second record: the byte after "Test Face" in its second occurrence.
    const std::string face = "Test Face";
    // The inner search finds the first record's name. Starting one byte later keeps the outer
    // search from finding the same place again.
    auto second = std::search(std::search(bytes.begin(), bytes.end(), face.begin(), face.end()) + 1, bytes.end(),
                              face.begin(), face.end());
    ASSERT_NE(second, bytes.end());
    // Makes sure the byte really is the size before it is overwritten; otherwise a change of
    // layout would have the test damage some other field.
    ASSERT_EQ(second[face.size()], 21);
    second[face.size()] = 20;
    EXPECT_THROW(readBytes("FontTwice", bytes), runtime::Error);
    // The first font of that name keeps its registry entry.
    EXPECT_EQ(KivoFont::Registry.at("testface-bold20"), KivoLibrary::find("fonttwice")->Fonts.at("testface-bold20"));
}

TEST_F(LibraryReadTest, ParticleTextureThatCannotBeResolved) {
    // A texture in a library that is not loaded: the effect has none, a line says why.
    swg::LibraryRecord record = testsupport::gameLibrary();
    record.Particles = {{"Lost", "nolib:fx.dot", "{}"}};
    testsupport::DebugCapture debug;
    const KivoLibraryPtr lib = readBytes("Particles", swg::SwgWriter::write(record));
    ASSERT_TRUE(lib->Particles.count("Lost"));
    EXPECT_EQ(lib->Particles.at("Lost")->Texture, nullptr);
    EXPECT_TRUE(debug.contains("Particle effect Lost: texture nolib:fx.dot is in a library that is not loaded"));

    // A bad texture ID is raised to the caller, as every texture look-up does.
    const std::pair<const char*, const char*> bad[] = {{"fxdot", "Invalid texture ID"},
                                                       {"nopage.dot", "Unknown texture page ID"},
                                                       {"fx.nothing", "Unknown texture ID"}};
    for (const auto& [texture, error] : bad) {
        record.Particles = {{"Bad", texture, "{}"}};
        try {
            readBytes("BadParticles", swg::SwgWriter::write(record));
            ADD_FAILURE() << texture << " was accepted";
        } catch (const runtime::Error& e) {
            EXPECT_EQ(e.message(), error) << texture;
        }
    }
}

// Preferences, locales as (name, parent, strings), and the strings expected.
TEST_F(LibraryReadTest, StringsPreferenceWalk) {
    using Locale = swg::LocaleRecord;
    using Strings = std::map<std::string, std::string>;
    struct Case {
        const char* what;
        std::vector<std::string> preferred;
        std::vector<Locale> locales;
        Strings expected;
    };
    const Locale enUS{"en-US", "", {{"Colour", "Color"}, {"Hi", "Hi"}}};
    const Locale de{"de", "", {{"Hi", "Hallo"}}};
    const Locale en{"en", "", {{"Colour", "Colour"}, {"Hi", "Hello"}}};
    // The first preferred name with a match decides, and parents are loaded before children. In
    // "grandparent", x leads to y and y to en: en gives Colour and Hi = "Hello", y adds Y = "1",
    // then x sets Hi to "X". In the loop, a asks for b and b for a again, which is where the walk
    // stops, with each table loaded once.
    const std::vector<Case> cases = {
        {"exact name first", {"de-de", "de", "en"}, {enUS, de}, {{"Hi", "Hallo"}}},
        {"alias of en-US", {"fr", "en"}, {enUS, de}, {{"Colour", "Color"}, {"Hi", "Hi"}}},
        {"an own en beats the alias", {"en"}, {enUS, en}, {{"Colour", "Colour"}, {"Hi", "Hello"}}},
        {"first alias in the file wins",
         {"en"},
         {enUS, {"en-GB", "", {{"Hi", "Hiya"}}}},
         {{"Colour", "Color"}, {"Hi", "Hi"}}},
        {"names compare exactly", {"en-us"}, {enUS, de}, {}},
        {"parent first, own values win",
         {"en-gb"},
         {en, {"en-gb", "en", {{"Colour", "Colour!"}}}},
         {{"Colour", "Colour!"}, {"Hi", "Hello"}}},
        {"grandparent",
         {"x"},
         {en, {"y", "en", {{"Y", "1"}}}, {"x", "y", {{"Hi", "X"}}}},
         {{"Colour", "Colour"}, {"Hi", "X"}, {"Y", "1"}}},
        {"missing parent loads its own", {"de"}, {{"de", "at", {{"Hi", "Servus"}}}}, {{"Hi", "Servus"}}},
        {"parent loop is cut", {"a"}, {{"a", "b", {{"A", "a"}}}, {"b", "a", {{"B", "b"}}}}, {{"A", "a"}, {"B", "b"}}},
        {"no preferred locale", {"fr", "it"}, {enUS, de}, {}},
        {"count 0", {"en"}, {}, {}},
    };
    for (const Case& c : cases) {
        useLocales(c.preferred);
        // A string from elsewhere: loading must add to L and leave this one in place. It accounts
        // for the + 1 in the size check.
        qob::L::set("Untouched", "yes");
        swg::LibraryRecord record;
        record.Locales = c.locales;
        // The capital in "Strings" matters again, as each case has to replace the library of the
        // case before.
        const KivoLibraryPtr lib = readBytes("Strings", swg::SwgWriter::write(record));
        EXPECT_EQ(lib->Strings, c.expected) << c.what;
        EXPECT_EQ(qob::L::size(), c.expected.size() + 1) << c.what;
        for (const auto& [key, value] : c.expected) EXPECT_EQ(qob::L::get(key), value) << c.what;
    }
    // Count 0 before localisation exists does not create L.
    qob::Localize::reset();
    readBytes("Strings", swg::SwgWriter::write(swg::LibraryRecord{}));
    EXPECT_FALSE(qob::L::exists());
}

// As many locales as the format counts, each the parent of the one before:
// the walk is no danger to the stack, and the nearest locale wins.
TEST_F(LibraryReadTest, LongestParentChainLoadsEveryLink) {
    swg::LibraryRecord record;
    const int links = 65535;
    for (int i = 0; i < links; ++i) {
        const std::string parent = i + 1 < links ? "l" + std::to_string(i + 1) : "";
        record.Locales.push_back(
            {"l" + std::to_string(i), parent, {{"k" + std::to_string(i), "v"}, {"who", std::to_string(i)}}});
    }
    useLocales({"l0"});
    const KivoLibraryPtr lib = readBytes("Chain", swg::SwgWriter::write(record));
    EXPECT_EQ(lib->Strings.size(), size_t(links) + 1);
    EXPECT_EQ(qob::L::get("who"), "0");
    EXPECT_EQ(qob::L::get("k65534"), "v");
}

// Unloading removes the library from the registry, its fonts from theirs and its strings from L.
// The local pointer keeps the library object alive, so its emptied maps can still be looked at.
TEST_F(LibraryReadTest, UnloadTakesEverythingOut) {
    const KivoLibraryPtr lib = readBytes("Gone", swg::SwgWriter::write(testsupport::sampleLibrary()));
    // Not one of the library's keys, so unload must leave it: strings are taken out by key and L
    // is not cleared as a whole.
    qob::L::set("Other", "stays");
    const KivoParticlesPtr sparks = lib->Particles.at("Sparks");
    lib->unload();
    EXPECT_FALSE(KivoLibrary::find("gone"));
    EXPECT_FALSE(KivoFont::Registry.count("testface-bold20"));
    EXPECT_FALSE(qob::L::has("Title"));
    EXPECT_EQ(qob::L::get("Other"), "stays");
    EXPECT_TRUE(lib->TexturePages.empty() && lib->Fonts.empty() && lib->Strings.empty() && lib->Sounds.empty());
    // Particles are the exception: they stay in the library after unload, as the same objects.
    EXPECT_EQ(lib->Particles.at("Sparks"), sparks);
}

namespace {

class LibraryBindTest : public kivotest::StageFixture {
protected:
    void TearDown() override {
        // The libraries and fonts go first, while what the base fixture set up for them is still
        // there.
        forgetAll();
        StageFixture::TearDown();
    }
    // Binds and returns the results the completion got (during bind).
    std::vector<bool> bindResults(KivoLibrary& lib) {
        std::vector<bool> results;
        // The lambda writes to a local by reference, so the completion must come before bind
        // returns. The vector shows how often it came as well as with what result.
        lib.bind(*stage, [&](bool ok) { results.push_back(ok); });
        return results;
    }
};

}  // namespace

TEST_F(LibraryBindTest, CompletesOnceAfterEveryPageAndFont) {
    const KivoLibraryPtr lib = readBytes("Bind", swg::SwgWriter::write(testsupport::sampleLibrary()));
    // Comparing with a vector of one element checks two things: the result is true, and the
    // completion ran once for the whole library, not once per page or font.
    EXPECT_EQ(bindResults(*lib), std::vector<bool>{true});
    for (const auto& [name, page] : lib->TexturePages) {
        ASSERT_TRUE(page->Bindings[stage->StageID]) << name;
        EXPECT_TRUE(page->Bindings[stage->StageID]->MyTexture) << name;
    }
    // Binding again to the same stage still completes: pages bound before count at once.
    EXPECT_EQ(bindResults(*lib), std::vector<bool>{true});
    // Keeps the page alive past unload, which empties TexturePages, so that its bindings can be
    // checked afterwards.
    const KivoTexturePagePtr ui = lib->TexturePages.at("ui");
    lib->unload();
    EXPECT_FALSE(ui->Bindings[stage->StageID]);
    // The stage holds weak references. As ui is still alive, an entry left behind would lock to it
    // and fail here; expired entries lock to null and pass.
    for (const auto& weak : stage->AllTextures) EXPECT_NE(weak.lock().get(), ui.get());
}

// Read from bytes or from a file, a page whose stream does not inflate says
// why when it binds, and the others bind: the pages inflating side by side
// report as one page after another would.
TEST_F(LibraryBindTest, AFailingPageMakesTheResultFalse) {
    swg::LibraryRecord record = testsupport::sampleLibrary();
    record.TexturePages[1].Variants[0].Data = {0xFF, 0xFF, 0xFF, 0xFF};  // does not inflate
    const Bytes bytes = swg::SwgWriter::write(record);
    const auto path = std::filesystem::temp_directory_path() / ("swg-broken-" + std::to_string(::getpid()) + ".swg");
    swg::SwgWriter::writeFile(record, path.string());
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "from a file" : "from bytes");
        const KivoLibraryPtr lib =
            fromFile ? KivoLibrary::loadSWGFile("Broken", path.string()) : readBytes("Broken", bytes);
        testsupport::DebugCapture debug;
        EXPECT_EQ(bindResults(*lib), std::vector<bool>{false});
        EXPECT_TRUE(debug.contains("Error loading texture image: Error: Corrupt DEFLATE stream: invalid block type"))
            << debug.all();
        EXPECT_FALSE(lib->TexturePages.at(record.TexturePages[1].Name)->Bindings[stage->StageID]->MyTexture);
        EXPECT_TRUE(lib->TexturePages.at("ui")->Bindings[stage->StageID]->MyTexture);  // the others stay bound
        lib->unload();
    }
    std::filesystem::remove(path);
}

// A library read from a file inflates its pages while it is read: a bind in
// the same turn uploads what was read, even with the file gone since. Pixels
// no bind took by the next frame are let go, and bind reads the file again.
TEST_F(LibraryBindTest, PagesReadFromAFileAreInflatedForTheBindThatFollows) {
    const auto path = std::filesystem::temp_directory_path() / ("swg-ahead-" + std::to_string(::getpid()) + ".swg");
    for (const bool frameBetween : {false, true}) {
        SCOPED_TRACE(frameBetween ? "a frame between read and bind" : "bound at once");
        swg::SwgWriter::writeFile(testsupport::sampleLibrary(), path.string());
        const KivoLibraryPtr lib = KivoLibrary::loadSWGFile("Ahead", path.string());
        std::filesystem::remove(path);
        if (frameBetween) frame();
        testsupport::DebugCapture debug;
        EXPECT_EQ(bindResults(*lib), std::vector<bool>{!frameBetween});
        EXPECT_EQ(debug.contains("Error loading texture image: IOError: File not found: " + path.string()),
                  frameBetween)
            << debug.all();
        EXPECT_EQ(lib->TexturePages.at("ui")->Bindings[stage->StageID]->MyTexture != nullptr, !frameBetween);
        lib->unload();
    }
}

TEST_F(LibraryBindTest, APageOfMoreQuadsThanOneBufferHoldsFailsAndTheRestBind) {
    swg::LibraryRecord record = testsupport::sampleLibrary();
    auto& crowded = record.TexturePages[0].SubTextures;
    const std::string first = crowded[0].Name;
    while (crowded.size() <= size_t(KivoTexturePage::MAX_BOUND_QUADS)) {
        swg::SubTexture extra = crowded[0];
        extra.Name = "extra" + std::to_string(crowded.size());
        crowded.push_back(extra);
    }
    const KivoLibraryPtr lib = readBytes("Crowded", swg::SwgWriter::write(record));
    testsupport::DebugCapture debug;
    EXPECT_EQ(bindResults(*lib), std::vector<bool>{false});
    EXPECT_TRUE(debug.contains("binds only the first 16384"));
    for (const auto& [name, page] : lib->TexturePages) {
        ASSERT_TRUE(page->Bindings[stage->StageID]) << name;
        EXPECT_TRUE(page->Bindings[stage->StageID]->MyTexture) << name;
    }
    const KivoTextureBindingPtr& crowdedBinding =
        lib->TexturePages.at(record.TexturePages[0].Name)->Bindings[stage->StageID];
    const std::string last = "extra" + std::to_string(KivoTexturePage::MAX_BOUND_QUADS);
    EXPECT_TRUE(crowdedBinding->holds(lib->getTexture(record.TexturePages[0].Name + "." + first)->TriangleIndex));
    EXPECT_FALSE(crowdedBinding->holds(lib->getTexture(record.TexturePages[0].Name + "." + last)->TriangleIndex));
}

// With no page and no font there is nothing to wait for, so the completion has to come from bind
// itself, and with success.
TEST_F(LibraryBindTest, NothingToBindCompletesAtOnce) {
    swg::LibraryRecord record;
    record.Data = {{"only", {7}}};
    const KivoLibraryPtr lib = readBytes("Empty", swg::SwgWriter::write(record));
    EXPECT_EQ(bindResults(*lib), std::vector<bool>{true});
    lib->bind(*stage);  // without a callback
}

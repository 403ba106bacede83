// The library writer on its own: the exact bytes of small files, what it
// refuses before writing, deterministic output and the atomic file write.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/Error.h"
#include "runtime/files/Files.h"
#include "runtime/files/IOError.h"
#include "runtime/image/Inflate.h"
#include "tests/support/SwgSamples.h"
#include "tools/swg/SwgWriter.h"

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

TEST(SwgWriter, ExactBytesOfAnEmptyLibraryAndOfTheStringsSection) {
    // The start that both expected files share. Spelling out the bytes, instead of reading them
    // back, also catches a change that writer and reader would make together.
    const Bytes header = {'S', 'W', 'G', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes empty = header;
    empty.insert(empty.end(), {0, 0});  // no locales
    EXPECT_EQ(swg::SwgWriter::write({}), empty);

    swg::LibraryRecord lib;
    // A locale is given as name, parent and strings. "en" has neither a parent nor a string, which
    // covers the empty form of both.
    lib.Locales = {{"de", "en", {{"k", "v"}}}, {"en", "", {}}};
    Bytes expected = header;
    // Numbers are stored high byte first, and offsets count from S. The count takes 2 bytes, the
    // length 4, the entry for "de" 12 and that for "en" 10, so the strings of "de" start at 28.
    // They take 8 bytes, which puts "en" at 36, and its 2 bytes bring the section to 38. The
    // length thus includes the count and itself.
    expected.insert(expected.end(), {
                                        0, 2,                                           // locales (S is here)
                                        0, 0, 0,   38,                                  // section length
                                        0, 2, 'd', 'e', 0, 0,   0, 28, 0, 2, 'e', 'n',  // "de" at S + 28, parent "en"
                                        0, 2, 'e', 'n', 0, 0,   0, 36, 0, 0,            // "en" at S + 36, no parent
                                        0, 1, 'k', 0,   1, 'v', 0, 0,                   // de: k = v, end
                                        0, 0,                                           // en: end
                                    });
    EXPECT_EQ(swg::SwgWriter::write(lib), expected);
}

TEST(SwgWriter, PixelsAndPcmAsTheEngineTakesThem) {
    const Bytes pixels = testsupport::bgraPixels(4, 2, 7);
    // The arguments are density 2, width 4 and height 2. The pixels are stored as a raw deflate
    // stream, so inflating them to the original size must return the same 32 bytes.
    const swg::TextureVariant v = swg::SwgWriter::bgraVariant(2, 4, 2, pixels);
    EXPECT_EQ(runtime::Inflate::raw(v.Data.data(), v.Data.size(), pixels.size()), pixels);
    // A picture of 4 by 4 needs 64 bytes and only 32 are given, so the size is refused before
    // anything is compressed wrongly.
    EXPECT_THROW(swg::SwgWriter::bgraVariant(1, 4, 4, pixels), runtime::Error);

    // PCM samples follow the record header in the platform loader's byte order.
    swg::LibraryRecord lib;
    swg::SoundRecord pcm;
    pcm.Name = "s";
    pcm.Compressed = false;
    pcm.Samples = {1.0f};
    lib.Sounds = {pcm};
    const Bytes bytes = swg::SwgWriter::write(lib);
    // 1.0f is 0x3F800000, stored here low byte first, unlike the numbers of the strings section.
    // The bytes are searched for in the whole file, so the test does not depend on the length of
    // the record header.
    const Bytes oneLittleEndian = {0x00, 0x00, 0x80, 0x3F};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), oneLittleEndian.begin(), oneLittleEndian.end()), bytes.end());
}

TEST(SwgWriter, RefusesWhatTheReaderCannotTakeNamingIt) {
    using Change = std::function<void(swg::LibraryRecord&)>;
    struct Case {
        const char* expected;  // part of the message
        Change change;
    };
    // Each change breaks one rule in a sample that is otherwise valid, and the message must name
    // the record concerned. The 70000 used for the text and for the blobs lies above 65535, the
    // largest number two bytes can hold.
    const std::vector<Case> cases = {
        {"Texture page \"ui\" occurs twice", [](auto& l) { l.TexturePages[1].Name = "ui"; }},
        {"Font \"testface-bold20\" occurs twice", [](auto& l) { l.Fonts.push_back(l.Fonts[0]); }},
        {"Texture page \"fx\" has no texture variant", [](auto& l) { l.TexturePages[1].Variants.clear(); }},
        {"Font \"Test Face\" has no texture variant", [](auto& l) { l.Fonts[0].Pages[0].Variants.clear(); }},
        {"Sound \"tick\": stereo samples are not whole frames", [](auto& l) { l.Sounds[1].Samples.push_back(0); }},
        {"Locale \"de\" has an empty string key",
         [](auto& l) {
             // In the strings section an empty key marks the end of a locale, so one among the
             // strings would cut off those behind it.
             l.Locales[1].Strings.push_back({"", "x"});
         }},
        {"Locale \"en\" occurs twice", [](auto& l) { l.Locales[1].Name = "en"; }},
        {"Particle effect \"Sparks\": text of 70000 bytes",
         [](auto& l) { l.Particles[0].Configuration = std::string(70000, ' '); }},
        {"Animation \"swim\" has no data", [](auto& l) { l.Animations[0].Data.reset(); }},
        {"Too many data blobs", [](auto& l) { l.Data.resize(70000); }},
    };
    for (const Case& c : cases) {
        // A new sample for each case, so that the changes do not add up and each message has a
        // single cause.
        swg::LibraryRecord lib = testsupport::sampleLibrary();
        c.change(lib);
        try {
            swg::SwgWriter::write(lib);
            ADD_FAILURE() << "accepted: " << c.expected;
        } catch (const runtime::Error& e) {
            EXPECT_NE(e.message().find(c.expected), std::string::npos) << e.message();
        }
    }
}

TEST(SwgWriter, SameRecordsSameBytesWrittenAtomically) {
    const fs::path dir = fs::temp_directory_path() / ("swg-writer-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "lib.swg";
    swg::SwgWriter::writeFile(testsupport::sampleLibrary(), file.string());
    // The file must hold exactly what write() returns in memory. The sample is built anew for the
    // comparison, so equal records, and not just the same object, must give equal bytes.
    EXPECT_EQ(runtime::Files::readAll(file.string()), swg::SwgWriter::write(testsupport::sampleLibrary()));

    // A refused library leaves the old file as it was and no temporary behind.
    swg::LibraryRecord bad = testsupport::sampleLibrary();
    bad.TexturePages[1].Name = "ui";
    EXPECT_THROW(swg::SwgWriter::writeFile(bad, file.string()), runtime::Error);
    EXPECT_EQ(runtime::Files::readAll(file.string()), swg::SwgWriter::write(testsupport::sampleLibrary()));
    // Exactly one entry, lib.swg, may remain; a temporary file left by the refused write would
    // make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // A folder that does not exist is an IOError naming the file.
    try {
        // The library is empty and therefore valid, so the missing folder is the only thing that
        // can fail. FAIL() on the next line is reached only if nothing was thrown.
        swg::SwgWriter::writeFile({}, (dir / "none" / "x.swg").string());
        FAIL();
    } catch (const runtime::IOError& e) {
        EXPECT_NE(e.message().find("x.swg"), std::string::npos);
    }
    fs::remove_all(dir);
}

// The library inspector, run as a program on a library made by the writer:
// it lists every section (with each locale's parent) and extracts every
// page variant as a PNG; a damaged file is named and refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Process.h"
#include "runtime/image/ImageDecoder.h"
#include "tests/support/SwgSamples.h"
#include "tools/swg/SwgWriter.h"

namespace fs = std::filesystem;

namespace {

// Writes a fresh sample library into its own folder for each test, so the test that damages the
// file cannot affect the others.
class SwgInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("swginfo-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        // The seed in the folder name can be the same in another run, so whatever is left there is
        // removed before the library is written.
        fs::remove_all(dir);
        fs::create_directories(dir);
        library = (dir / "Sample.swg").string();
        swg::SwgWriter::writeFile(testsupport::sampleLibrary(), library);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    std::string library;
};

TEST_F(SwgInfoTest, ListsEverySection) {
    const assets::ProcessResult r = assets::runProcess({SWGINFO_BINARY, library});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each entry is a fragment that must occur somewhere in the output; their order is not
    // checked. "  en\n" has the line break right behind the name, so it is found only if "en" is
    // listed without a parent. The line for "de" cannot stand in for it, as it has just one blank
    // before its final "en".
    for (const char* line :
         {"texture pages: 2", "ui.button  2x2 pixels", "fonts: 1", "2 glyphs", "animations: 1",
          "swim: 2 frames at 30 fps", "mouth(socket)", "sounds: 2", "tick: ", "particle effects: 1", "Sparks",
          "data blobs: 1", "levels: 3 bytes", "locales: 2", "  en\n", "  de, inherits from en\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << "no \"" << line << "\" in\n" << r.out;
    }
}

TEST_F(SwgInfoTest, ExtractsEveryPageVariantAsPng) {
    // The test does not create this folder, so the inspector has to do it.
    const fs::path out = dir / "pages";
    const assets::ProcessResult r = assets::runProcess({SWGINFO_BINARY, "--extract", out.string(), library});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order; sorting makes failures come out in the same
    // order each time.
    std::sort(names.begin(), names.end());
    // "ui" has variants at densities 1 and 2, "fx" one.
    ASSERT_EQ(names.size(), 3u) << r.out;
    for (const std::string& name : names) {
        std::ifstream in(out / name, std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function and not a vector.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Decoding shows that each file is a real picture and not merely a file of the right name.
        EXPECT_GT(runtime::ImageDecoder::decode(bytes)->width(), 0) << name;
    }
}

TEST_F(SwgInfoTest, ADamagedFileIsNamedAndRefused) {
    // Cuts the good library down to four bytes, so the file exists and can be opened but ends
    // inside its header.
    std::ofstream(library, std::ios::binary | std::ios::trunc) << "SWG\x01";
    const assets::ProcessResult r = assets::runProcess({SWGINFO_BINARY, library});
    EXPECT_NE(r.exitCode, 0);
    // The error has to name the file, so that it is clear which library is meant when several are
    // processed.
    EXPECT_NE(r.err.find("Sample.swg"), std::string::npos) << r.err;
}

}  // namespace

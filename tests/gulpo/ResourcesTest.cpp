// The game's library at start-up: read from the install directory, bound to
// the game stage, effects taken, start-up continued; a missing or damaged
// file gives one error naming the file and what is wrong, and no start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gulpo/assets/Resources.h"
#include "qob/Localize.h"
#include "runtime/NativeApp.h"
#include "tests/kivo/StageFixture.h"
#include "tests/support/SwgSamples.h"
#include "tools/swg/SwgWriter.h"

using gulpo::Resources;
namespace fs = std::filesystem;

namespace {

class ResourcesTest : public kivotest::StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        dir = fs::temp_directory_path() / ("gulpo-resources-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        runtime::NativeApp::get().setInstallDirectory(dir.string());
        library = (dir / "GulpoAssets.swg").string();
    }
    void TearDown() override {
        Resources::reset();
        kivo::KivoLibrary::LoadedLibaries.clear();
        qob::Localize::reset();
        fs::remove_all(dir);
        StageFixture::TearDown();
    }
    void writeBytes(const std::vector<uint8_t>& bytes) {
        std::ofstream(library, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // init's result, with how often onDone ran.
    bool init() {
        return Resources::init(*stage, [this] { ++done; });
    }

    fs::path dir;
    std::string library;
    int done = 0;
};

}  // namespace

TEST_F(ResourcesTest, ReadsBindsTakesTheEffectsAndContinues) {
    swg::SwgWriter::writeFile(testsupport::gameLibrary(), library);
    ASSERT_TRUE(init());
    EXPECT_EQ(done, 1);  // the library's own pages bind at once
    ASSERT_TRUE(Resources::Base);
    EXPECT_EQ(kivo::KivoLibrary::find("gulpoassets"), Resources::Base);
    EXPECT_EQ(Resources::LetterChunkEffect, Resources::Base->getParticles("LetterChunks"));
    EXPECT_EQ(Resources::BubbleEffect, Resources::Base->getParticles("Bubbles"));
    EXPECT_EQ(Resources::ChainPieces, Resources::Base->getParticles("ChainPieces"));
    // The comparisons above would also hold if both sides were null; this line shows that the
    // three effects exist.
    EXPECT_TRUE(Resources::LetterChunkEffect && Resources::BubbleEffect && Resources::ChainPieces);
    EXPECT_TRUE(Resources::Base->TexturePages.at("fx")->Bindings[stage->StageID]);
    EXPECT_FALSE(Resources::LoadError);
}

TEST_F(ResourcesTest, MissingOrDamagedFileIsOneClearError) {
    const std::vector<uint8_t> good = swg::SwgWriter::write(testsupport::gameLibrary());
    struct Case {
        const char* what;
        std::optional<std::vector<uint8_t>> bytes;  // none: no file
        const char* reason;
    };
    std::vector<uint8_t> notSwg = good;
    // Only the second byte changes, so a match on the first alone must not be enough.
    notSwg[1] = 'Q';
    std::vector<uint8_t> newer = good;
    newer[4] = 9;
    const std::vector<Case> cases = {
        {"missing", std::nullopt, "GulpoAssets.swg"},
        {"not a library", notSwg, "Bytes not a SWG file"},
        {"newer version", newer, "SWG is a version we can't read"},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 40), "ends inside the texture pages section"},
    };
    for (const Case& c : cases) {
        // Removes the previous case's file, so that "missing" really has none. Removing an absent
        // file is no error.
        fs::remove(library);
        if (c.bytes) writeBytes(*c.bytes);
        EXPECT_FALSE(init()) << c.what;
        // The count is not set back between cases, so 0 covers the earlier ones too.
        EXPECT_EQ(done, 0) << c.what;
        ASSERT_TRUE(Resources::LoadError) << c.what;
        EXPECT_NE(Resources::LoadError->find(library), std::string::npos) << *Resources::LoadError;
        EXPECT_NE(Resources::LoadError->find(c.reason), std::string::npos) << *Resources::LoadError;
        // Nothing half read stays behind, so a later good file reads afresh.
        EXPECT_FALSE(kivo::KivoLibrary::find("gulpoassets")) << c.what;
        // Without this, an error left by one case could satisfy the LoadError check of the next.
        Resources::reset();
    }
}

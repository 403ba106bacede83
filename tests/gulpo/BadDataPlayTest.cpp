// The whole game, played through the play harness, over bad data: a damaged
// save, a save written by another build, an asset library that lacks some
// resources. Each is logged clearly, the game plays on, and nothing saved is
// lost.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "gulpo/progress/SaveData.h"
#include "gulpo/assets/Resources.h"
#include "qob/Json.h"
#include "qob/Value.h"
#include "runtime/store/LocalStore.h"
#include "tests/support/PlayHarness.h"

using gulpo::SaveData;
using gulpotest::PlayHarness;

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BadDataPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gulpo-baddata-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "store");
    }
    void TearDown() override {
        play.reset();
        fs::remove_all(dir);
    }
    PlayHarness& start(const fs::path& installDir = {}) {
        gulpotest::PlayOptions options;
        options.storeDir = dir / "store";
        options.installDir = installDir;
        options.width = 16;  // a small window: the software rasteriser has little to do
        options.height = 12;
        play = std::make_unique<PlayHarness>(options);
        EXPECT_TRUE(play->failure.empty()) << play->failure << "\n" << play->log;
        return *play;
    }
    fs::path storeFile() const { return dir / "store" / runtime::LocalStore::fileNameFor(SaveData::StoreName); }
    // The "levels" entry as it stands on disk.
    qob::Value storedLevels() {
        runtime::LocalStore::closeAll();
        auto store = runtime::LocalStore::open(SaveData::StoreName, (dir / "store").string());
        auto text = store->get(SaveData::LevelsEntry);
        runtime::LocalStore::closeAll();
        return text ? qob::Json::parse(*text) : qob::Value();
    }

    fs::path dir;
    std::unique_ptr<PlayHarness> play;
};

TEST_F(BadDataPlayTest, ADamagedSaveStartsFreshKeepsTheDamagedFileAndTakesTheNextResult) {
    const std::string garbage = "\x01\x02not a store{{[";
    std::ofstream(storeFile(), std::ios::binary) << garbage;
    auto& h = start();
    const std::string note = "Saved progress could not be read and starts afresh; the damaged file was kept as ";
    const auto at = h.log.find(note);
    ASSERT_NE(at, std::string::npos) << h.log;
    const fs::path kept = h.log.substr(at + note.size(), h.log.find('\n', at) - at - note.size());
    EXPECT_EQ(slurp(kept), garbage);

    EXPECT_FALSE(h.lockedShown(0));
    EXPECT_TRUE(h.highlighted(0));
    for (int level = 1; level < SaveData::NumLevels; ++level) EXPECT_TRUE(h.lockedShown(level)) << level + 1;
    ASSERT_TRUE(h.finishLevel(0)) << h.failure;
    play.reset();
    auto statuses = PlayHarness::readSave(dir / "store");
    EXPECT_EQ(statuses[0], SaveData::THREE_STAR);
    EXPECT_EQ(statuses[1], SaveData::UNLOCKED);
    EXPECT_EQ(slurp(kept), garbage);  // still there
}

// A longer list with values this build does not know: the mended statuses
// are shown and played on, and the entries beyond its levels stay.
TEST_F(BadDataPlayTest, ASaveFromAnotherBuildIsMendedAndKeepsWhatItDoesNotUse) {
    {
        runtime::LocalStore::closeAll();
        auto store = runtime::LocalStore::open(SaveData::StoreName, (dir / "store").string());
        store->set(SaveData::LevelsEntry, R"([4, 3, "two", 7, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 9])");
        store->flush();
        runtime::LocalStore::closeAll();
    }
    auto& h = start();
    EXPECT_NE(h.log.find("Saved progress was damaged (level 2 held \"two\", level 3 held 7) and has been mended"),
              std::string::npos)
        << h.log;
    EXPECT_EQ(h.starsShown(0), 3);
    EXPECT_EQ(h.starsShown(1), 2);
    EXPECT_FALSE(h.lockedShown(2));  // opened by the completed level before it
    EXPECT_TRUE(h.highlighted(2));
    EXPECT_EQ(h.starsShown(3), 3);
    EXPECT_TRUE(h.lockedShown(5));

    ASSERT_TRUE(h.finishLevel(2)) << h.failure;
    play.reset();
    const auto stored = storedLevels();
    ASSERT_TRUE(stored.isArray());
    const auto& list = *stored.asArray();
    ASSERT_EQ(list.size(), 20u);
    const std::vector<double> expected = {4, 3, 4, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 9};
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].toNumber(), expected[i]) << "entry " << i;
}

// A copy of the asset library with some resources renamed away: an item's
// name keeps its length, so the file stays well formed.
fs::path libraryWithout(const fs::path& folder, const std::vector<std::string>& names) {
    std::string bytes = slurp(fs::path(PlayHarness::libraryFolder()) / gulpo::Resources::LIBRARY_FILE);
    for (const auto& name : names) {
        std::string entry = {char(name.size() >> 8), char(name.size() & 0xFF)};
        entry += name;
        const auto at = bytes.find(entry);
        EXPECT_NE(at, std::string::npos) << name;
        EXPECT_EQ(bytes.find(entry, at + 1), std::string::npos) << name << " occurs twice";
        if (at != std::string::npos) bytes[at + entry.size() - 1] ^= 0x20;  // its last letter's case
    }
    fs::create_directories(folder);
    std::ofstream(folder / gulpo::Resources::LIBRARY_FILE, std::ios::binary) << bytes;
    return folder;
}

TEST_F(BadDataPlayTest, ALibraryWithoutSomeResourcesIsLoggedAndStillPlays) {
    PlayHarness::writeSave(dir / "store", {4, 4, 1});
    // blink is a picture of the shark's own animation: the shark is its stand-in.
    auto& h = start(libraryWithout(dir / "install", {"sounds.Yuck", "rock", "Wave", "Bubbles", "blink"}));
    EXPECT_EQ(h.starsShown(0), 3);
    EXPECT_EQ(h.starsShown(1), 3);

    // A wrong item without its protest, then the level to its end.
    ASSERT_TRUE(h.startLevel(2)) << h.failure;
    ASSERT_TRUE(h.feedWrong()) << h.failure;
    ASSERT_TRUE(h.playToTheEnd() && h.waitForReward()) << h.failure;
    EXPECT_EQ(h.starsShown(2), 2);
    for (const char* line :
         {"Missing sound: sounds.Yuck", "Missing texture: base.rock (Unknown texture ID; the game goes on without it)",
          "Missing animation: Wave", "Missing particle effect: Bubbles",
          "Missing animation: Shark (texture shark.blink: Unknown texture ID; the game goes on without it)"})
        EXPECT_NE(h.log.find(line), std::string::npos) << line;
    play.reset();
    auto statuses = PlayHarness::readSave(dir / "store");
    EXPECT_EQ(std::vector<int32_t>(statuses.begin(), statuses.begin() + 4), (std::vector<int32_t>{4, 4, 3, 1}));
}

}  // namespace

#include "gulpo/progress/SaveData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "qob/Log.h"
#include "runtime/store/LocalStoreHooks.h"
#include "qob/Error.h"
#include "runtime/files/Files.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using gulpo::SaveData;
using nlohmann::json;
using runtime::LocalStore;
using runtime::LocalStoreHooks;
using Statuses = std::array<int32_t, SaveData::NumLevels>;

namespace {

// Eighteen statuses: the given ones, then LOCKED.
Statuses statuses(std::initializer_list<int32_t> head) {
    // The braces zero the array, and 0 is LOCKED, so statuses({3, 1}) is 3, 1 and sixteen zeros.
    // The copy does not check lengths: pass at most NumLevels values.
    Statuses out{};
    std::copy(head.begin(), head.end(), out.begin());
    return out;
}

// A real store folder per test; every flush is counted, every log line kept.
class SaveDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("gulpo-save-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        SaveData::StoreFolder = dir_.string();
        LocalStore::closeAll();
        LocalStoreHooks::beforeRename = [this](const std::string&) { ++writes_; };
        qob::Log::LogHook = [this](int level, const std::string& message) { log_.push_back({level, message}); };
    }
    void TearDown() override {
        qob::Log::LogHook = nullptr;
        LocalStoreHooks::beforeRename = nullptr;
        LocalStore::closeAll();
        SaveData::StoreFolder.clear();
        fs::remove_all(dir_);
    }
    fs::path file() const { return dir_ / "gvlgj19549j.json"; }
    void writeFile(const std::string& bytes) {
        fs::create_directories(dir_);
        std::ofstream(file(), std::ios::binary) << bytes;
    }
    json onDisk() const { return fs::exists(file()) ? json::parse(runtime::Files::readText(file().string())) : json(); }
    // A fresh start of the game: the store is read from disk again.
    void restart() {
        LocalStore::closeAll();
        SaveData::init();
    }
    bool logged(int level, const std::string& part) const {
        for (const auto& [l, message] : log_) {
            if (l == level && message.find(part) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<fs::path> filesBeside(const std::string& infix) const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().filename().string().find(infix) != std::string::npos) found.push_back(entry.path());
        }
        return found;
    }

    fs::path dir_;
    // Runs on through a whole test; loops over cases set it and the log back themselves.
    int writes_ = 0;
    std::vector<std::pair<int, std::string>> log_;
};

}  // namespace

TEST_F(SaveDataTest, ACleanStoreOpensTheFirstLevelAndIsWrittenOnlyByAResult) {
    SaveData::init();
    EXPECT_EQ(SaveData::Levels, statuses({1}));
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(writes_, 0);
    EXPECT_TRUE(log_.empty());

    // Statuses count up from 0 locked and 1 unlocked to 2, 3 and 4 for one to three stars. Two
    // stars therefore store 3, and the same single write carries the 1 that opens level 1.
    SaveData::setLevelStatus(0, SaveData::TWO_STAR);
    EXPECT_EQ(writes_, 1);
    EXPECT_EQ(onDisk(), json({{"levels", {3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}));
    restart();
    EXPECT_EQ(SaveData::Levels, statuses({3, 1}));
}

TEST_F(SaveDataTest, OnlyAnImprovementChangesAndWrites) {
    struct Step {
        int level, status;
        Statuses after;
        int writes;  // total so far
    };
    SaveData::init();
    // Assigning the list directly writes nothing, so the totals in the table start from 0.
    SaveData::Levels = statuses({4, 4, 4, 2, 1});
    // The steps build on each other, so their order matters. In the last one a level that is still
    // locked accepts a result: level 17 goes from 0 to 2.
    const Step steps[] = {
        {4, SaveData::TWO_STAR, statuses({4, 4, 4, 2, 3, 1}), 1},    // next level opens
        {4, SaveData::ONE_STAR, statuses({4, 4, 4, 2, 3, 1}), 1},    // worse: nothing
        {4, SaveData::TWO_STAR, statuses({4, 4, 4, 2, 3, 1}), 1},    // equal: nothing
        {3, SaveData::THREE_STAR, statuses({4, 4, 4, 4, 3, 1}), 2},  // the next keeps its higher status
        {5, SaveData::ONE_STAR, statuses({4, 4, 4, 4, 3, 2, 1}), 3},
        {17, SaveData::ONE_STAR, statuses({4, 4, 4, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}), 4},  // no level 18
    };
    for (const Step& step : steps) {
        SCOPED_TRACE("level " + std::to_string(step.level) + " status " + std::to_string(step.status));
        SaveData::setLevelStatus(step.level, step.status);
        EXPECT_EQ(SaveData::Levels, step.after);
        EXPECT_EQ(writes_, step.writes);
    }
    restart();
    // Index 5 is the last step; it has to move when steps are added.
    EXPECT_EQ(SaveData::Levels, steps[5].after);
}

TEST_F(SaveDataTest, WipeAndUnlockAllMoveStatusesDownAndWrite) {
    SaveData::init();
    SaveData::Levels = statuses({4, 4, 3, 2, 1});
    // setLevelStatus only ever raises a level, so lowering needs these separate calls. Each
    // changes the whole list with one write.
    SaveData::unlockAll();
    Statuses allOneStar;
    allOneStar.fill(SaveData::ONE_STAR);
    EXPECT_EQ(SaveData::Levels, allOneStar);  // level 0 drops from three stars to one
    EXPECT_EQ(writes_, 1);
    restart();
    EXPECT_EQ(SaveData::Levels, allOneStar);

    SaveData::wipe();
    EXPECT_EQ(SaveData::Levels, statuses({1}));
    EXPECT_EQ(writes_, 2);
    restart();
    EXPECT_EQ(SaveData::Levels, statuses({1}));
}

TEST_F(SaveDataTest, SaveWritesTheStatusesAsTheyStandAndKeepsOtherEntries) {
    // Two of the eighteen statuses and an entry SaveData has no use for: the save must fill up the
    // list and leave "volume" alone.
    writeFile(R"({"levels": [2, 1], "volume": 0.5})");
    SaveData::init();
    SaveData::Levels[1] = SaveData::THREE_STAR;  // a change to the list is what the next save writes
    ASSERT_TRUE(SaveData::save());
    const json saved = onDisk();
    EXPECT_EQ(saved["levels"], json(statuses({2, 4})));
    EXPECT_EQ(saved["volume"], 0.5);
}

TEST_F(SaveDataTest, AnUnreadableFileStartsAfreshAndIsKept) {
    const std::string files[] = {
        "{\"levels\": [4, 4, 4",
        // Readable, but writing it back would recurse through every level.
        "{\"levels\": [4, 4], \"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
    };
    for (const std::string& bytes : files) {
        SCOPED_TRACE(bytes.substr(0, 30));
        fs::remove_all(dir_);
        LocalStore::closeAll();
        writeFile(bytes);
        SaveData::init();
        EXPECT_EQ(SaveData::Levels, statuses({1}));
        const auto kept = filesBeside(".corrupt-");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(runtime::Files::readText(kept[0].string()), bytes);
        EXPECT_TRUE(logged(
            qob::Log::WARNING,
            "Saved progress could not be read and starts afresh; the damaged file was kept as " + kept[0].string()));
        SaveData::setLevelStatus(0, SaveData::ONE_STAR);  // and play saves again
        restart();
        EXPECT_EQ(SaveData::Levels, statuses({2, 1}));
    }
}

TEST_F(SaveDataTest, DamagedEntriesAreMendedWrittenAndTheOriginalKept) {
    struct Case {
        const char* file;
        Statuses read;
        const char* warning;
    };
    const Case cases[] = {
        {R"({"levels": "4,4,4"})", statuses({1}), "(\"levels\" held \"4,4,4\" instead of a list)"},
        {R"({"levels": {"0": 4}})", statuses({1}), "(\"levels\" held an object instead of a list)"},
        {R"({"levels": null})", statuses({1}), "(\"levels\" held null instead of a list)"},
        // Values that are no status: clamped into range, fractions truncated, the rest locked.
        {R"({"levels": [4, 9, -3, 2.5, "x", null, true, [1], 3.0, 18446744073709551615]})",
         statuses({4, 4, 1, 2, 1, 0, 0, 0, 3, 4, 1}),
         "(level 1 held 9, level 2 held -3, level 3 held 2.5, level 4 held \"x\", level 5 held null, level 6 held "
         "true, "
         // Numbers are described in the framework's number text form.
         "level 7 held a list, level 9 held 18446744073709552000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(dir_);
        LocalStore::closeAll();
        log_.clear();
        writes_ = 0;
        writeFile(c.file);
        SaveData::init();
        EXPECT_EQ(SaveData::Levels, c.read);
        const auto kept = filesBeside(".damaged-");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(runtime::Files::readText(kept[0].string()), c.file);
        EXPECT_TRUE(logged(qob::Log::WARNING, std::string("Saved progress was damaged ") + c.warning +
                                                  " and has been mended; the original file was kept as " +
                                                  kept[0].string()))
            << (log_.empty() ? "" : log_.back().second);
        // Mended at once, so the next start reads a sound save and keeps no further copies.
        EXPECT_EQ(writes_, 1);
        EXPECT_EQ(onDisk()["levels"], json(c.read));
        restart();
        EXPECT_EQ(SaveData::Levels, c.read);
        EXPECT_EQ(filesBeside(".damaged-").size(), 1u);
    }
}

// A damaged save whose copy cannot be kept (a file-size limit stands in for
// a full disk) is never rewritten: the game plays mended, every save first
// tries the copy again, and the file is written only once a copy holds it.
TEST_F(SaveDataTest, ADamagedSaveIsNotMendedOnDiskUntilACopyIsKept) {
    const std::string damaged = R"({"levels": [4, "four", 2, 0, 0, 0, 0, 0]})";
    writeFile(damaged);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t before = limit.rlim_cur;
    signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &limit);
    SaveData::init();
    EXPECT_EQ(SaveData::Levels, statuses({4, 1, 2, 1}));
    EXPECT_TRUE(logged(qob::Log::WARNING,
                       "Saved progress was damaged (level 1 held \"four\"); it plays mended, "
                       "but no copy of the file could be kept, so the file is left as it is"));
    SaveData::setLevelStatus(3, SaveData::ONE_STAR);
    EXPECT_FALSE(SaveData::save());
    limit.rlim_cur = before;
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_EQ(writes_, 0);
    EXPECT_EQ(runtime::Files::readText(file().string()), damaged);
    EXPECT_TRUE(filesBeside(".damaged-").empty());
    // Room again: the next save keeps the copy first, then writes.
    EXPECT_TRUE(SaveData::save());
    const auto kept = filesBeside(".damaged-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(runtime::Files::readText(kept[0].string()), damaged);
    EXPECT_EQ(onDisk()["levels"], json(statuses({4, 1, 2, 2, 1})));
}

TEST_F(SaveDataTest, SavesOfOtherLengthsAreReadAsFarAsTheyGo) {
    // Shorter: the missing levels start locked, and the level after the last
    // completed one opens, so the player is never stuck.
    writeFile(R"({"levels": [4, 3, 2]})");
    SaveData::init();
    EXPECT_EQ(SaveData::Levels, statuses({4, 3, 2, 1}));
    EXPECT_TRUE(logged(qob::Log::INFO, "Saved progress holds 3 of 18 levels; the others start locked"));
    EXPECT_EQ(writes_, 0);
    SaveData::setLevelStatus(3, SaveData::ONE_STAR);
    EXPECT_EQ(onDisk()["levels"], json(statuses({4, 3, 2, 2, 1})));

    // Longer: the game reads its 18 and a save keeps the rest.
    json longer = json(statuses({2, 1}));
    longer.push_back(4);
    longer.push_back(7);
    writeFile(json({{"levels", longer}}).dump());
    restart();
    EXPECT_EQ(SaveData::Levels, statuses({2, 1}));
    SaveData::setLevelStatus(1, SaveData::THREE_STAR);
    longer[1] = 4;
    longer[2] = 1;
    EXPECT_EQ(onDisk()["levels"], longer);
}

TEST_F(SaveDataTest, ALevelAfterACompletedOneIsNeverLeftLocked) {
    writeFile(json({{"levels", statuses({0, 4, 0, 0, 2, 0})}}).dump());
    SaveData::init();
    EXPECT_EQ(SaveData::Levels, statuses({1, 4, 1, 0, 2, 1}));
    EXPECT_TRUE(logged(qob::Log::INFO, "Saved progress: level 2 unlocked, the level before it is completed"));
    EXPECT_EQ(writes_, 0);  // written with the next result, like the first level's unlocking
}

TEST_F(SaveDataTest, MisuseIsRefusedAndWritesNothing) {
    SaveData::init();
    // Levels run from 0 to 17 and statuses from 0 to 4; each call is one step outside. A bad level
    // and a bad status raise different errors, and both leave the list untouched.
    EXPECT_THROW(SaveData::setLevelStatus(18, SaveData::ONE_STAR), qob::RangeError);
    EXPECT_THROW(SaveData::setLevelStatus(-1, SaveData::ONE_STAR), qob::RangeError);
    EXPECT_THROW(SaveData::setLevelStatus(0, 5), qob::ArgumentError);
    EXPECT_THROW(SaveData::setLevelStatus(0, -1), qob::ArgumentError);
    EXPECT_EQ(SaveData::Levels, statuses({1}));
    EXPECT_EQ(writes_, 0);
}

TEST_F(SaveDataTest, AStoreThatCannotBeWrittenKeepsTheProgressInMemory) {
    // The store's folder is taken by a plain file, so no flush can succeed.
    fs::create_directories(dir_);
    std::ofstream(dir_ / "taken") << "x";
    // Replaces the folder from SetUp before init first opens the store.
    SaveData::StoreFolder = (dir_ / "taken").string();
    testsupport::DebugCapture debug;
    SaveData::init();
    SaveData::setLevelStatus(0, SaveData::THREE_STAR);
    EXPECT_EQ(SaveData::Levels, statuses({4, 1}));
    // setLevelStatus returns normally although its write fails; only save reports the failure to
    // its caller. The count stays 0 because no flush gets as far as the rename.
    EXPECT_FALSE(SaveData::save());
    EXPECT_EQ(writes_, 0);
    EXPECT_TRUE(debug.contains("Cannot write local store \"gvlgj19549j\"")) << debug.all();
}

TEST_F(SaveDataTest, ADiskFullKeepsTheLastSaveAndIsLoggedOnce) {
    SaveData::init();
    SaveData::setLevelStatus(0, SaveData::ONE_STAR);
    // This one-star save is the one that has to survive the failed write below.
    ASSERT_EQ(onDisk()[SaveData::LevelsEntry][0], SaveData::ONE_STAR);
    // A file-size limit stands in for a full disk: writes fail with EFBIG.
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t before = limit.rlim_cur;
    // Going over the limit also raises SIGXFSZ, which ends the process by default. Ignored, it
    // leaves just the failed write.
    signal(SIGXFSZ, SIG_IGN);
    // Eighteen digits with their commas already need 35 bytes, so no save fits into 16. Only the
    // soft limit is lowered, which lets the process raise it again afterwards.
    limit.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &limit);
    testsupport::DebugCapture debug;
    SaveData::setLevelStatus(0, SaveData::THREE_STAR);
    // Put back before the checks, because a failing ASSERT leaves the test at once and the limit
    // holds for the whole process.
    limit.rlim_cur = before;
    setrlimit(RLIMIT_FSIZE, &limit);
    ASSERT_EQ(debug.lines().size(), 1u) << debug.all();
    EXPECT_NE(debug.lines()[0].find("Cannot write local store \"gvlgj19549j\""), std::string::npos) << debug.all();
    EXPECT_NE(debug.lines()[0].find("File too large"), std::string::npos) << debug.all();
    EXPECT_EQ(SaveData::Levels, statuses({4, 1}));  // play goes on with the new result
    restart();
    // The three stars existed only in memory; the file still holds the earlier save, whole and
    // readable.
    EXPECT_EQ(SaveData::Levels, statuses({2, 1}));
}

TEST_F(SaveDataTest, WithoutAFolderTheStoreLivesInTheUsersDataFolder) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the text getenv returned. Afterwards the pointer only
    // tells whether the variable was set.
    const std::string saved = old ? old : "";
    // Points the user's data folder into the test's own, so a real save is never touched.
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    SaveData::StoreFolder.clear();
    SaveData::init();
    SaveData::setLevelStatus(0, SaveData::ONE_STAR);
    EXPECT_EQ(SaveData::store()->path(), (dir_ / "gulpo" / "gvlgj19549j.json").string());
    EXPECT_TRUE(fs::exists(dir_ / "gulpo" / "gvlgj19549j.json"));
    // The environment belongs to the whole process, so it is restored for later tests; a variable
    // that was unset is removed, not left empty. The checks above are EXPECTs, so a failing one
    // still gets here.
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

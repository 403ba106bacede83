// The game's developer console: none by default, set up with debug=1 in the
// local parameters, and its commands change the real saved progress.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "gulpo/GulpoGame.h"
#include "gulpo/progress/SaveData.h"
#include "gulpo/screens/TitleScreen.h"
#include "gulpo/screens/LevelButton.h"
#include "kivo/display/KivoObjectContainer.h"
#include "qob/Console.h"
#include "runtime/NativeApp.h"
#include "runtime/WorkerPool.h"
#include "tests/runtime/gpu/HeadlessGpu.h"
#include "tests/support/PlayHarness.h"
#include "tests/support/TestSupport.h"

using gulpo::GulpoGame;
using gulpo::SaveData;

namespace {

namespace fs = std::filesystem;

// Boots a GulpoGame headless through the shared NativeApp, with a parameters file written
// beforehand, then types commands at the console and reads the save back. Start-up takes several
// frames, so start keeps running frames and draining the worker pool until CenterStage is set. The
// app, the store folder, the level table and the console pointer all outlive a single game, so
// SetUp points them at a temporary folder and a fake clock and TearDown undoes that.
class GulpoConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        gputest::startHeadlessSized(1024, 768);
        dir = fs::temp_directory_path() / ("gulpo-console-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "store");
        app.setInstallDirectory(dir.string());
        app.setTimeSource([this] { return nowMs; });
        SaveData::StoreFolder = (dir / "store").string();
    }
    void TearDown() override {
        // The time source captures this fixture, while the app lives on after it, so it has to be
        // dropped before the fixture is destroyed.
        app.setTimeSource(nullptr);
        app.cancelExit();
        SaveData::StoreFolder.clear();
        fs::remove_all(dir);
    }
    // Starts the game and runs frames until its start-up has finished.
    void start(GulpoGame& game, const std::string& params) {
        // With empty params no file is written afterwards, so that case tests a missing file and
        // not an empty one.
        fs::remove(dir / "localParams.cfg");
        if (!params.empty()) std::ofstream(dir / "localParams.cfg") << params;
        app.resetLaunchNotification();
        for (int i = 0; i < 30 && !GulpoGame::CenterStage; ++i) {
            nowMs += 16;
            app.runFrame();
            // Finishes background work before the next frame, so start-up depends on the number of
            // frames and not on thread timing.
            runtime::WorkerPool::drain();
        }
        // A failed ASSERT here leaves only this helper; the calling test carries on.
        ASSERT_TRUE(GulpoGame::CenterStage) << "the start-up did not finish";
        (void)game;
    }

    runtime::NativeApp& app = runtime::NativeApp::get();
    fs::path dir;
    int nowMs = 1000;
};

}  // namespace

TEST_F(GulpoConsoleTest, NoConsoleUnlessTheLocalParametersAskForIt) {
    // The first entry means no file at all, and "debug=yes" shows that a value other than 1 does
    // not switch the console on.
    for (const char* params : {"", "level=3", "debug=0", "debug=yes"}) {
        // Made anew in each pass. If CenterStage were still set from the previous game, start
        // would not run a single frame.
        GulpoGame game;
        start(game, params);
        EXPECT_EQ(qob::Console::TheConsole, nullptr) << params;
        EXPECT_EQ(qob::Log::LogView, nullptr) << params;
        // The hot corner is half an inch of the screen all the same.
        EXPECT_DOUBLE_EQ(qob::Console::HotCornerSize, 0.5 * 132) << params;
    }
}

TEST_F(GulpoConsoleTest, DebugParameterSetsUpTheConsoleWhoseCommandsChangeTheSave) {
    // Has to exist before the game starts, or the start-up line would be missed.
    testsupport::DebugCapture capture;
    GulpoGame game;
    start(game, "debug=1");
    ASSERT_NE(qob::Console::TheConsole, nullptr);
    qob::Console& console = *qob::Console::TheConsole;
    EXPECT_TRUE(capture.contains("Gulpo Game " + game.AppVersion + " starting up"));
    for (const char* name : {"wipe", "unlockall", "showfps", "help"})
        EXPECT_EQ(console.Commands.count(name), 1u) << name;

    // Typed in any case, run on the real store.
    SaveData::setLevelStatus(0, SaveData::THREE_STAR);
    // Level 0 had three stars and ends with one: the command overwrites every level, better
    // results included.
    console.handleInput("UnlockAll");
    EXPECT_TRUE(
        std::all_of(SaveData::Levels.begin(), SaveData::Levels.end(), [](int s) { return s == SaveData::ONE_STAR; }));
    // Changes only the table in memory, so the values seen after init must come from the store.
    SaveData::Levels.fill(SaveData::LOCKED);
    SaveData::init();  // read back from disk
    EXPECT_EQ(SaveData::Levels[0], SaveData::ONE_STAR);
    EXPECT_EQ(SaveData::Levels[17], SaveData::ONE_STAR);

    console.handleInput("wipe");
    SaveData::init();
    EXPECT_EQ(SaveData::Levels[0], SaveData::UNLOCKED);
    EXPECT_TRUE(
        std::all_of(SaveData::Levels.begin() + 1, SaveData::Levels.end(), [](int s) { return s == SaveData::LOCKED; }));
    EXPECT_FALSE(capture.contains("Unknown command"));
}

TEST(GulpoConsolePlay, SaveCommandsAnswerAndTheOpenTitleScreenShowsTheirResult) {
    // The real library, and local parameters asking for the console.
    const fs::path dir = fs::temp_directory_path() / ("gulpo-console-play-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "store");
    // The link lets the install folder hold its own localParams.cfg and still use the real
    // library.
    fs::create_symlink(gulpotest::PlayHarness::libraryFolder() / "GulpoAssets.swg", dir / "GulpoAssets.swg");
    std::ofstream(dir / "localParams.cfg") << "debug=1";
    testsupport::DebugCapture capture;
    {
        gulpotest::PlayOptions options;
        options.storeDir = dir / "store";
        options.installDir = dir;
        gulpotest::PlayHarness play(options);
        ASSERT_NE(qob::Console::TheConsole, nullptr);
        ASSERT_NE(play.titleScreen(), nullptr);
        // The store starts empty, so the last level is locked and unlockall makes a visible
        // difference.
        EXPECT_TRUE(play.lockedShown(17));
        struct Case {
            const char* command;
            const char* answer;
            bool lastLocked;
            int firstStars;
        } cases[] = {
            {"unlockall", "All levels unlocked", false, 1},
            {"wipe", "Savegame wiped: only the first level is open", true, 0},
        };
        // The order matters: wipe runs on the unlocked save, so locking level 17 again is a real
        // change.
        for (const Case& c : cases) {
            qob::Console::TheConsole->handleInput(c.command);
            // One frame is enough for the open title screen to show the new state.
            play.frame();
            EXPECT_TRUE(capture.contains(c.answer)) << c.command;
            EXPECT_EQ(play.lockedShown(17), c.lastLocked) << c.command;
            EXPECT_FALSE(play.lockedShown(0)) << c.command;
            EXPECT_EQ(play.starsShown(0), c.firstStars) << c.command;
            // Would catch a refresh that adds a second set of buttons on top of the old one.
            EXPECT_EQ(play.titleScreen()->Buttons.size(), size_t(SaveData::NumLevels)) << c.command;
        }
    }
    // Runs after the block above has destroyed the harness, which uses this folder as both its
    // store and its install folder.
    fs::remove_all(dir);
}

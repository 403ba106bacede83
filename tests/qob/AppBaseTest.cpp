/*
 * Drives an application object through launch, frames, resizing and exit on the one process-wide
 * NativeApp, and checks the static state it publishes, its log lines and its commands. The fixture
 * replaces the clock with a counter that moves only in frame(), so frame rates can be predicted.
 * start() alternates frames with draining the worker pool until appInitialized has been called.
 * Because the native app outlives each test, the launch notification is reset before another
 * application object starts, and settings changed on it are put back.
 */
#include "qob/AppBase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "qob/Error.h"
#include "qob/SoundManager.h"
#include "qob/Time.h"
#include "qob/graphic/GraphicUtil.h"
#include "runtime/NativeApp.h"
#include "runtime/WorkerPool.h"
#include "runtime/audio/GlobalSound.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"
#include "runtime/input/Input.h"
#include "runtime/system/Clipboard.h"
#include "tests/support/TestSupport.h"

using qob::AppBase;

namespace {

namespace fs = std::filesystem;

// Records what the application base class calls and when, and fails on demand. Records are made
// before the error is thrown, so a failing call still counts as a call.
class TestApp : public AppBase {
public:
    // The domain is what securityDomain() will report; nullopt stands for having none, which is a
    // different case from any string.
    explicit TestApp(std::optional<std::string> domain = std::string("app#test")) : domain_(std::move(domain)) {}

    std::vector<std::vector<std::string>> initCalls;
    bool throwInInit = false;
    // Per frame: 'A' or 'B' throws that error, anything else returns.
    std::string script;
    // Also the index of the next script step, so it counts frames since this object was made,
    // including those run by start().
    size_t frames = 0;
    std::vector<double> clockAtFrame;
    std::vector<int> widthsSeenOnResize;

    void appInitialized(const std::vector<std::string>& args) override {
        initCalls.push_back(args);
        if (throwInInit) throw qob::Error("init failed");
    }
    void frameLoop() override {
        clockAtFrame.push_back(qob::Time::Singleton->CurrTime);
        // Frames past the end of the script count as clean ones, so a test without a script never
        // throws here.
        char step = frames < script.size() ? script[frames] : '.';
        // Advanced before the throw; otherwise a failing step would be repeated on every later
        // frame.
        ++frames;
        if (step == 'A') throwA();
        if (step == 'B') throwB();
    }
    void onResized() override { widthsSeenOnResize.push_back(ScreenWidth); }

protected:
    std::optional<std::string> securityDomain() const override { return domain_; }

private:
    // Kept out of line so that every A error is raised from the same function, apart from the B
    // errors.
    [[gnu::noinline]] static void throwA() { throw qob::Error("A"); }
    [[gnu::noinline]] static void throwB() { throw qob::RangeError("B"); }
    std::optional<std::string> domain_;
};

class AppBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side from sharing, and deleting,
        // each other's directory.
        dir = fs::temp_directory_path() / ("appbase-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The parameters file is looked for here, so this must be set before an application is
        // started.
        app.setInstallDirectory(dir.string());
        app.setTimeSource([this] { return nowMs; });
        // An earlier test in the same process may already have used up the launch; without the
        // reset a new TestApp would not be started.
        app.resetLaunchNotification();
    }
    void TearDown() override {
        // The time source captures this fixture, which is about to be destroyed while the native
        // app lives on.
        app.setTimeSource(nullptr);
        // Withdraws the exit requested by a test such as ConfigFilesAndExit, so that it does not
        // carry over to the next one.
        app.cancelExit();
        fs::remove_all(dir);
    }
    void writeParams(const std::string& text) { std::ofstream(dir / "localParams.cfg") << text; }
    // Runs frames, letting the parameters file arrive, until the app has started.
    void start(TestApp& testApp) {
        for (int i = 0; i < 5 && testApp.initCalls.empty(); ++i) {
            frame();
            // Waits for the background work, so its result is ready for the next frame instead of
            // depending on thread timing.
            runtime::WorkerPool::drain();
        }
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with an
        // application that has not started.
        ASSERT_EQ(testApp.initCalls.size(), 1u);
    }
    void frame(int ms = 16) {
        // Time moves first, so the frame about to run already sees the new value.
        nowMs += ms;
        app.runFrame();
    }

    runtime::NativeApp& app = runtime::NativeApp::get();
    fs::path dir;
    int nowMs = 1000;
    testsupport::DebugCapture capture;
};

// An entry counts when the prefix is found at position 0. One captured entry may itself contain
// line breaks, which is why callers can pass a prefix spanning two lines.
int countLinesStartingWith(const testsupport::DebugCapture& c, const std::string& prefix) {
    int n = 0;
    for (const auto& line : c.lines()) n += line.rfind(prefix, 0) == 0;
    return n;
}

}  // namespace

TEST_F(AppBaseTest, StartsUpInOrderWithLocalParameters) {
    // Covers three rules at once: %20 is decoded, the final line break is not part of the last
    // value, and the keys print in sorted order although level is written first.
    writeParams("level=3&debug=1&name=Sam%20Lee\n");
    TestApp testApp;
    // Set by construction alone, before any frame has run.
    EXPECT_EQ(AppBase::TheApp, &testApp);
    start(testApp);
    EXPECT_EQ(AppBase::ServerHost, "localhost");
    EXPECT_EQ(AppBase::Args->toString(), "Dict(debug:1, level:3, name:Sam Lee)");
    // The value 3 stays text; parameters are not converted to numbers.
    EXPECT_TRUE(AppBase::Args->at("level").isText());
    EXPECT_EQ(testApp.AppVersion, runtime::NativeApp::version() + " r519");
    EXPECT_EQ(AppBase::CurrentDir, app.currentDirectory());
    EXPECT_EQ(AppBase::NativeApp, &app);
    EXPECT_EQ(testApp.initCalls[0], app.arguments());
    ASSERT_NE(qob::Time::Singleton, nullptr);
    EXPECT_EQ(qob::TweenClock::Default, qob::Time::Singleton);
    EXPECT_TRUE(runtime::GlobalSound::ambientMode());
    ASSERT_TRUE(qob::SoundManager::GlobalSound.has_value());
    EXPECT_EQ(qob::SoundManager::GlobalSound->volume, 1.0);
    EXPECT_EQ(AppBase::IdealFPS, 60);
    EXPECT_EQ(AppBase::FPS, 60);
    EXPECT_DOUBLE_EQ(AppBase::FrameDelta, 1.0 / 60);
    EXPECT_EQ(AppBase::ScreenWidth, app.stageWidth());
    EXPECT_EQ(AppBase::HalfScreenHeight, app.stageHeight() / 2);
    EXPECT_TRUE(capture.lines().empty()) << capture.all();

    // The frame loop runs after the clock has advanced.
    size_t before = testApp.frames;
    double clockBefore = qob::Time::Singleton->CurrTime;
    frame();
    EXPECT_EQ(testApp.frames, before + 1);
    // The time recorded inside frameLoop is compared, not the time after the frame, so a clock
    // advanced too late would be caught.
    EXPECT_GT(testApp.clockAtFrame.back(), clockBefore);

    // Invoked again while running: nothing changes.
    app.invoke({"again"}, "/elsewhere");
    frame();
    EXPECT_EQ(testApp.initCalls.size(), 1u);
    EXPECT_EQ(AppBase::CurrentDir, app.currentDirectory());
}

// The host name alone does not decide: with no domain the host is localhost too, yet the file is
// not read, while the localhost and app# domains do read it.
TEST_F(AppBaseTest, HostDetectionDecidesWhetherTheParametersFileIsRead) {
    writeParams("level=3");
    struct Case {
        std::optional<std::string> domain;
        const char* host;
        bool readsFile;
    } cases[] = {
        {std::nullopt, "localhost", false},
        {std::string("example.com"), "example.com", false},
        {std::string("localhost"), "localhost", true},
        {std::string("app#gulpo"), "localhost", true},
    };
    for (const auto& c : cases) {
        // Each round needs a launch of its own, since the previous TestApp has used the last one.
        app.resetLaunchNotification();
        TestApp testApp(c.domain);
        start(testApp);
        EXPECT_EQ(AppBase::ServerHost, c.host);
        EXPECT_EQ(AppBase::Args->contains("level"), c.readsFile) << c.host;
    }
}

TEST_F(AppBaseTest, MissingOrUnreadableParametersFileIsSkippedSilently) {
    TestApp missing;
    start(missing);
    // Args is an empty dictionary here, not a null pointer, so callers can query it without a
    // check.
    EXPECT_TRUE(AppBase::Args->empty());

    fs::create_directories(dir / "localParams.cfg");  // a directory cannot be read as a file
    app.resetLaunchNotification();
    TestApp unreadable;
    start(unreadable);
    EXPECT_TRUE(AppBase::Args->empty());

    // A pipe would block the reader for good; a huge file would take long.
    fs::remove_all(dir / "localParams.cfg");
    ASSERT_EQ(::mkfifo((dir / "localParams.cfg").c_str(), 0644), 0);
    app.resetLaunchNotification();
    TestApp pipe;
    start(pipe);
    EXPECT_TRUE(AppBase::Args->empty());
    fs::remove(dir / "localParams.cfg");
    writeParams("level=3");
    // The 2 MiB file still begins with level=3, so an empty Args shows that it was skipped for its
    // size and not for lack of content.
    fs::resize_file(dir / "localParams.cfg", 2 * 1024 * 1024);
    app.resetLaunchNotification();
    TestApp huge;
    start(huge);
    EXPECT_TRUE(AppBase::Args->empty());
    EXPECT_TRUE(capture.lines().empty()) << capture.all();
}

// start() succeeds despite the error because the call is recorded before the throw. The error is
// logged once and appInitialized is not tried again.
TEST_F(AppBaseTest, FailingAppInitializedStillStartsTheFrameLoop) {
    TestApp testApp;
    testApp.throwInInit = true;
    start(testApp);
    EXPECT_EQ(countLinesStartingWith(capture, "Error in appInitialized:\nError: init failed"), 1) << capture.all();
    frame();
    frame();
    // At least two, because start() may already have run some frames of the loop.
    EXPECT_GE(testApp.frames, 2u);
}

// A run of equal errors is logged once and then counted: 120 A frames give one entry and "+119".
// In "ABB." the B differs from A, so it gets its own entry and only the second B is counted. In
// "A.A." the clean frame ends the run, so A is logged twice and there is nothing to sum up.
TEST_F(AppBaseTest, FrameLoopErrorsAreCollapsed) {
    struct Case {
        std::string script;
        int aLogged, bLogged;
        std::string summary;
    } cases[] = {
        {std::string(120, 'A') + ".", 1, 0, "( +119 more just like it!)"},
        {"ABB.", 1, 1, "( +1 more just like it!)"},
        {"A.A.", 2, 0, ""},
    };
    for (const auto& c : cases) {
        capture.clear();
        app.resetLaunchNotification();
        TestApp testApp;
        start(testApp);
        // Pads the script for the frames start() has already run. With two such frames, "ABB."
        // becomes "..ABB." and the next frame throws A.
        testApp.script = std::string(testApp.frames, '.') + c.script;
        for (size_t i = 0; i < c.script.size(); ++i) frame();
        EXPECT_EQ(countLinesStartingWith(capture, "Error in frame loop.\nError: A"), c.aLogged) << c.script;
        EXPECT_EQ(countLinesStartingWith(capture, "Error in frame loop.\nRangeError: B"), c.bLogged) << c.script;
        int summaries = countLinesStartingWith(capture, "( +");
        EXPECT_EQ(summaries, c.summary.empty() ? 0 : 1) << capture.all();
        if (!c.summary.empty()) {
            EXPECT_TRUE(capture.contains(c.summary)) << capture.all();
        }
    }
}

TEST_F(AppBaseTest, FrameRateIsMeasuredEveryIdealFPSFrames) {
    TestApp testApp;
    start(testApp);
    // Slow frames until the first measurement lands: a window has just ended.
    for (int i = 0; i < 120 && AppBase::FPS == 60; ++i) frame(20);
    // The window just ended may mix 16 ms and 20 ms frames, so its exact rate is not checked; it
    // only has to differ from the initial 60 to show where a window ends.
    const int32_t measured = AppBase::FPS;
    ASSERT_NE(measured, 60);
    // The first 59 frames of the new window must leave the rate alone; the 60th, below, completes
    // it.
    for (int i = 0; i < 59; ++i) {
        frame(10);
        ASSERT_EQ(AppBase::FPS, measured) << i;
    }
    frame(10);
    // 60 frames in 600 ms are 100 per second, and the frame delta follows as 1 / 100.
    EXPECT_EQ(AppBase::FPS, 100);  // 60 frames of 10 ms
    EXPECT_DOUBLE_EQ(AppBase::FrameDelta, 0.01);
}

TEST_F(AppBaseTest, ResizeRefreshesTheScreenBeforeOtherListeners) {
    TestApp testApp;
    start(testApp);
    int seenByOthers = 0;
    // Registered after the application's own handling, and reads the static width instead of the
    // event, so it would see the old value if the refresh came later.
    auto other = runtime::makeListener([&](runtime::Event&) { seenByOthers = AppBase::ScreenWidth; });
    app.addEventListener(runtime::NativeApp::RESIZE, other);
    int w = app.stageWidth(), h = app.stageHeight();
    app.setStageSize(801, 601);
    EXPECT_EQ(seenByOthers, 801);
    EXPECT_EQ(testApp.widthsSeenOnResize, (std::vector<int>{801}));
    // Halves are whole numbers, rounded down: 801 / 2 is 400 and 601 / 2 is 300.
    EXPECT_EQ(AppBase::HalfScreenWidth, 400);
    EXPECT_EQ(AppBase::HalfScreenHeight, 300);
    // The listener refers to a local variable, so it must be gone before the test returns; the
    // stage size is restored for the tests that follow.
    app.removeEventListener(runtime::NativeApp::RESIZE, other);
    app.setStageSize(w, h);
}

// "-a" takes "-b" as its value, dash and all, which leaves "two" as a positional argument. "-last"
// has nothing after it, so its key exists with an undefined value.
TEST(AppBaseParsers, StaticParserAlwaysConsumesTheNextArgument) {
    qob::Dict options;
    std::vector<std::string> positional;
    AppBase::parseArgs({"one", "-a", "-b", "two", "-level", "3", "-last"}, options, positional);
    EXPECT_EQ(options.at("a").toString(), "-b");
    EXPECT_EQ(options.at("level").toString(), "3");
    EXPECT_TRUE(options.contains("last"));
    EXPECT_TRUE(options.at("last").isUndefined());
    EXPECT_EQ(positional, (std::vector<std::string>{"one", "two"}));
}

// Here "-a" is followed by another dash argument and becomes true, while "-b" takes "two". A bare
// word such as "one" becomes a key with the value true, as there is no separate positional list.
TEST_F(AppBaseTest, InstanceParserNeverTakesADashArgumentAsValue) {
    TestApp testApp;
    auto parsed = testApp.parseArgs({"one", "-a", "-b", "two", "-c"});
    EXPECT_EQ(parsed->toString(), "Dict(a:true, b:two, c:true, one:true)");
    EXPECT_TRUE(parsed->at("b").isText());
    EXPECT_TRUE(parsed->at("a").isBool());
}

// The directory is dropped before dots are looked for, so "dir.d/readme" has no extension. A
// compound extension starts at the first dot of the name, a plain one after the last. For
// ".hidden" the whole name after the dot is the extension and the remaining name is empty.
TEST(AppBaseFiles, NamesAndExtensions) {
    struct Case {
        const char* file;
        bool compound;
        const char* extension;
        const char* without;
    } cases[] = {
        {"a.tar.gz", false, "gz", "a.tar"},       {"a.tar.gz", true, "tar.gz", "a"},
        {"dir.d/readme", false, "", "readme"},    {"/x/y/.hidden", false, "hidden", ""},
        {"/x/y.z/file.png", true, "png", "file"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppBase::getFileExtension(c.file, c.compound), c.extension) << c.file;
        EXPECT_EQ(AppBase::getFileWithoutExtension(c.file, c.compound), c.without) << c.file;
    }
}

TEST_F(AppBaseTest, ConfigFilesAndExit) {
    TestApp testApp;
    start(testApp);
    // Relative names given to parseConfigFile are resolved against this directory; it is set after
    // start(), which assigns CurrentDir itself.
    AppBase::CurrentDir = dir.string();
    std::ofstream(dir / "game.cfg") << "Speed = 3\n";
    // The key is lowercased and the blanks around the equals sign are dropped.
    EXPECT_EQ(testApp.parseConfigFile("game.cfg")->toString(), "Dict(speed:3)");
    capture.clear();
    auto missing = testApp.parseConfigFile("nope.cfg");
    // A missing file yields an empty dictionary plus one log entry, so the caller gets no null and
    // no exception.
    EXPECT_TRUE(missing->empty());
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].rfind("Couldn't open config file nope.cfg\n", 0), 0u) << capture.all();

    // Only records the request and the code on the native app; the process keeps running, which
    // lets the test read them back.
    testApp.exit(3);
    EXPECT_TRUE(app.exitRequested());
    EXPECT_EQ(app.exitCode(), 3);
}

TEST(SoundManagerTest, GlobalVolumeIsInstalledAtOnce) {
    testsupport::DebugCapture capture;
    // GlobalSound is static and may be left over from an earlier test, so the state before init
    // has to be recreated.
    qob::SoundManager::GlobalSound.reset();
    qob::SoundManager::setGlobalVolume(0.5);  // before init: logged, nothing changes
    EXPECT_FALSE(qob::SoundManager::GlobalSound.has_value());
    EXPECT_TRUE(capture.contains("before SoundManager.init"));
    qob::SoundManager::init();
    EXPECT_EQ(runtime::GlobalSound::current().volume, 1.0);
    qob::SoundManager::setGlobalVolume(0.25);
    EXPECT_EQ(runtime::GlobalSound::current().volume, 0.25);
    EXPECT_EQ(runtime::GlobalSound::current().pan, 0.0);
    // Volumes above 1 are clamped: 3 is installed as 1.
    qob::SoundManager::setGlobalVolume(3);
    EXPECT_EQ(runtime::GlobalSound::current().volume, 1.0);
}

TEST_F(AppBaseTest, FramesPerSecondBoxShowsTheMeasuredRate) {
    TestApp testApp;
    start(testApp);
    runtime::Stage& stage = app.stage();
    const int before = stage.numChildren();
    EXPECT_FALSE(testApp.isFPSShowing());
    testApp.showFPS(true);
    ASSERT_TRUE(testApp.isFPSShowing());
    ASSERT_NE(AppBase::FPSDisplay, nullptr);
    EXPECT_EQ(stage.numChildren(), before + 1);
    EXPECT_EQ(&stage.getChildAt(stage.numChildren() - 1), AppBase::FPSDisplayBox.get());  // on top
    EXPECT_EQ(AppBase::FPSDisplayBox->y(), AppBase::ScreenHeight - 16);
    // The box stays blank until a measurement ends while it is showing.
    EXPECT_EQ(AppBase::FPSDisplay->text(), "");
    // 60 frames of 20 ms: the next measurement reads 50 frames per second.
    for (int i = 0; i < 60; ++i) frame(20);
    // Any 60 frames in a row complete one window. Should two 16 ms frames from start() fall into
    // it, 60 frames in 1192 ms are about 50.3 per second, still 50 as a whole number.
    EXPECT_EQ(AppBase::FPS, 50);
    EXPECT_EQ(AppBase::FPSDisplay->text(), "50");
    testApp.showFPS(false);
    EXPECT_FALSE(testApp.isFPSShowing());
    // Hiding releases the text field as well as taking the box off the stage, so FPSDisplay must
    // not be used without a null check.
    EXPECT_EQ(AppBase::FPSDisplay, nullptr);
    EXPECT_EQ(stage.numChildren(), before);
}

// The application's commands exist from start-up on, with no console created.
TEST_F(AppBaseTest, StartUpBuildsTheApplicationsCommands) {
    TestApp testApp;
    start(testApp);
    qob::CommandTable& commands = testApp.AppBaseCommands;
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands.at("showfps").help, "Shows/hides an onscreen FPS display");
    EXPECT_EQ(commands.at("dumpdisplay").help, "Puts a description of the entire stage display list in the clipboard");
    EXPECT_EQ(commands.at("probedisplay").help, "Prints a path from the clicked object to the stage");
    for (const auto& [name, command] : commands) EXPECT_EQ(command.params, "") << name;

    // The command takes no arguments and flips the current state, so running it twice restores the
    // hidden box.
    commands.at("showfps").handler({});
    EXPECT_TRUE(testApp.isFPSShowing());
    commands.at("showfps").handler({});
    EXPECT_FALSE(testApp.isFPSShowing());

    runtime::Stage& stage = app.stage();
    auto outer = std::make_shared<runtime::Sprite>();
    outer->setName("outerBox");
    auto inner = std::make_shared<runtime::Sprite>();
    inner->setName("probeTarget");
    inner->graphics().beginFill(0xFF0000);
    // The square covers 10 to 30 both ways, so the press at (15, 15) hits it and the one at (200,
    // 150) misses.
    inner->graphics().drawRect(10, 10, 20, 20);
    inner->graphics().endFill();
    outer->addChild(inner);
    stage.addChild(outer);

    commands.at("dumpdisplay").handler({});
    const std::string dump = runtime::Clipboard::text();
    // The stage comes first and each level below is indented by one more space: one before
    // outerBox, two before probeTarget.
    EXPECT_EQ(dump.rfind("[object Stage]", 0), 0u) << dump;
    EXPECT_NE(dump.find(" [object Sprite] \"outerBox\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("  [object Sprite] \"probeTarget\""), std::string::npos) << dump;

    // One press is probed: target first, then each parent up to the stage.
    commands.at("probedisplay").handler({});
    runtime::Input::get().mouseDown(15, 15);
    runtime::Input::get().mouseUp(15, 15);
    const std::string path = capture.all();
    const size_t target = path.find("\"probeTarget\"");
    ASSERT_NE(target, std::string::npos) << path;
    EXPECT_LT(target, path.find("\"outerBox\""));
    EXPECT_LT(path.find("\"outerBox\""), path.find("[object Stage]"));
    // The probe is used up by the first press; a second press at the same place must add no entry
    // until the command is given again.
    const size_t lines = capture.lines().size();
    runtime::Input::get().mouseDown(15, 15);
    runtime::Input::get().mouseUp(15, 15);
    EXPECT_EQ(capture.lines().size(), lines);

    // A press where no object lies lands on the stage itself, and is probed
    // too (nothing of the display list is under it, so the path is empty).
    commands.at("probedisplay").handler({});
    runtime::Input::get().mouseDown(200, 150);
    runtime::Input::get().mouseUp(200, 150);
    ASSERT_EQ(capture.lines().size(), lines + 1);
    EXPECT_EQ(capture.lines().back(), qob::GraphicUtil::probeDisplayList(200, 150));
    runtime::Input::get().mouseDown(200, 150);
    EXPECT_EQ(capture.lines().size(), lines + 1);
    // The stage belongs to the native app and outlives this test, so the added sprites are taken
    // off again.
    stage.removeChild(*outer);
}

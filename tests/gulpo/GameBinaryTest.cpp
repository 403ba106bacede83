// The real game binary, run headless: what it logs, draws and saves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/image/ImageDecoder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the game (`binary`, the built one by default) with `env` added to the
// environment ("NAME=value" each) and its standard error written to
// `errFile` when given; the exit code, or -1 when it did not exit by itself
// (a crash).
int runGame(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
            const std::string& errFile = "", std::string binary = GULPO_GAME_BINARY) {
    std::vector<char*> argv;
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envCopies = env;
    std::vector<char*> envp;
    for (auto& e : envCopies) envp.push_back(e.data());
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto overridden = [&](const std::string& set) {
            return entry.compare(0, set.find('=') + 1, set, 0, set.find('=') + 1) == 0;
        };
        if (std::none_of(env.begin(), env.end(), overridden)) envp.push_back(*e);
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(GameBinary, StartsOnTheSeaAndLogsItsScreen) {
    fs::path dir = fs::temp_directory_path() / ("gulpo-e2e-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path shot = dir / "frame10.png", log = dir / "log.txt";
    ASSERT_EQ(runGame({"--headless", "--virtual-time", "--frames", "10", "--store-dir", dir.string(), "--log",
                       log.string(), "--screenshot", "10:" + shot.string()}),
              0);
    const std::string text = slurp(log);
    EXPECT_NE(text.find("Stage: 1024x768"), std::string::npos) << text;
    EXPECT_NE(text.find("EffectiveDPI: "), std::string::npos) << text;

    std::ifstream in(shot, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto frame = runtime::ImageDecoder::decode(bytes);
    ASSERT_EQ(frame->width(), 1024);
    EXPECT_NE(text.find("Title screen drawn"), std::string::npos) << text;
    // Below the play field the sea shows, under the title screen's shade (at most 0.3 black).
    const uint32_t sea = frame->getPixel32(512, 750);
    const int r = (sea >> 16) & 0xFF, g = (sea >> 8) & 0xFF, b = sea & 0xFF;
    EXPECT_NEAR(r, 0x37 * 0.85, 0x37 * 0.16) << std::hex << sea;
    EXPECT_NEAR(g, 0x52 * 0.85, 0x52 * 0.16) << std::hex << sea;
    EXPECT_NEAR(b, 0xFE * 0.85, 0xFE * 0.16) << std::hex << sea;
    fs::remove_all(dir);
}

// A touch script needs a touch device to reach the game: --touch reports one.
// Without it the script says that its touches reach nothing, and the title
// screen stays; with it, a tap on level 1 starts the level.
TEST(GameBinary, TouchLinesReachTheGameWithTouch) {
    fs::path dir = fs::temp_directory_path() / ("gulpo-touch-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path script = dir / "tap.txt";
    std::ofstream(script) << "90 touch-begin 130 250 4\n92 touch-end 130 250 4\n";
    struct Run {
        bool touch;
        std::string log;
        runtime::BitmapDataPtr frame;
    };
    std::vector<Run> runs{{false, {}, {}}, {true, {}, {}}};
    for (Run& run : runs) {
        const fs::path shot = dir / "frame150.png", log = dir / "log.txt";
        std::vector<std::string> args{"--headless",  "--virtual-time",         "--frames",     "150",
                                      "--store-dir", (dir / "store").string(), "--log",        log.string(),
                                      "--input",     script.string(),          "--screenshot", "150:" + shot.string()};
        if (run.touch) args.push_back("--touch");
        ASSERT_EQ(runGame(args), 0);
        run.log = slurp(log);
        std::ifstream in(shot, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        run.frame = runtime::ImageDecoder::decode(bytes);
        ASSERT_TRUE(run.frame);
    }
    const std::string unheard = "the touch lines from frame 90 reach nothing";
    EXPECT_NE(runs[0].log.find(unheard), std::string::npos) << runs[0].log;
    EXPECT_EQ(runs[1].log.find(unheard), std::string::npos) << runs[1].log;
    // The surface band (0x33CCFF) is under the title screen's shade (0.3
    // black) until the level starts.
    const auto green = [](const Run& r) { return int((r.frame->getPixel32(700, 20) >> 8) & 0xFF); };
    EXPECT_LT(green(runs[0]), 0xCC * 0.8) << "no title screen without --touch";
    EXPECT_GT(green(runs[1]), 0xCC * 0.95) << "the tap did not start the level";
    fs::remove_all(dir);
}

// The render thread issues the frames the main thread would: a level
// started by a tap and played on, with a context loss in between, gives
// the same pixels, frame for frame, with and without it.
TEST(GameBinary, TheRenderThreadDrawsExactlyWhatTheMainThreadDraws) {
    fs::path dir = fs::temp_directory_path() / ("gulpo-render-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path script = dir / "tap.txt";
    std::ofstream(script) << "90 touch-begin 130 250 4\n92 touch-end 130 250 4\n"
                             "200 touch-begin 600 400 4\n230 touch-end 700 300 4\n";
    const std::vector<int> frames{1, 60, 120, 180, 181, 240};
    std::vector<std::vector<runtime::BitmapDataPtr>> runs;
    for (const bool threaded : {true, false}) {
        fs::remove_all(dir / "store");
        std::vector<std::string> args{"--headless",
                                      "--virtual-time",
                                      "--random-seed",
                                      "7",
                                      "--frames",
                                      "240",
                                      "--touch",
                                      "--input",
                                      script.string(),
                                      "--store-dir",
                                      (dir / "store").string(),
                                      "--lose-context",
                                      "180"};
        for (int f : frames) {
            args.push_back("--screenshot");
            args.push_back(std::to_string(f) + ":" + (dir / (std::to_string(f) + ".png")).string());
        }
        if (!threaded) args.push_back("--no-render-thread");
        ASSERT_EQ(runGame(args), 0);
        runs.emplace_back();
        for (int f : frames) {
            std::ifstream in(dir / (std::to_string(f) + ".png"), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            runs.back().push_back(runtime::ImageDecoder::decode(bytes));
            ASSERT_TRUE(runs.back().back()) << "frame " << f;
        }
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        const runtime::BitmapData& a = *runs[0][i];
        const runtime::BitmapData& b = *runs[1][i];
        ASSERT_EQ(a.width(), b.width());
        ASSERT_EQ(a.height(), b.height());
        size_t differing = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) differing += a.getPixel32(x, y) != b.getPixel32(x, y);
        }
        EXPECT_EQ(differing, 0u) << "frame " << frames[i];
    }
    // The level is on the screen (not the title's shade) by the last frame.
    EXPECT_GT(int((runs[0].back()->getPixel32(700, 20) >> 8) & 0xFF), 0xCC * 0.95);
    fs::remove_all(dir);
}

// The game binary in a folder of its own, with `library` beside it as its
// asset library (none when empty).
fs::path installCopy(const fs::path& dir, const std::vector<uint8_t>& library) {
    const fs::path binary = dir / "gulpo";
    std::error_code ec;
    fs::create_hard_link(GULPO_GAME_BINARY, binary, ec);
    if (ec) fs::copy_file(GULPO_GAME_BINARY, binary);
    if (!library.empty()) {
        std::ofstream(dir / "GulpoAssets.swg", std::ios::binary)
            .write(reinterpret_cast<const char*>(library.data()), library.size());
    }
    return binary;
}

TEST(GameBinary, WithoutItsLibraryShowsWhyAndFails) {
    struct Case {
        const char* what;
        std::vector<uint8_t> library;
        const char* reason;
        bool pipe = false;  // a named pipe nobody writes in the library's place
    };
    const std::vector<Case> cases = {
        {"missing", {}, "GulpoAssets.swg"},
        {"damaged", {'S', 'W', 'X', 0, 1, 0, 0}, "Bytes not a SWG file"},
        {"named pipe", {}, "it is not a regular file", true},
    };
    for (const Case& c : cases) {
        fs::path dir = fs::temp_directory_path() / ("gulpo-e2e-lib-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path binary = installCopy(dir, c.library);
        if (c.pipe) {
            ASSERT_EQ(::mkfifo((dir / "GulpoAssets.swg").c_str(), 0644), 0);
        }
        const fs::path shot = dir / "frame5.png", log = dir / "log.txt";
        EXPECT_EQ(runGame({"--headless", "--virtual-time", "--frames", "5", "--store-dir", dir.string(), "--log",
                           log.string(), "--screenshot", "5:" + shot.string()},
                          {}, "", binary.string()),
                  1)
            << c.what;
        const std::string text = slurp(log);
        const std::string expected = "Cannot load the game's assets from " + (dir / "GulpoAssets.swg").string();
        EXPECT_NE(text.find(expected), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;

        // The reason is on screen: light text near the top-left corner of a dark screen.
        std::ifstream in(shot, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto frame = runtime::ImageDecoder::decode(bytes);
        ASSERT_TRUE(frame) << c.what;
        int light = 0;
        for (int y = 20; y < 60; ++y) {
            for (int x = 20; x < 400; ++x) light += (frame->getPixel32(x, y) & 0xFF) > 0x80;
        }
        EXPECT_GT(light, 50) << c.what;
        EXPECT_EQ(frame->getPixel32(900, 700), 0xFF000000u) << c.what;
        fs::remove_all(dir);
    }
}

// Without --headless, so the game opens a real audio device, on the offscreen
// video driver. SDL refuses an audio driver it does not have, as it refuses
// a machine without a sound card: the game plays on silently and says so once.
TEST(GameBinary, WithoutAnAudioDeviceRunsSilentlyAndSaysSoOnce) {
    fs::path dir = fs::temp_directory_path() / ("gulpo-e2e-audio-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path log = dir / "log.txt";
    // It runs all its frames and exits cleanly (on the real clock, so how far
    // start-up gets in those frames depends on the machine).
    EXPECT_EQ(runGame({"--frames", "30", "--store-dir", dir.string(), "--log", log.string()},
                      {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=no-such-driver"}),
              0);
    const std::string text = slurp(log);
    EXPECT_EQ(count(text, "No audio device (Audio target 'no-such-driver' not available): sounds play silently"), 1u)
        << text;
    fs::remove_all(dir);
}

// Two ways a machine lacks OpenGL ES 3, made with the Mesa and GL vendor
// library settings: a driver that offers only OpenGL ES 2 (Mesa told to
// claim no more), and no EGL driver at all (the vendor library list points
// at nothing). Either way the game explains on standard error what is
// missing and where to get it, and exits with an error code.
TEST(GameBinary, WithoutOpenGlEs3ExplainsWhatIsMissingAndExits) {
    struct Case {
        const char* name;
        const char* setting;
        const char* reason;
    };
    const Case cases[] = {
        {"OpenGL ES 2 only", "MESA_GLES_VERSION_OVERRIDE=2.0", "cannot create an OpenGL ES 3 context"},
        {"no EGL driver", "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl-vendor.json",
         "cannot open an OpenGL window"},
    };
    fs::path dir = fs::temp_directory_path() / ("gulpo-e2e-gpu-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path err = dir / "stderr.txt";
        const int code = runGame({"--frames", "10", "--store-dir", dir.string()},
                                 {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", c.setting}, err.string());
        EXPECT_GT(code, 0);  // an error exit, not a crash (-1) nor success
        const std::string text = slurp(err);
        EXPECT_NE(text.find("Gulpo cannot start: it draws with OpenGL ES 3.0"), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_NE(text.find("apt install libegl1 libgles2 libegl-mesa0 libgl1-mesa-dri"), std::string::npos) << text;
    }
    fs::remove_all(dir);
}

TEST(GameBinary, HelpPrintsTheOptionsWithoutStarting) {
    // A video driver that does not exist: had the game tried to open its
    // window it would have failed with 1.
    const fs::path err = fs::temp_directory_path() / ("gulpo-e2e-help-" + std::to_string(::getpid()) + ".txt");
    for (const char* flag : {"--help", "-h"}) {
        EXPECT_EQ(runGame({flag}, {"SDL_VIDEODRIVER=nonexistent"}, err.string()), 0) << flag;
        EXPECT_EQ(slurp(err), "") << flag;
    }
    EXPECT_EQ(runGame({"--frames"}, {"SDL_VIDEODRIVER=nonexistent"}, err.string()), 2);
    EXPECT_NE(slurp(err).find("--frames needs a value"), std::string::npos);
    fs::remove(err);
}

}  // namespace

// The real game binary, run headless: what it logs, draws and saves.
#include <gtest/gtest.h>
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

// Runs the game with `env` added to the environment ("NAME=value" each) and
// its standard error written to `errFile` when given; the exit code, or -1
// when it did not exit by itself (a crash).
int runGame(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
            const std::string& errFile = "") {
    std::vector<char*> argv;
    std::string binary = GULPO_GAME_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envCopies = env;
    std::vector<char*> envp;
    for (auto& e : envCopies) envp.push_back(e.data());
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto overridden = [&](const std::string& set) { return entry.compare(0, set.find('=') + 1, set, 0, set.find('=') + 1) == 0; };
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
    ASSERT_EQ(runGame({"--headless", "--virtual-time", "--frames", "10", "--store-dir", dir.string(),
                       "--log", log.string(), "--screenshot", "10:" + shot.string()}),
              0);
    const std::string text = slurp(log);
    EXPECT_NE(text.find("Stage: 1024x768"), std::string::npos) << text;
    EXPECT_NE(text.find("EffectiveDPI: "), std::string::npos) << text;

    std::ifstream in(shot, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto frame = runtime::ImageDecoder::decode(bytes);
    ASSERT_EQ(frame->width(), 1024);
    EXPECT_EQ(frame->getPixel32(512, 384), 0xFF3752FEu);  // the sea
    fs::remove_all(dir);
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
        {"no EGL driver", "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl-vendor.json", "cannot open an OpenGL window"},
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

}  // namespace

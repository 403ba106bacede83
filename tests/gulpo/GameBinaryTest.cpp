// The real game binary, run headless: what it logs, draws and saves.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/image/ImageDecoder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int runGame(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string binary = GULPO_GAME_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    // The sea, below the shark and the buttons, under the title screen's
    // shade as it fades in: each channel darkened at most to 60 %.
    const uint32_t seen = frame->getPixel32(900, 740);
    for (int shift : {0, 8, 16}) {
        const double sea = (0x3752FEu >> shift) & 0xFF, got = (seen >> shift) & 0xFF;
        EXPECT_LE(got, sea + 1) << std::hex << seen;
        EXPECT_GE(got, sea * 0.6) << std::hex << seen;
    }
    fs::remove_all(dir);
}

}  // namespace

// The resources demo, run headless: both modules and the file group arrive,
// every notify call is logged, and the pictures are drawn.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/image/ImageDecoder.h"

// Runs the demo binary as a child process and judges it only from outside, by its exit status, the
// log it writes and one screenshot. Both files go into a temporary directory named after this
// process's id, so test processes running at once don't share them. They are read only after
// waitpid has returned. The declaration is needed to hand this process's environment on to the
// child.
extern char** environ;

namespace {

namespace fs = std::filesystem;

TEST(ResourcesDemo, LoadsBothModulesAndTheGroupAndDrawsThem) {
    const fs::path dir = fs::temp_directory_path() / ("gulpo-resdemo-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path shot = dir / "shot.png", log = dir / "log.txt";
    std::vector<std::string> args = {
        RESOURCES_DEMO_BINARY, "--headless",   "--virtual-time",     "--frames", "20", "--log",
        log.string(),          "--screenshot", "20:" + shot.string()};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change or go away before the
    // spawn. The null added at the end marks where the list stops.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // The status is 0 although missing.dat fails to load: a group that is done with errors still
    // counts as a normal run.
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    for (const char* line :
         {"resources-demo: title future gave \"Resource libraries\"", "resources-demo: library ui filed",
          "resources-demo: library shapes filed", "resources-demo: files loaded note.txt (type 1)",
          "resources-demo: files loaded tile (type 3)",
          "resources-demo: files failed missing.dat: ioError : ", "resources-demo: group files done with errors"}) {
        EXPECT_NE(text.str().find(line), std::string::npos) << line << "\n" << text.str();
    }
    std::ifstream in(shot, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto frame = runtime::ImageDecoder::decode(bytes);
    ASSERT_EQ(frame->width(), 1024);
    // Pixels are compared exactly, as alpha, red, green, blue.
    EXPECT_EQ(frame->getPixel32(120, 160), 0xFFFDD835u);  // the star from the vector image
    EXPECT_EQ(frame->getPixel32(660, 160), 0xFFE53935u);  // "stop" from the image library
    EXPECT_EQ(frame->getPixel32(60, 304), 0xFF2E7D32u);   // the tile from the file group
    EXPECT_EQ(frame->getPixel32(900, 700), 0xFFDCEFFAu);  // the background
    fs::remove_all(dir);
}

}  // namespace

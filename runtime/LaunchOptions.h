#pragma once
// The options every program built on the runtime accepts. Options the
// runtime does not know are passed on to the application untouched.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runtime {

struct Screenshot {
    uint64_t frame = 0;
    std::string file;
};

struct LaunchOptions {
    bool headless = false;
    int64_t frames = -1;  // exit after this many frames; -1 runs until asked to stop
    bool virtualTime = false;
    std::optional<uint64_t> randomSeed;
    int windowWidth = 1024;
    int windowHeight = 768;
    std::string logFile;
    std::string inputFile;
    std::string recordFile;  // every input event of the session is written here as a script
    std::vector<Screenshot> screenshots;
    std::string storeDir;
    bool touch = false;  // report a touch device (scripts' touch lines reach programs that follow touches)
    // Debugging: every GPU context is lost right after each of these frames
    // (from 1) is shown, so the next frame is drawn after recovery.
    std::vector<uint64_t> loseContextFrames;
    // GL calls are issued by a render thread that owns the GL context
    // (desktop); --no-render-thread issues them on the main thread, as the
    // browser build always does (debugging, GL tracing tools).
    bool renderThread = true;
    bool help = false;                      // --help or -h: print the usage and start nothing
    bool version = false;                   // --version: print the program's version and start nothing
    std::vector<std::string> appArguments;  // everything that is not a runtime option

    // Parses argv[1..]. On a malformed runtime option returns nullopt and sets `error`.
    static std::optional<LaunchOptions> parse(int argc, const char* const* argv, std::string& error);
    static std::optional<LaunchOptions> parse(const std::vector<std::string>& args, std::string& error);
    // The help text listing the options.
    static const char* usage();
};

}  // namespace runtime

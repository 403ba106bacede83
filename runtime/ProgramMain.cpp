/*
 * Turns a command line into an exit code: the argc/argv overload parses it, answers help and
 * version without touching NativeApp's window, and passes everything else to the overload that
 * starts the app and runs its loop.
 */
#include "runtime/ProgramMain.h"

#include <cstdio>

#include "runtime/NativeApp.h"

namespace runtime {

std::optional<LaunchOptions> parseLaunchOptions(int argc, const char* const* argv) {
    std::string error;
    auto options = LaunchOptions::parse(argc, argv, error);
    if (!options) std::fprintf(stderr, "%s\n%s", error.c_str(), LaunchOptions::usage());
    return options;
}

int runProgram(const LaunchOptions& options, const std::string& title,
               const std::function<std::shared_ptr<void>()>& make) {
    NativeApp& app = NativeApp::get();
    if (!app.start(options, title)) return StartFailedExitCode;
    // Made only after start() succeeded, so its constructor can rely on the window. This local
    // keeps it alive through run(), and its destructor runs once run() has already torn the window
    // down.
    std::shared_ptr<void> application = make();
    return app.run();
}

int runProgram(int argc, const char* const* argv, const std::string& title,
               const std::function<std::shared_ptr<void>()>& make) {
    auto options = parseLaunchOptions(argc, argv);
    if (!options) return UsageExitCode;
    // Tested before version, so giving both prints only the usage.
    if (options->help) {
        std::printf("%s [options]\n%s", title.c_str(), LaunchOptions::usage());
        return 0;
    }
    if (options->version) {
        std::printf("%s %s\n", title.c_str(), NativeApp::version().c_str());
        return 0;
    }
    return runProgram(*options, title, make);
}

}  // namespace runtime

#pragma once
// The one way a program starts: parse the launch options, open the window,
// make the application object, run frames until it exits.
//
//   int main(int argc, char** argv) { return runtime::runProgram<MyApp>(argc, argv, "my app"); }
//
// --help prints the usage text to stdout and gives 0 without opening a
// window; --version prints the title and the version (the CMake project's)
// the same way. A malformed option prints the reason and the usage text to stderr
// and gives exit code 2; a window that cannot be opened gives 1. The application
// object is made after the window is open and destroyed after the last frame.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/LaunchOptions.h"

namespace runtime {

// Parses argv; on a malformed option prints the reason and the usage text to
// stderr and gives none (the program then exits with UsageExitCode).
std::optional<LaunchOptions> parseLaunchOptions(int argc, const char* const* argv);

constexpr int UsageExitCode = 2;
constexpr int StartFailedExitCode = 1;

// Opens the window for `options` and runs frames with the object `make`
// returns alive; gives the exit code.
int runProgram(const LaunchOptions& options, const std::string& title,
               const std::function<std::shared_ptr<void>()>& make);
int runProgram(int argc, const char* const* argv, const std::string& title,
               const std::function<std::shared_ptr<void>()>& make);

template <class App>
int runProgram(int argc, const char* const* argv, const std::string& title) {
    return runProgram(argc, argv, title, [] { return std::shared_ptr<void>(std::make_shared<App>()); });
}

}  // namespace runtime

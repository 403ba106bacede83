#pragma once
// Runs an external program from an argument vector (never through a shell)
// and collects what it printed.

#include <string>
#include <vector>

namespace assets {

struct ProcessResult {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs argv[0] (searched on PATH) with argv; throws std::runtime_error when
// it cannot be started.
ProcessResult runProcess(const std::vector<std::string>& argv);

// As runProcess, but a non-zero exit is an error naming the program and its stderr.
ProcessResult runChecked(const std::vector<std::string>& argv);

}  // namespace assets

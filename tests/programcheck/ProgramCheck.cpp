// program-check: runs a program and checks what it did, for the CTest
// tests of whole programs (the game, the examples). Unlike CTest's own
// output matching, the exit code always counts.
//
//   program-check [--exit N] [--output REGEX]... [--no-output REGEX]... [--pixel FILE:X,Y=RRGGBB[~TOL]]...
//                 -- PROGRAM ARGS...
//
// --exit      the exit code the program must give (default 0)
// --output    an extended regular expression its stdout+stderr must contain
// --no-output one they must not contain (a clean log: no error, no warning)
// --pixel     a pixel of a PNG the program wrote: each channel within TOL
//             (default 8) of RRGGBB
// The program's output is passed through. Exit code 0 when every check holds.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "runtime/image/ImageDecoder.h"

namespace {

struct PixelCheck {
    std::string file;
    int x = 0, y = 0;
    uint32_t rgb = 0;
    int tolerance = 8;
};

bool parsePixel(const std::string& text, PixelCheck& check) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    check.file = text.substr(0, colon);
    char rgb[7] = {};
    int tolerance = 8;
    const int n = std::sscanf(text.c_str() + colon + 1, "%d,%d=%6[0-9a-fA-F]~%d", &check.x, &check.y, rgb, &tolerance);
    if (n < 3 || std::string(rgb).size() != 6) return false;
    check.rgb = static_cast<uint32_t>(std::strtoul(rgb, nullptr, 16));
    check.tolerance = tolerance;
    return true;
}

// Runs argv with stdout and stderr into one pipe; gives the exit code (or
// 128 + signal) and the output.
int run(const std::vector<char*>& argv, std::string& output) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execvp(argv[0], argv.data());
        std::perror(argv[0]);
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool checkPixel(const PixelCheck& check) {
    std::ifstream in(check.file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    runtime::BitmapDataPtr bitmap;
    try {
        bitmap = runtime::ImageDecoder::decode(bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "program-check: %s: %s\n", check.file.c_str(), e.what());
        return false;
    }
    if (!bitmap || check.x < 0 || check.y < 0 || check.x >= bitmap->width() || check.y >= bitmap->height()) {
        std::fprintf(stderr, "program-check: %s has no pixel %d,%d\n", check.file.c_str(), check.x, check.y);
        return false;
    }
    const uint32_t got = bitmap->getPixelUnmultiplied(check.x, check.y) & 0xFFFFFF;
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((check.rgb >> shift) & 0xFF);
        if (std::abs(a - b) > check.tolerance) {
            std::fprintf(stderr, "program-check: %s at %d,%d is %06X, expected %06X (within %d)\n", check.file.c_str(),
                         check.x, check.y, got, check.rgb, check.tolerance);
            return false;
        }
    }
    return true;
}

int usage() {
    std::fprintf(
        stderr,
        "usage: program-check [--exit N] [--output REGEX]... [--no-output REGEX]... [--pixel FILE:X,Y=RRGGBB[~TOL]]... "
        "-- PROGRAM ARGS...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int expectedExit = 0;
    std::vector<std::string> patterns, forbidden;
    std::vector<PixelCheck> pixels;
    int i = 1;
    for (; i < argc && std::string(argv[i]) != "--"; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (option == "--exit") {
            expectedExit = std::atoi(value.c_str());
        } else if (option == "--output") {
            patterns.push_back(value);
        } else if (option == "--no-output") {
            forbidden.push_back(value);
        } else if (option == "--pixel") {
            PixelCheck check;
            if (!parsePixel(value, check)) return usage();
            pixels.push_back(check);
        } else {
            return usage();
        }
    }
    if (i + 1 >= argc) return usage();
    std::vector<char*> command(argv + i + 1, argv + argc);
    command.push_back(nullptr);
    for (const PixelCheck& check : pixels) std::remove(check.file.c_str());  // never pass on an old picture

    std::string output;
    const int code = run(command, output);
    std::fwrite(output.data(), 1, output.size(), stdout);
    bool ok = true;
    if (code != expectedExit) {
        std::fprintf(stderr, "program-check: exit code %d, expected %d\n", code, expectedExit);
        ok = false;
    }
    // Each pattern must be found (or, forbidden, must not be); a malformed one fails.
    auto check = [&](const std::string& pattern, bool wanted) {
        try {
            std::smatch found;
            const bool present = std::regex_search(output, found, std::regex(pattern, std::regex::extended));
            if (present == wanted) return;
            if (wanted) {
                std::fprintf(stderr, "program-check: the output does not contain /%s/\n", pattern.c_str());
            } else {
                std::fprintf(stderr, "program-check: the output contains /%s/: %s\n", pattern.c_str(),
                             found.str().c_str());
            }
        } catch (const std::regex_error& e) {
            std::fprintf(stderr, "program-check: /%s/ is not a regular expression: %s\n", pattern.c_str(), e.what());
        }
        ok = false;
    };
    for (const std::string& pattern : patterns) check(pattern, true);
    for (const std::string& pattern : forbidden) check(pattern, false);
    for (const PixelCheck& check : pixels) ok = checkPixel(check) && ok;
    return ok ? 0 : 1;
}

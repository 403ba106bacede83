#pragma once
// Call-stack capture for error stack traces and the log. Capturing records
// only the raw return addresses, which is cheap; turning them into text
// (function names, files and lines from the program's debug information)
// happens when someone asks for the text.

#include <cstdint>
#include <string>
#include <vector>

namespace runtime {

class StackTrace {
public:
    using Addresses = std::vector<uintptr_t>;

    // The calling thread's return addresses, innermost first, starting with
    // the caller of captureAddresses().
    [[gnu::noinline]] static Addresses captureAddresses();
    // "at function (file:line)" lines for captured addresses, an inlined call
    // giving a line of its own, after leaving out the first `skip` of those
    // lines. Stops after main.
    static std::vector<std::string> symbolize(const Addresses& addresses, int skip = 0);

    // Both steps at once: the frames as "at function" lines.
    [[gnu::noinline]] static std::vector<std::string> capture(int skip = 0);
    // header, then "\n" and one line per frame.
    static std::string format(const std::string& header, const std::vector<std::string>& frames);
    // The current stack as text with the header "Error", skipping `skip` frames
    // above the caller: the form the log and the utilities split into lines.
    static std::string current(int skip = 0);
};

}  // namespace runtime

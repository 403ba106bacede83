#pragma once
// Call-stack capture for error stack traces and the log.

#include <string>
#include <vector>

namespace runtime {

class StackTrace {
public:
    // The calling thread's frames, innermost first, as "at function" lines.
    // `skip` frames above the caller of capture() are left out as well.
    static std::vector<std::string> capture(int skip = 0);
    // header, then "\n" and one line per frame.
    static std::string format(const std::string& header, const std::vector<std::string>& frames);
    // The current stack as text with the header "Error", skipping `skip` frames
    // above the caller: the form the log and the utilities split into lines.
    static std::string current(int skip = 0);
};

}  // namespace runtime

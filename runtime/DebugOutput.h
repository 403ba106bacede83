#pragma once
// The runtime's debug text output: standard error and, with --log, a file.
// Every write is one whole message followed by a line feed.

#include <functional>
#include <string>
#include <string_view>

namespace runtime {

class DebugOutput {
public:
    static void write(std::string_view text);
    // Also append every write to `path` (empty stops). Returns false if it cannot be opened.
    static bool setLogFile(const std::string& path);
    // Tests capture the output; a sink replaces standard error, not the log file.
    using Sink = std::function<void(std::string_view)>;
    static void setSink(Sink sink);
    // Drops every write, log file included (fuzz targets, which reject
    // millions of inputs). The log then need not even compose its messages.
    static void setSilent(bool silent);
    static bool silent();
};

}  // namespace runtime

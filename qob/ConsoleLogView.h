#pragma once
// What the developer console's on-screen log offers the log
// (Log::LogView). Null until the console is created.

#include <cstdint>
#include <string>

namespace qob {

class ConsoleLogView {
public:
    virtual ~ConsoleLogView() = default;
    virtual void appendLog(const std::string& message, uint32_t color) = 0;
    // An error shows the console when it is hidden.
    virtual void showForError() = 0;
};

}  // namespace qob

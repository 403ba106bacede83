#pragma once
// The system clipboard, plain text, through SDL (the video subsystem is
// started on first use if the window has not started it).

#include <string>

namespace runtime {

class Clipboard {
public:
    // Returns false, with the reason in the debug output, when it cannot.
    static bool setText(const std::string& text);
    // Empty when the clipboard holds no text or cannot be read.
    static std::string text();
};

}  // namespace runtime

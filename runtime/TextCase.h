#pragma once
// Case mapping of UTF-8 text by the Unicode simple (one character to one
// character) mapping, through GLib. Bytes that are not valid UTF-8 are kept
// as they are.

#include <string>
#include <string_view>

namespace runtime {

class TextCase {
public:
    static std::string toLower(std::string_view text);
};

}  // namespace runtime

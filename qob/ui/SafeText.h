#pragma once
// Text from anywhere (log messages, typed commands) made safe to lay out:
// invalid UTF-8 becomes U+FFFD, control characters other than line breaks
// and tabs become their visible control pictures (U+2400...), a carriage
// return ends a line, and a text longer than `maxChars` characters is cut
// with a note of how much was left out.

#include <cstddef>
#include <string>
#include <string_view>

namespace qob {

class SafeText {
public:
    SafeText() = delete;
    static constexpr size_t MaxChars = 4000;
    static std::string make(std::string_view text, size_t maxChars = MaxChars);
};

}  // namespace qob

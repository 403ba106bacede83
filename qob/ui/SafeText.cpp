#include "qob/ui/SafeText.h"

#include <algorithm>

#include "runtime/Utf8.h"

namespace qob {

namespace {

// The code point at text[i], advancing i; U+FFFD for a malformed sequence
// (which then consumes one byte only, so the next one gets its own chance).
char32_t decodeOne(std::string_view text, size_t& i) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    // The lead byte tells how many continuation bytes follow; a stray continuation byte such as
    // 0x80 matches none and gives -1.
    const int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + extra >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    char32_t c = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char n = static_cast<unsigned char>(text[i + k]);
        if ((n & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (n & 0x3F);
    }
    // Rejects overlong forms, surrogates and values past U+10FFFF: C0 80 decodes to 0, below the
    // 0x80 minimum for two bytes.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return c;
}

}  // namespace

std::string SafeText::make(std::string_view text, size_t maxChars) {
    std::string out;
    out.reserve(std::min(text.size(), maxChars * 4) + 8);
    size_t chars = 0, i = 0;
    while (i < text.size()) {
        if (chars == maxChars) {
            size_t rest = 0;
            for (size_t j = i; j < text.size();) {
                decodeOne(text, j);
                ++rest;
            }
            out += "\xE2\x80\xA6 (" + std::to_string(rest) + " more characters)";
            break;
        }
        char32_t c = decodeOne(text, i);
        if (c == '\r') {
            // "\r\n" and a lone "\r" both end one line.
            if (i < text.size() && text[i] == '\n') ++i;
            c = '\n';
        } else if (c < 0x20 && c != '\n' && c != '\t') {
            c = 0x2400 + c;
        } else if (c == 0x7F) {
            c = 0x2421;
        } else if (c >= 0x80 && c < 0xA0) {
            c = 0xFFFD;  // C1 controls have no picture of their own
        }
        runtime::appendUtf8(out, c);
        ++chars;
    }
    return out;
}

}  // namespace qob

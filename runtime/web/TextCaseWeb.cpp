// Lower-casing by the Unicode simple mapping through the browser's own
// tables: a character whose lower case is more than one character stays as
// it is, as in the simple mapping. Bytes that are not UTF-8 are kept.
#include <emscripten.h>

#include "runtime/TextCase.h"
#include "runtime/Utf8.h"

namespace runtime {
namespace {

EM_JS(int, gulpoLowerCodePoint, (int c), {
    var lower = String.fromCodePoint(c).toLowerCase();
    var first = lower.codePointAt(0);
    return String.fromCodePoint(first).length == lower.length ? first : c;
});

// The code point starting at p and its length in bytes; 0 when not UTF-8.
int decode(const unsigned char* p, const unsigned char* end, uint32_t& c) {
    const size_t left = static_cast<size_t>(end - p);
    int length = p[0] < 0x80 ? 1 : (p[0] >> 5) == 6 ? 2 : (p[0] >> 4) == 14 ? 3 : (p[0] >> 3) == 30 ? 4 : 0;
    if (length == 0 || static_cast<size_t>(length) > left) return 0;
    static const uint32_t lead[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    c = p[0] & lead[length];
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string TextCase::toLower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        uint32_t c = 0;
        const int length = decode(p, end, c);
        if (length == 0) {
            out += static_cast<char>(*p++);
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        } else {
            appendUtf8(out, static_cast<char32_t>(gulpoLowerCodePoint(static_cast<int>(c))));
        }
        p += length;
    }
    return out;
}

}  // namespace runtime

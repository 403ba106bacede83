/*
 * Lower-cases UTF-8 text one code point at a time, copying undecodable bytes through unchanged.
 */
#include "runtime/TextCase.h"

#include <glib.h>

namespace runtime {

std::string TextCase::toLower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        // GLib returns -1 for an invalid sequence and -2 for one cut short by the end of the text.
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            out += *p++;  // not UTF-8: kept byte for byte
            continue;
        }
        // Six bytes is the most g_unichar_to_utf8 writes, and it adds no terminator.
        char encoded[6];
        const gint length = g_unichar_to_utf8(g_unichar_tolower(c), encoded);
        out.append(encoded, static_cast<size_t>(length));
        p = g_utf8_next_char(p);
    }
    return out;
}

}  // namespace runtime

/*
 * Converts between URL-encoded text and an ordered list of name and value pairs. decode() splits
 * the text first and unescapes each part afterwards, so an escaped "&" or "=" stays inside its
 * name or value; encode() escapes both sides before joining them. Repeated names are kept as
 * separate pairs.
 */
#include "runtime/URLVariables.h"

namespace runtime {
namespace {

// Gives -1 for a character that is no hex digit, which unescape() uses to leave a stray "%" alone.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

}  // namespace

std::string URLVariables::unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A. The result is a raw byte, so a multi-byte
            // UTF-8 character is rebuilt from several escapes.
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            // Passes the two digits; the loop's own step passes the "%".
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<URLVariables::Pair> URLVariables::decode(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    std::vector<Pair> pairs;
    size_t start = 0;
    // start may equal the size, as after the "&" ending "a=1&": that piece is empty and skipped,
    // and start then moves past the size.
    while (start <= text.size()) {
        size_t amp = text.find('&', start);
        if (amp == std::string_view::npos) amp = text.size();
        std::string_view piece = text.substr(start, amp - start);
        if (!piece.empty()) {
            // Only the first "=" separates, so "a=b=c" gives the name "a" and the value "b=c".
            size_t eq = piece.find('=');
            if (eq == std::string_view::npos) {
                pairs.emplace_back(unescape(piece), std::string());
            } else {
                pairs.emplace_back(unescape(piece.substr(0, eq)), unescape(piece.substr(eq + 1)));
            }
        }
        start = amp + 1;
    }
    return pairs;
}

std::string URLVariables::escape(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // Unsigned, so that bytes from 0x80 up index the digit table correctly: 0xC3 gives "%C3".
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += ch;
        } else {
            // A space becomes "%20" and a plus "%2B", so unescape() restores both.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The "=" is written even for an empty value, so a piece "a" that was decoded comes back as "a=".
std::string URLVariables::encode(const std::vector<Pair>& pairs) {
    std::string out;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i) out += '&';
        out += escape(pairs[i].first) + "=" + escape(pairs[i].second);
    }
    return out;
}

}  // namespace runtime

/*
 * Splits the text at "&" and each piece at its first "=", and only then unescapes names and
 * values, so an escaped "%26" or "%3D" stays data instead of acting as a separator. One bad escape
 * throws out of the whole decoding, and no partial list is returned.
 */
#include "runtime/loaders/URLVariablesDecoding.h"

#include "runtime/Error.h"

namespace runtime {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string unescape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] != '%') {
            out += s[i];
        } else {
            // Both digits must exist: for "%4", i + 2 equals the size, so hi is -1 and s[i + 2] is
            // not read. "%41" gives 4 * 16 + 1 = 65, "A".
            const int hi = i + 2 < s.size() ? hexValue(s[i + 1]) : -1;
            const int lo = hi >= 0 ? hexValue(s[i + 2]) : -1;
            if (lo < 0) throw Error("Bad percent-escape in URL-encoded variables: " + s);
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        }
    }
    return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> decodeURLVariables(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> vars;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.pop_back();
        if (!piece.empty()) {
            const size_t eq = piece.find('=');
            std::string name = unescape(piece.substr(0, eq));
            std::string value = eq == std::string::npos ? "" : unescape(piece.substr(eq + 1));
            bool replaced = false;
            // Names are compared unescaped, and a repeat keeps its first position: "a=1&b=2&a=3"
            // gives a=3, b=2.
            for (auto& v : vars) {
                if (v.first == name) {
                    v.second = value;
                    replaced = true;
                }
            }
            if (!replaced) vars.emplace_back(std::move(name), std::move(value));
        }
        start = end + 1;
    }
    return vars;
}

}  // namespace runtime

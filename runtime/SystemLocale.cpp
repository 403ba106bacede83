/*
 * Reads the POSIX locale variables into a list of normalized language names. Each candidate passes
 * through normalize() and then addUnique(), which drops empty names and repeats, so the order of
 * reading is the order of preference.
 */
#include "runtime/SystemLocale.h"

#include <algorithm>
#include <cstdlib>

namespace runtime {

namespace {

void addUnique(std::vector<std::string>& list, std::string name) {
    if (!name.empty() && std::find(list.begin(), list.end(), name) == list.end()) list.push_back(std::move(name));
}

}  // namespace

std::string SystemLocale::normalize(std::string_view posixLocale) {
    std::string_view s = posixLocale.substr(0, posixLocale.find_first_of(".@"));
    if (s == "C" || s == "POSIX") return "";
    std::string out;
    for (char c : s) {
        // Plain ASCII arithmetic, so the result does not depend on the process's current C locale.
        if (c == '_') c = '-';
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out += c;
    }
    return out;
}

std::vector<std::string> SystemLocale::fromEnvironment() {
    std::vector<std::string> list;
    if (const char* language = std::getenv("LANGUAGE")) {
        std::string_view rest = language;
        while (!rest.empty()) {
            size_t colon = rest.find(':');
            // "de_AT::fr" gives "de-at" and "fr"; the empty middle piece is dropped by
            // addUnique(). Without a colon, substr takes the whole remainder.
            addUnique(list, normalize(rest.substr(0, colon)));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name)) addUnique(list, normalize(value));
    }
    return list;
}

}  // namespace runtime

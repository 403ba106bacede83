#pragma once
// The operating system's preferred languages, most preferred first, as
// lower-case names such as "de-at" or "fr".

#include <string>
#include <string_view>
#include <vector>

namespace runtime {

class SystemLocale {
public:
    // SDL's preferred-locale query; when that yields nothing, the POSIX
    // variables LANGUAGE (a colon-separated list), LC_ALL, LC_MESSAGES, LANG.
    static std::vector<std::string> preferredLanguages();
    // Only the POSIX variables, in that order.
    static std::vector<std::string> fromEnvironment();
    // "de_AT.UTF-8" and "de_AT@euro" give "de-at"; "C", "POSIX" and "" give "".
    static std::string normalize(std::string_view posixLocale);
};

}  // namespace runtime

// The browser's preferred languages (navigator.languages), then the
// environment emscripten gives the program.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>

#include "runtime/SystemLocale.h"

namespace runtime {
namespace {

// The languages joined by commas, in a malloc'd string the caller frees.
EM_JS(char*, gulpoBrowserLanguages, (), {
    var list = (navigator.languages && navigator.languages.length) ? navigator.languages : [navigator.language || ""];
    return allocateUTF8(list.join(","));
});

}  // namespace

std::vector<std::string> SystemLocale::preferredLanguages() {
    std::vector<std::string> list;
    char* joined = gulpoBrowserLanguages();
    std::string_view rest = joined ? joined : "";
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        std::string name = normalize(rest.substr(0, comma));
        if (!name.empty() && std::find(list.begin(), list.end(), name) == list.end()) list.push_back(std::move(name));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    std::free(joined);
    if (list.empty()) list = fromEnvironment();
    return list;
}

}  // namespace runtime

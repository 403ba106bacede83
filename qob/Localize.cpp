#include "qob/Localize.h"

#include <algorithm>
#include <set>

#include "qob/L.h"
#include "runtime/SystemLocale.h"

namespace qob {

std::optional<std::vector<std::string>> Localize::PreferredLocales;
std::string Localize::DefaultLanguage = "en";

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string languagePart(const std::string& name) { return name.substr(0, name.find('-')); }

}  // namespace

std::vector<std::string> Localize::buildPreferenceList(const std::optional<std::string>& locale,
                                                       const std::vector<std::string>& systemLanguages,
                                                       const std::string& defaultLanguage) {
    std::vector<std::string> candidates;
    if (locale) candidates.push_back(lower(*locale));
    for (const auto& l : systemLanguages) candidates.push_back(lower(l));
    candidates.push_back(lower(defaultLanguage));

    std::vector<std::string> list;
    std::set<std::string> added;
    auto add = [&](const std::string& name) {
        if (added.insert(name).second) list.push_back(name);
    };
    // A language-only name goes right after the last of a run of candidates
    // of that language, unless it is already in the list.
    std::optional<std::string> previous;
    for (const auto& candidate : candidates) {
        std::string language = languagePart(candidate);
        if (previous && *previous != language) add(*previous);
        add(candidate);
        previous = language;
    }
    if (previous) add(*previous);
    return list;
}

void Localize::init(const std::optional<std::string>& locale) {
    if (PreferredLocales) return;
    PreferredLocales = buildPreferenceList(locale, runtime::SystemLocale::preferredLanguages(), DefaultLanguage);
    L::create();
}

void Localize::reset() {
    PreferredLocales.reset();
    L::destroy();
}

}  // namespace qob

#include "qob/Localize.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "qob/L.h"
#include "qob/NumberConvert.h"
#include "runtime/Error.h"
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

namespace {

using Json = nlohmann::json;
using Locales = std::map<std::string, const Json*>;

// "parse error at line 2, column 5: syntax error while parsing ..." without
// the library's "[json.exception...]" tag.
std::string describeParseError(const nlohmann::json::parse_error& e) {
    std::string text = e.what();
    size_t tagEnd = text.find("] ");
    if (text.starts_with("[json.exception") && tagEnd != std::string::npos) text.erase(0, tagEnd + 2);
    return text;
}

const Json* held(const Locales& locales, const std::string& name) {
    auto it = locales.find(name);
    return it == locales.end() || it->second->is_null() ? nullptr : it->second;
}

// Parents first, so that a locale's own strings override inherited ones.
// An unknown parent or a cycle ends the chain.
void addLocaleStrings(const Locales& locales, const Json& strings, std::set<const Json*>& visiting) {
    if (!strings.is_object() || !visiting.insert(&strings).second) return;
    auto parent = strings.find("_parent");
    if (parent != strings.end() && parent->is_string() && !parent->get_ref<const std::string&>().empty()) {
        if (const Json* p = held(locales, lower(parent->get_ref<const std::string&>()))) {
            addLocaleStrings(locales, *p, visiting);
        }
    }
    for (auto it = strings.begin(); it != strings.end(); ++it) {
        if (it.key().starts_with("_")) continue;
        const Json& v = it.value();
        if (v.is_string()) L::set(it.key(), v.get<std::string>());
        else if (v.is_number()) L::set(it.key(), numberToString(v.get<double>()));
        else if (v.is_boolean()) L::set(it.key(), v.get<bool>() ? "true" : "false");
        // null, arrays and objects are not texts and are left out
    }
}

}  // namespace

void Localize::addStringsJSON(std::string_view jsonSource) {
    Json root;
    try {
        root = Json::parse(jsonSource);
    } catch (const Json::parse_error& e) {
        throw runtime::Error("Invalid strings JSON: " + describeParseError(e));
    }
    if (!PreferredLocales || !root.is_object()) return;

    Locales locales;
    for (auto it = root.begin(); it != root.end(); ++it) locales[lower(it.key())] = &it.value();
    // A regional entry also serves its plain language when that has none.
    Locales aliases;
    for (const auto& [name, strings] : locales) {
        size_t dash = name.find('-');
        if (dash == std::string::npos || strings->is_null()) continue;
        std::string language = name.substr(0, dash);
        if (!held(locales, language) && !aliases.count(language)) aliases[language] = strings;
    }
    for (const auto& [language, strings] : aliases) locales[language] = strings;

    for (const std::string& name : *PreferredLocales) {
        if (const Json* strings = held(locales, name)) {
            std::set<const Json*> visiting;
            addLocaleStrings(locales, *strings, visiting);
            return;
        }
    }
}

void Localize::reset() {
    PreferredLocales.reset();
    L::destroy();
}

}  // namespace qob

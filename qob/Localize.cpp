#include "qob/Localize.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "qob/Dict.h"
#include "qob/Json.h"
#include "qob/L.h"
#include "qob/QOBUtil.h"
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

// Locale name (lower case) -> its strings (normally a dictionary).
using Locales = std::map<std::string, Value>;

// The strings of a locale, or none when it is absent or null.
const Value* held(const Locales& locales, const std::string& name) {
    auto it = locales.find(name);
    return it == locales.end() || it->second.isNullish() ? nullptr : &it->second;
}

// Parents first, so that a locale's own strings override inherited ones.
// The chain is walked, not recursed, so that its length is no danger; an
// unknown parent or a cycle ends it. A locale that is not an object has no
// strings.
void addLocaleStrings(const Locales& locales, const Value& locale) {
    std::vector<const Value*> chain;
    std::set<const Dict*> visiting;
    for (const Value* at = &locale; at;) {
        DictPtr strings = at->asDict();
        if (!strings || !visiting.insert(strings.get()).second) break;
        chain.push_back(at);
        Value parent = strings->at("_parent");
        at = parent.isText() && !parent.asText().empty() ? held(locales, lower(parent.asText())) : nullptr;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        DictPtr strings = (*it)->asDict();
        for (const Value& key : QOBUtil::getSortedKeys(**it)) {
            if (!key.isText() || key.asText().starts_with("_")) continue;
            Value v = strings->at(key);
            // null, arrays and objects are not texts and are left out
            if (v.isText() || v.isNumber() || v.isBool()) L::set(key.asText(), v.toString());
        }
    }
}

}  // namespace

void Localize::addStringsJSON(std::string_view jsonSource) {
    Value root = Json::parse(jsonSource);
    if (!PreferredLocales || !root.isDict()) return;

    // Keys in text order, so that of "EN" and "en" the same one wins every run.
    Locales locales;
    for (const Value& key : QOBUtil::getSortedKeys(root)) locales[lower(key.toString())] = root.asDict()->at(key);
    // A regional entry also serves its plain language when that has none.
    Locales aliases;
    for (const auto& [name, strings] : locales) {
        size_t dash = name.find('-');
        if (dash == std::string::npos || strings.isNullish()) continue;
        std::string language = name.substr(0, dash);
        if (!held(locales, language) && !aliases.count(language)) aliases[language] = strings;
    }
    for (const auto& [language, strings] : aliases) locales[language] = strings;

    for (const std::string& name : *PreferredLocales) {
        if (const Value* strings = held(locales, name)) {
            addLocaleStrings(locales, *strings);
            return;
        }
    }
}

void Localize::reset() {
    PreferredLocales.reset();
    L::destroy();
}

}  // namespace qob

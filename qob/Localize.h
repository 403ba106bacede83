#pragma once
// Decides once per run in which order locales are preferred, and fills the
// string table L from a JSON text of several locales.
//
// Strings JSON: {"en": {"id": "text", ...}, "en-GB": {"_parent": "en", ...}}.
// Locale keys in any case; keys beginning with "_" are not text IDs;
// "_parent" names a locale of the same text whose strings are inherited.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qob {

class Localize {
public:
    Localize() = delete;

    // Lower-case locale names in order of preference; none until init.
    static std::optional<std::vector<std::string>> PreferredLocales;
    // Appended last to every preference list; may be changed before init.
    static std::string DefaultLanguage;

    // Only the first call of a run has an effect: builds PreferredLocales
    // from `locale`, the system's preferred languages and DefaultLanguage,
    // and creates L.
    static void init(const std::optional<std::string>& locale = std::nullopt);
    // Adds the strings of the first preferred locale that `jsonSource` holds.
    // A malformed text raises SyntaxError saying where it went wrong; before
    // init nothing is added.
    static void addStringsJSON(std::string_view jsonSource);

    // The preference list built from explicit candidates (init's steps 2-4).
    static std::vector<std::string> buildPreferenceList(const std::optional<std::string>& locale,
                                                        const std::vector<std::string>& systemLanguages,
                                                        const std::string& defaultLanguage);
    // For tests: back to the state before init (also removes L).
    static void reset();
};

}  // namespace qob

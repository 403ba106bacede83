/*
 * Checks how the list of preferred locales is built and how it selects strings from JSON for the
 * table L. buildPreferenceList is tested by its result alone, init together with the environment
 * it reads, and the loading tests with a list they set themselves. Localize and L keep static
 * state, so the tests that touch it call Localize::reset to start or finish with none.
 */
#include "qob/Localize.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "qob/L.h"
#include "runtime/Error.h"

using qob::L;
using qob::Localize;
using Names = std::vector<std::string>;

TEST(LocalizePreferences, BuildsTheList) {
    // The explicit locale comes first, then the system's, then the default, all in lower case and
    // without repeats. "pt-BR" with the system list pt-BR, en-US gives pt-br, pt, en-us, en. The
    // plain language is the part before the first hyphen, so zh-Hant-TW yields zh and not zh-hant.
    struct Case {
        std::optional<std::string> locale;
        Names system;
        Names expected;
    } cases[] = {
        {std::nullopt, {"en-GB", "fr-FR", "fr"}, {"en-gb", "en", "fr-fr", "fr"}},
        {"pt-BR", {"pt-BR", "en-US"}, {"pt-br", "pt", "en-us", "en"}},
        // The plain language comes after the run of its regional variants.
        {std::nullopt, {"en-GB", "en-US"}, {"en-gb", "en-us", "en"}},
        {std::nullopt, {}, {"en"}},
        {"DE", {"de-AT"}, {"de", "de-at", "en"}},
        {std::nullopt, {"zh-Hant-TW", "ja"}, {"zh-hant-tw", "zh", "ja", "en"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Localize::buildPreferenceList(c.locale, c.system, "en"), c.expected);
    EXPECT_EQ(Localize::buildPreferenceList(std::nullopt, {"fr-FR"}, "DE"), (Names{"fr-fr", "fr", "de"}));
}

TEST(LocalizePreferences, OnlyTheFirstInitCounts) {
    Localize::reset();
    EXPECT_FALSE(L::exists());
    setenv("LANG", "fr_CA.UTF-8", 1);
    // These variables take precedence over LANG, so a value inherited from the machine running the
    // test could change the list.
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    Localize::init("pt-BR");
    ASSERT_TRUE(Localize::PreferredLocales);
    EXPECT_EQ(*Localize::PreferredLocales, (Names{"pt-br", "pt", "fr-ca", "fr", "en"}));
    EXPECT_TRUE(L::exists());
    L::set("a", "A");
    Localize::init("de");
    EXPECT_EQ(*Localize::PreferredLocales, (Names{"pt-br", "pt", "fr-ca", "fr", "en"}));
    EXPECT_EQ(L::get("a"), "A");  // the table is not recreated either
    Localize::reset();
}

namespace {

// A run with a fixed preference list and a fresh, empty L.
class LocalizeStrings : public ::testing::Test {
protected:
    void SetUp() override { use({"en-gb", "en"}); }
    void TearDown() override { Localize::reset(); }
    static void use(Names preferred) {
        // Resetting first drops the previous list and table, so a test can call use again halfway
        // and start with an empty L. Setting the list directly keeps the environment out of it.
        Localize::reset();
        Localize::PreferredLocales = std::move(preferred);
        L::create();
    }
};

}  // namespace

TEST_F(LocalizeStrings, ParentFirstThenOwnStrings) {
    // The strings of "en" are loaded first and those of "en-GB" written over them, so "b" ends as
    // "B2". Locale names match in any case, and keys with a leading underscore never become
    // strings, which leaves two.
    Localize::addStringsJSON(R"({"EN": {"a": "A", "b": "B"},
                                 "en-GB": {"_parent": "en", "b": "B2", "_note": "x"}})");
    EXPECT_EQ(L::get("a"), "A");
    EXPECT_EQ(L::get("b"), "B2");
    EXPECT_FALSE(L::has("_note"));
    EXPECT_FALSE(L::has("_parent"));
    EXPECT_EQ(L::size(), 2u);
}

TEST_F(LocalizeStrings, RegionalEntryServesItsLanguage) {
    use({"de", "en"});
    Localize::addStringsJSON(R"({"de-AT": {"hi": "Servus"}, "en": {"hi": "Hello"}})");
    EXPECT_EQ(L::get("hi"), "Servus");
}

TEST_F(LocalizeStrings, PlainLanguageEntryWinsOverAlias) {
    use({"de", "en"});
    Localize::addStringsJSON(R"({"de-AT": {"hi": "Servus"}, "DE": {"hi": "Hallo"}})");
    EXPECT_EQ(L::get("hi"), "Hallo");
}

TEST_F(LocalizeStrings, NoPreferredLocaleLeavesLUnchanged) {
    L::set("keep", "me");
    Localize::addStringsJSON(R"({"fr": {"keep": "moi"}, "es": null})");
    EXPECT_EQ(L::get("keep"), "me");
    EXPECT_EQ(L::size(), 1u);
}

TEST_F(LocalizeStrings, NullLocaleIsSkippedForTheNextPreference) {
    Localize::addStringsJSON(R"({"en-gb": null, "en": {"a": "A"}})");
    EXPECT_EQ(L::get("a"), "A");
}

TEST_F(LocalizeStrings, UnknownParentOrCycleEndsTheChain) {
    // The parent "xx" has no entry, so the chain ends there and the locale's own strings still
    // load.
    Localize::addStringsJSON(R"({"en-gb": {"_parent": "xx", "a": "A"}})");
    EXPECT_EQ(L::get("a"), "A");
    use({"en-gb", "en"});
    // The two entries name each other as parent. The chain has to stop when it returns to en-GB,
    // with "en" loaded first and "en-gb" over it.
    Localize::addStringsJSON(R"({"en-gb": {"_parent": "en", "a": "gb"},
                                 "en": {"_parent": "en-GB", "a": "en", "b": "B"}})");
    EXPECT_EQ(L::get("a"), "gb");
    EXPECT_EQ(L::get("b"), "B");
}

// Each locale the parent of the one before: the chain's length is no danger
// to the stack, and the nearest locale still wins.
TEST_F(LocalizeStrings, LongParentChainLoadsEveryLink) {
    const int links = 200000;
    std::string json = "{";
    for (int i = 0; i < links; ++i) {
        json += "\"l" + std::to_string(i) + "\": {\"_parent\": \"l" + std::to_string(i + 1) + "\", \"k" +
                std::to_string(i) + "\": \"v\", \"who\": \"" + std::to_string(i) + "\"},";
    }
    // Replaces the comma after the last entry with the closing brace.
    json.back() = '}';
    use({"l0"});
    Localize::addStringsJSON(json);
    // Each link adds a key of its own, and "who" is shared by all of them. The last link names a
    // parent that does not exist, which ends the chain.
    EXPECT_EQ(L::size(), size_t(links) + 1);
    EXPECT_EQ(L::get("who"), "0");
    EXPECT_EQ(L::get("k" + std::to_string(links - 1)), "v");
}

TEST_F(LocalizeStrings, LaterWritesReplaceAndNonTextsAreHandled) {
    L::set("a", "old");
    // Numbers and booleans are stored as their text, while null and objects are left out.
    Localize::addStringsJSON(R"({"en": {"a": "new", "n": 3, "t": true, "z": null, "o": {}}})");
    EXPECT_EQ(L::get("a"), "new");
    EXPECT_EQ(L::get("n"), "3");
    EXPECT_EQ(L::get("t"), "true");
    EXPECT_FALSE(L::has("z"));
    EXPECT_FALSE(L::has("o"));
}

TEST_F(LocalizeStrings, ParseErrorSaysWhere) {
    L::set("keep", "me");
    try {
        Localize::addStringsJSON("{\"en\": {\"a\": \"A\",\n  }}");
        FAIL() << "no error";
    } catch (const runtime::Error& e) {
        EXPECT_NE(e.message().find("line 2, column 3"), std::string::npos) << e.message();
        EXPECT_EQ(e.message().find("json.exception"), std::string::npos) << e.message();
    }
    // A failed parse must leave the strings already in the table untouched.
    EXPECT_EQ(L::get("keep"), "me");
    EXPECT_THROW(Localize::addStringsJSON(""), runtime::Error);
}

TEST(LocalizeBeforeInit, AddsNothing) {
    Localize::reset();
    // No preference list exists before init, so nothing is chosen and no table is created. Asking
    // for a key without a table answers false.
    Localize::addStringsJSON(R"({"en": {"a": "A"}})");
    EXPECT_FALSE(L::exists());
    EXPECT_FALSE(L::has("a"));
}

#include "qob/Localize.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "qob/L.h"

using qob::L;
using qob::Localize;
using Names = std::vector<std::string>;

TEST(LocalizePreferences, BuildsTheList) {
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

/*
 * Checks how locale names become lower-case language tags and in which order the environment
 * supplies them. The tests change variables of the whole process, so each sets or clears all four
 * that matter before it reads.
 */
#include "runtime/SystemLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>

using runtime::SystemLocale;

TEST(SystemLocale, NormalizesPosixNames) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"de_AT.UTF-8", "de-at"},
        {"de_AT@euro", "de-at"},
        {"pt_BR", "pt-br"},
        {"fr", "fr"},
        {"en-GB", "en-gb"},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
        {"", ""},
    };
    // The encoding after the dot and the modifier after the at sign are dropped; C and POSIX name
    // no language and give empty text.
    for (const auto& c : cases) EXPECT_EQ(SystemLocale::normalize(c.in), c.out) << c.in;
}

TEST(SystemLocale, EnvironmentInPrecedenceOrder) {
    setenv("LANGUAGE", "fr_CA:fr::en_GB", 1);
    setenv("LC_ALL", "C", 1);
    setenv("LC_MESSAGES", "de_AT.UTF-8", 1);
    setenv("LANG", "fr_CA.UTF-8", 1);
    // LANGUAGE supplies its colon-separated entries first. LC_ALL=C adds nothing but does not end
    // the search, and LANG repeats fr-ca, which is listed once.
    EXPECT_EQ(SystemLocale::fromEnvironment(), (std::vector<std::string>{"fr-ca", "fr", "en-gb", "de-at"}));

    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
    EXPECT_TRUE(SystemLocale::fromEnvironment().empty());
}

TEST(SystemLocale, PreferredLanguagesReadTheSystem) {
    // Under this test's environment SDL reads the same variables.
    setenv("LANG", "es_MX.UTF-8", 1);
    // These would take precedence over LANG.
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    std::vector<std::string> list = SystemLocale::preferredLanguages();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], "es-mx");
}

/*
 * Feeds short config texts to parseConfig and checks the resulting Dict together with the debug
 * lines captured while parsing.
 */
#include "qob/ConfigProperties.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

using qob::ConfigProperties;

TEST(ConfigProperties, ParsesLinesAndWarnsAboutBadOnes) {
    testsupport::DebugCapture capture;
    auto config = ConfigProperties::parseConfig("  Name = Value  \r\n#c\n\nbad line\nx=1=2\nX=3\n=empty key\nv=");
    // Keys are trimmed and lowercased, so "X=3" overwrites the 1 stored by "x=1=2". The line
    // "=empty key" is kept under an empty key.
    EXPECT_EQ(config->toString(), "Dict(:empty key, name:Value, v:, x:3)");
    EXPECT_EQ(config->parent(), nullptr);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], "Invalid config line: bad line");

    auto tricky = ConfigProperties::parseConfig("a=1=2");
    EXPECT_EQ(tricky->at("a").toString(), "1");  // not "1=2"

    // Lowercasing reaches past ASCII: the bytes C3 84 become C3 A4.
    auto accented = ConfigProperties::parseConfig("\xC3\x84PFEL=1");  // ÄPFEL
    EXPECT_TRUE(accented->has("\xC3\xA4pfel"));
}

TEST(ConfigProperties, EmptyTextIsLoggedAndGivesNothing) {
    testsupport::DebugCapture capture;
    auto config = ConfigProperties::parseConfig("");
    EXPECT_TRUE(config->empty());
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Parsed empty config file"}));
}

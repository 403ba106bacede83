/*
 * Feeds argument lists to LaunchOptions::parse and checks the options it returns. On success the
 * result is dereferenced like a pointer. On failure it tests false and the reason is in the
 * caller's error string. Arguments the parser does not recognise are handed on in appArguments.
 */
#include "runtime/LaunchOptions.h"

#include <gtest/gtest.h>

using runtime::LaunchOptions;

TEST(LaunchOptions, ParsesRuntimeOptionsAndPassesTheRestOn) {
    std::string error;
    // "-level" and "3" sit between runtime options and must come out together, in order, as the
    // application's own arguments.
    auto o = LaunchOptions::parse(
        {"--headless", "--frames", "120", "-level", "3", "--virtual-time", "--random-seed", "42", "--window", "800x600",
         "--screenshot", "10:a.png", "--screenshot", "20:b.png", "--log", "x.log", "--record", "s.txt", "--touch"},
        error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_TRUE(o->touch);
    // A second parse without --touch shows that the flag is off unless asked for.
    EXPECT_FALSE(LaunchOptions::parse({"--headless"}, error)->touch);
    EXPECT_TRUE(o->virtualTime);
    EXPECT_EQ(o->frames, 120);
    EXPECT_EQ(*o->randomSeed, 42u);
    EXPECT_EQ(o->windowWidth, 800);
    EXPECT_EQ(o->windowHeight, 600);
    // A repeated --screenshot adds an entry; the assertion stops the test before index 1 is read
    // from a shorter list.
    ASSERT_EQ(o->screenshots.size(), 2u);
    EXPECT_EQ(o->screenshots[1].frame, 20u);
    EXPECT_EQ(o->screenshots[1].file, "b.png");
    EXPECT_EQ(o->logFile, "x.log");
    EXPECT_EQ(o->recordFile, "s.txt");
    EXPECT_EQ(o->appArguments, (std::vector<std::string>{"-level", "3"}));
    EXPECT_FALSE(o->help);
    EXPECT_FALSE(o->version);
    EXPECT_TRUE(LaunchOptions::parse({"--version"}, error)->version);
}

TEST(LaunchOptions, MalformedValuesAreRejectedWithAReason) {
    // "0x10" has the WIDTHxHEIGHT shape but fails on its zero width.
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"--frames"}, "--frames needs a value"},           {{"--record"}, "--record needs a value"},
        {{"--frames", "ten"}, "--frames expects"},          {{"--frames", "-3"}, "--frames expects"},
        {{"--window", "800"}, "--window expects"},          {{"--window", "0x10"}, "--window expects"},
        {{"--window", "8193x600"}, "each 1 to 8192"},  // more than a back buffer can hold
        {{"--screenshot", "abc"}, "--screenshot expects"},  {{"--screenshot", "0:x.png"}, "a frame from 1 up"},
        {{"--random-seed", "x1"}, "--random-seed expects"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so an earlier message cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(LaunchOptions::parse(c.args, error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
    std::string error;
    // Both limits are inclusive: 8192 passes where 8193 fails, and frame 1 where 0 fails.
    auto largest = LaunchOptions::parse({"--window", "8192x8192", "--screenshot", "1:a.png"}, error);
    ASSERT_TRUE(largest) << error;
    EXPECT_EQ(largest->windowWidth, 8192);
}

TEST(LaunchOptions, LoseContextTakesAListOfFrames) {
    std::string error;
    // Repeats append: 30, then 400 and 1200, give three frames.
    auto o = LaunchOptions::parse({"--lose-context", "30", "--lose-context", "400,1200"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->loseContextFrames, (std::vector<uint64_t>{30, 400, 1200}));
    EXPECT_TRUE(o->appArguments.empty());
    EXPECT_TRUE(LaunchOptions::parse({}, error)->loseContextFrames.empty());
    // One bad or empty entry rejects the whole list, so "3,,4" does not yield 3 and 4.
    for (const char* bad : {"", "0", "x", "12,", ",12", "3,,4", "-1", "5;6"}) {
        EXPECT_FALSE(LaunchOptions::parse({"--lose-context", bad}, error)) << bad;
        EXPECT_NE(error.find("--lose-context expects FRAME[,FRAME...]"), std::string::npos) << error;
    }
    // A missing value has its own message, unlike the empty string above.
    EXPECT_FALSE(LaunchOptions::parse({"--lose-context"}, error));
    EXPECT_EQ(error, "--lose-context needs a value");
    EXPECT_NE(std::string(LaunchOptions::usage()).find("--lose-context N[,N..]"), std::string::npos);
}

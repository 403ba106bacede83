#include "qob/SeededRand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using qob::SeededRand;

TEST(SeededRand, SeedingKeepsTheDoublePrecisionRounding) {
    SeededRand r(1);
    EXPECT_EQ(r.word(0), 1u);
    EXPECT_EQ(r.word(1), 0x6C078966u);
    // Exact 32-bit arithmetic would give 0xDD5254A4 here.
    EXPECT_EQ(r.word(2), 0xDD525400u);
    EXPECT_EQ(r.word(3), 0xF085C000u);
}

TEST(SeededRand, FirstWordsOfSeedOne) {
    SeededRand r(1);
    EXPECT_EQ(r.rand(), 2253058195u);
    EXPECT_EQ(r.rand(), 108025996u);
    EXPECT_EQ(r.rand(), 2437357924u);
}

TEST(SeededRand, NegativeSeedIsTakenAsItsBitPattern) {
    SeededRand a(-1);
    EXPECT_EQ(a.word(0), 0xFFFFFFFFu);
    // x = 0xFFFFFFFC read as -4: p = -4 * 1812433253 + 1 = -7249733011, whose
    // non-negative remainder modulo 2^32 is 1340201581.
    EXPECT_EQ(a.word(1), 1340201581u);
}

TEST(SeededRand, SequenceSurvivesTheRegenerationBoundary) {
    // Two generators of one seed agree across several regenerations of the state.
    SeededRand a(19), b(19);
    for (int i = 0; i < 624 * 3 + 5; ++i) ASSERT_EQ(a.rand(), b.rand());
}

// Every draw consumes exactly one word: after a draw of any kind the next
// raw word equals the second word of a fresh generator.
TEST(SeededRand, EveryDrawConsumesOneWord) {
    SeededRand ref(7);
    ref.rand();
    uint32_t second = ref.rand();
    struct Case {
        const char* name;
        void (*draw)(SeededRand&);
    } cases[] = {
        {"random", [](SeededRand& r) { r.random(); }},
        {"randNumber", [](SeededRand& r) { r.randNumber(10); }},
        {"randSpread", [](SeededRand& r) { r.randSpread(10); }},
        {"randRange", [](SeededRand& r) { r.randRange(-3, 9); }},
        {"randRangeFloat", [](SeededRand& r) { r.randRangeFloat(-3, 9); }},
        {"randUint", [](SeededRand& r) { r.randUint(5); }},
        {"randUint(0)", [](SeededRand& r) { EXPECT_EQ(r.randUint(0), 0u); }},
        {"randomHex(1)", [](SeededRand& r) { r.randomHex(1); }},
    };
    for (const auto& c : cases) {
        SeededRand r(7);
        c.draw(r);
        EXPECT_EQ(r.rand(), second) << c.name;
    }
}

TEST(SeededRand, DerivedDrawsFollowTheWords) {
    SeededRand words(1), r(1);
    uint32_t w1 = words.rand(), w2 = words.rand(), w3 = words.rand(), w4 = words.rand();
    EXPECT_DOUBLE_EQ(r.random(), w1 / 4294967295.0);
    EXPECT_DOUBLE_EQ(r.randSpread(2), w2 / 4294967295.0 * 2 * 2 - 2);
    EXPECT_EQ(r.randUint(1000), w3 % 1000);
    // Truncation toward zero, not floor.
    double v = w4 / 4294967295.0 * (10 - (-10)) + (-10);
    EXPECT_EQ(r.randRange(-10, 10), static_cast<int>(v));
}

TEST(SeededRand, RandRangeTruncatesTowardZero) {
    // Over a range spanning 0, 0 collects both (-1, 0] and [0, 1): about twice
    // as often as any other value; the maximum itself only at random() == 1.
    SeededRand r(3);
    int counts[21] = {};
    for (int i = 0; i < 40000; ++i) {
        int v = r.randRange(-10, 10);
        ASSERT_GE(v, -10);
        ASSERT_LE(v, 10);
        counts[v + 10]++;
    }
    EXPECT_GT(counts[10], 1.6 * counts[5]);
    EXPECT_GT(counts[10], 1.6 * counts[15]);
}

TEST(SeededRand, RandomHexIsLowerCaseHex) {
    SeededRand r(42), words(42);
    std::string hex = r.randomHex(32);
    ASSERT_EQ(hex.size(), 32u);
    for (char c : hex) {
        uint32_t w = words.rand() % 16;
        EXPECT_EQ(c, "0123456789abcdef"[w]);
    }
}

TEST(SeededRand, ShuffleMovesEveryElementAndConsumesOneWordEach) {
    SeededRand r(5);
    std::vector<int> two{1, 2};
    r.arrayShuffle(two);
    EXPECT_EQ(two, (std::vector<int>{2, 1}));

    std::vector<int> v(50);
    for (int i = 0; i < 50; ++i) v[i] = i;
    SeededRand s(9), ref(9);
    s.arrayShuffle(v);
    for (int i = 0; i < 50; ++i) EXPECT_NE(v[i], i);
    for (int i = 0; i < 50; ++i) ref.rand();
    EXPECT_EQ(s.rand(), ref.rand());
    std::sort(v.begin(), v.end());
    for (int i = 0; i < 50; ++i) EXPECT_EQ(v[i], i);
}

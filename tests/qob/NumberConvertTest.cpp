/*
 * Pins two conversions that follow the ECMAScript number rules: storing a double in a 32-bit
 * integer, and writing a double as text.
 */
#include "qob/NumberConvert.h"

#include <gtest/gtest.h>

#include <cmath>

// The fraction is cut toward zero, then the value wraps modulo 2^32: -3.9 becomes -3, which is
// 4294967296 - 3 = 4294967293 when unsigned.
TEST(NumberConvert, IntegerStoresTruncateAndWrap) {
    struct Case {
        double in;
        int32_t i32;
        uint32_t u32;
    } cases[] = {
        {3.9, 3, 3},
        {-3.9, -3, 4294967293u},
        {4294967296.0 + 5, 5, 5},
        {2147483648.0, -2147483648, 2147483648u},
        {-1, -1, 4294967295u},
        {NAN, 0, 0},
        {INFINITY, 0, 0},
        {-0.5, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qob::toInt32(c.in), c.i32) << c.in;
        EXPECT_EQ(qob::toUint32(c.in), c.u32) << c.in;
    }
}

// Exponent form begins at 1e21 and below 1e-6, so 1e20 is written out in full.
TEST(NumberConvert, TextForm) {
    struct Case {
        double in;
        const char* out;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {3, "3"},
        {-2, "-2"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {1e-7, "1e-7"},
        {0.000001, "0.000001"},
        {123.456, "123.456"},
        {1.2345e-10, "1.2345e-10"},
        {-1.5e300, "-1.5e+300"},
        {NAN, "NaN"},
        {INFINITY, "Infinity"},
        {-INFINITY, "-Infinity"},
        {0.30000000000000004, "0.30000000000000004"},
    };
    for (const auto& c : cases) EXPECT_EQ(qob::numberToString(c.in), c.out) << c.out;
}

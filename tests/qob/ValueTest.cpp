/*
 * Pins down how a dynamically typed value prints, compares, hashes and converts, mostly through
 * tables of cases. Three comparisons are kept apart: operator==, which must agree with hash() so
 * that values can serve as keys, strictEquals and looseEquals. They part ways over NaN and over
 * text against numbers. The last test fixes the order of text, which goes by UTF-16 units and not
 * by UTF-8 bytes.
 */
#include "qob/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

#include "qob/Dict.h"

using qob::Value;

TEST(Value, KindsAndTextForm) {
    // The kind follows the C++ type and not the number held: 3 is INT, while -7.0 is NUMBER yet
    // prints without a fraction. 4000000000 does not fit a signed 32-bit integer and becomes
    // NUMBER. Undefined and null print their names on their own but nothing inside an array.
    struct Case {
        Value v;
        Value::Kind kind;
        const char* text;
    } cases[] = {
        {Value(), Value::Kind::UNDEFINED, "undefined"},
        {Value::null(), Value::Kind::NULL_VALUE, "null"},
        {Value(true), Value::Kind::BOOLEAN, "true"},
        {Value(false), Value::Kind::BOOLEAN, "false"},
        {Value(3), Value::Kind::INT, "3"},
        {Value(-7.0), Value::Kind::NUMBER, "-7"},
        {Value(0.1), Value::Kind::NUMBER, "0.1"},
        {Value(1e21), Value::Kind::NUMBER, "1e+21"},
        {Value(1e-7), Value::Kind::NUMBER, "1e-7"},
        {Value(NAN), Value::Kind::NUMBER, "NaN"},
        {Value(-INFINITY), Value::Kind::NUMBER, "-Infinity"},
        {Value(uint32_t{4000000000u}), Value::Kind::NUMBER, "4000000000"},
        {Value("hi"), Value::Kind::TEXT, "hi"},
        {Value::array({1, Value(), "x", Value::null(), 2.5}), Value::Kind::ARRAY, "1,,x,,2.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.v.kind(), c.kind) << c.text;
        EXPECT_EQ(c.v.toString(), c.text);
    }
    auto d = qob::Dict::create();
    d->set("k", 1);
    EXPECT_EQ(Value(d).toString(), "Dict(k:1)");
}

TEST(Value, KeyEqualityAndHashAgree) {
    // Same contents, separate arrays: as keys, arrays are compared by identity.
    auto a1 = Value::array({1});
    auto a2 = Value::array({1});
    struct Case {
        Value a, b;
        bool equal;
    } cases[] = {
        {Value(3), Value(3.0), true},
        {Value(0), Value(-0.0), true},
        {Value(NAN), Value(NAN), true},
        {Value("3"), Value(3), false},
        {Value("ab"), Value(std::string("ab")), true},
        {Value(true), Value(1), false},
        {Value(), Value::null(), false},
        {a1, a1, true},
        {a1, a2, false},
        {Value(2.5), Value(2), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.toString() << " vs " << c.b.toString();
        // Equal keys must hash alike even across kinds, as with 3 and 3.0, or a hash table would
        // miss them. Unequal keys may collide, so their hashes are not compared.
        if (c.equal) {
            EXPECT_EQ(c.a.hash(), c.b.hash()) << c.a.toString();
        }
    }
    std::unordered_set<Value, qob::ValueHash> keys{Value(3), Value(3.0), Value("3")};
    // 3 and 3.0 fall together into one key, and the text "3" remains a second.
    EXPECT_EQ(keys.size(), 2u);
}

TEST(Value, LooseAndStrictEquality) {
    EXPECT_TRUE(Value(5).looseEquals(Value("5")));
    EXPECT_TRUE(Value("0x10").looseEquals(Value(16)));
    EXPECT_FALSE(Value(5).strictEquals(Value("5")));
    EXPECT_TRUE(Value(5).strictEquals(Value(5.0)));
    // NaN differs from itself here, although operator== treats two NaN values as the same key.
    EXPECT_FALSE(Value(NAN).strictEquals(Value(NAN)));
    EXPECT_TRUE(Value().looseEquals(Value::null()));
    EXPECT_FALSE(Value("a").looseEquals(Value("b")));
}

TEST(Value, ConversionsAndFunctions) {
    EXPECT_DOUBLE_EQ(Value(" 12.5 ").toNumber(), 12.5);
    EXPECT_EQ(Value("").toNumber(), 0);
    // The whole text has to be numeric: outer spaces are ignored and empty text counts as 0, but a
    // trailing unit gives NaN instead of 12.
    EXPECT_TRUE(std::isnan(Value("12px").toNumber()));
    EXPECT_EQ(Value("-Infinity").toNumber(), -INFINITY);
    EXPECT_EQ(Value(3.9).toInt(), 3);
    // The conversion wraps modulo 2^32: 4294967297 is 2^32 + 1, which leaves 1.
    EXPECT_EQ(Value(4294967297.0).toInt(), 1);
    EXPECT_FALSE(Value("").toBool());
    EXPECT_FALSE(Value(NAN).toBool());
    // Text is true when it is not empty, even if its number would be 0.
    EXPECT_TRUE(Value("0").toBool());

    auto f = qob::makeFunction([](const std::vector<Value>& args) { return Value(args.size()); });
    Value fv(f);
    EXPECT_EQ(fv.call({1, 2}).toInt(), 2);
    EXPECT_TRUE(fv == Value(f));
    // Functions compare by identity, so a separately made one is a different value.
    EXPECT_FALSE(fv == Value(qob::makeFunction([](const std::vector<Value>&) { return Value(); })));
    // Calling a value that is not a function yields undefined instead of an error.
    EXPECT_TRUE(Value(1).call().isUndefined());
}

TEST(Value, TextOrderIsUtf16CodeUnits) {
    EXPECT_TRUE(qob::lessUtf16("A", "a"));
    EXPECT_TRUE(qob::lessUtf16("a", "ab"));
    EXPECT_FALSE(qob::lessUtf16("ab", "ab"));
    // U+1F600 is a surrogate pair (D83D ...) and sorts before U+FF01 in UTF-16,
    // though its UTF-8 bytes sort after.
    EXPECT_TRUE(qob::lessUtf16("\xF0\x9F\x98\x80", "\xEF\xBC\x81"));
    // Malformed UTF-8 that reads as the same units still orders strictly,
    // one way only.
    EXPECT_NE(qob::lessUtf16("\xDE\x47", "\xDE\x07"), qob::lessUtf16("\xDE\x07", "\xDE\x47"));
}

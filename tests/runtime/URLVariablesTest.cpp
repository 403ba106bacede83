/*
 * Tests decoding and encoding of URL query text as an ordered list of name and value pairs.
 */
#include "runtime/URLVariables.h"

#include <gtest/gtest.h>

using runtime::URLVariables;
using Pairs = std::vector<URLVariables::Pair>;

TEST(URLVariables, Decodes) {
    struct Case {
        const char* text;
        Pairs pairs;
    } cases[] = {
        {"a=1&b=x%20y", {{"a", "1"}, {"b", "x y"}}},
        {"level=3&debug=1\n", {{"level", "3"}, {"debug", "1"}}},
        {"name=Sam+Lee&sym=%26%3d%c3%a9", {{"name", "Sam Lee"}, {"sym", "&=\xC3\xA9"}}},
        {"a=&&b", {{"a", ""}, {"b", ""}}},
        {"bad=%zz%4", {{"bad", "%zz%4"}}},
        {"x=1=2", {{"x", "1=2"}}},
        {"", {}},
    };
    // Only the first equals sign splits a pair, empty pieces between ampersands are skipped, and a
    // malformed escape such as %zz stays as text.
    for (const auto& c : cases) EXPECT_EQ(URLVariables::decode(c.text), c.pairs) << c.text;
}

TEST(URLVariables, EncodeRoundTrips) {
    Pairs pairs{{"a b", "1&2=3"}, {"\xC3\xA9", "~x"}};
    // A space is written as %20, though decoding also accepts a plus sign.
    EXPECT_EQ(URLVariables::encode(pairs), "a%20b=1%262%3D3&%C3%A9=~x");
    EXPECT_EQ(URLVariables::decode(URLVariables::encode(pairs)), pairs);
}

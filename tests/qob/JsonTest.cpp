// JSON text to framework values and back.
#include "qob/Json.h"

#include <gtest/gtest.h>

#include <cmath>

#include "qob/Dict.h"
#include "qob/Error.h"
#include "qob/Vector2D.h"

using qob::Dict;
using qob::DictPtr;
using qob::Json;
using qob::Value;

// One document covers number kinds, escapes, nulls, nesting and repeated keys, and each member is
// read back through the dictionary.
TEST(Json, ParsesIntoValues) {
    Value v = Json::parse(R"({"n": 3, "big": 3000000000, "neg": -2147483648, "f": 1.0, "e": 2.5e-3,
                             "s": "caf\u00e9 \"x\"", "t": true, "z": null, "list": [1, [], {}],
                             "o": {"inner": {"k": "v"}}, "dup": 1, "dup": 2})");
    DictPtr d = v.asDict();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->at("n").isInt());
    EXPECT_EQ(d->at("n"), Value(3));
    // 3000000000 is above the int32 maximum of 2147483647, so it is kept as a real, while
    // -2147483648 just fits and stays an integer.
    EXPECT_FALSE(d->at("big").isInt());
    EXPECT_EQ(d->at("big").toNumber(), 3000000000.0);
    EXPECT_TRUE(d->at("neg").isInt());
    EXPECT_EQ(d->at("neg").toInt(), INT32_MIN);
    EXPECT_FALSE(d->at("f").isInt());  // written as a real
    EXPECT_EQ(d->at("e").toNumber(), 0.0025);
    EXPECT_EQ(d->at("s").asText(), "caf\xC3\xA9 \"x\"");
    EXPECT_TRUE(d->at("t").strictEquals(true));
    EXPECT_TRUE(d->at("z").isNull());
    EXPECT_FALSE(d->contains("missing"));
    EXPECT_EQ(d->at("dup"), Value(2));  // the last of repeated keys
    auto list = d->at("list").asArray();
    // The asserts on the pointer and the size stop the test before the indexing below could go
    // through null or past the end.
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_TRUE((*list)[1].isArray());
    EXPECT_TRUE((*list)[2].isDict());
    // Nested objects are plain dictionaries: no parent to fall back to.
    DictPtr inner = d->at("o").asDict()->at("inner").asDict();
    ASSERT_TRUE(inner);
    EXPECT_FALSE(inner->parent());
    EXPECT_EQ(inner->at("k"), Value("v"));
    EXPECT_TRUE(Json::parse(" 7 ").strictEquals(7));
    EXPECT_TRUE(Json::parse("\"x\"").strictEquals("x"));
}

// Lines and columns count from 1. In "{"a" 1}" the digit is the sixth character, and there the
// missing colon is noticed. In "[01]" the 0 is already a whole number, so the 1 in column 3 is the
// error. In the last row 512 nested arrays are accepted and the 513th bracket is reported.
TEST(Json, MalformedTextSaysWhere) {
    struct Case {
        std::string text, where;
    } cases[] = {
        {"{\"a\": 1,\n  }", "line 2, column 3"},
        {"", "line 1, column 1"},
        {"[1] x", "line 1, column 5"},
        {"{\"a\" 1}", "line 1, column 6"},
        {"[1,\n2,\n\"\xFF\"]", "line 3, column 2"},  // not UTF-8
        {"{'a': 1}", "line 1, column 2"},
        {"[01]", "line 1, column 3"},
        {"\n\n" + std::string(600, '[') + std::string(600, ']'), "line 3, column 513"},
    };
    for (const auto& c : cases) {
        try {
            Json::parse(c.text);
            // Reached only when parse returns normally. It records the failure without leaving the
            // loop, so the remaining rows still run.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const qob::SyntaxError& e) {
            EXPECT_NE(e.message().find(c.where), std::string::npos) << e.message();
            EXPECT_TRUE(e.message().starts_with("JSON parse error at ")) << e.message();
            EXPECT_EQ(e.name(), "SyntaxError");
        }
    }
    // Nesting up to the limit is fine.
    EXPECT_TRUE(Json::parse(std::string(Json::MaxDepth, '[') + std::string(Json::MaxDepth, ']')).isArray());
}

// Undefined inside an array becomes null so that later elements keep their positions, but a
// dictionary entry that is undefined or a function is left out altogether. Keys come out sorted as
// text, not in the order they were set.
TEST(Json, Stringify) {
    auto d = Dict::create();
    d->set("b", Value::array({1, Value(), std::nan(""), 0.1, 1e21, "a\"b\n"}));
    // An object with declared fields is written as a JSON object of those fields.
    d->set("a", std::make_shared<qob::Vector2D>(1.5, -2));
    d->set("skipped", Value());
    d->set("fn", qob::makeFunction([](const std::vector<Value>&) { return Value(); }));
    d->set(3, Value::null());
    d->set("e", Dict::create());
    EXPECT_EQ(Json::stringify(Value(d)),
              R"({"3":null,"a":{"x":1.5,"y":-2},"b":[1,null,null,0.1,1e+21,"a\"b\n"],"e":{}})");
    EXPECT_EQ(Json::stringify(Json::parse(R"({"k": [1, {"x": []}]})"), 2),
              "{\n  \"k\": [\n    1,\n    {\n      \"x\": []\n    }\n  ]\n}");
    EXPECT_EQ(Json::stringify(Value()), "null");
    EXPECT_EQ(Json::stringify("\xC3\xA9"), "\"\xC3\xA9\"");
    // A shared part is written twice; a cycle is refused.
    Value shared = Value::array({1});
    EXPECT_EQ(Json::stringify(Value::array({shared, shared})), "[[1],[1]]");
    Value loop = Value::array();
    // The cycle runs through a second array, so comparing a container only with its direct
    // elements would not find it.
    loop.asArray()->push_back(Value::array({loop}));
    EXPECT_THROW(Json::stringify(loop), qob::TypeError);
    loop.asArray()->clear();  // shared cycles are broken by their owner
}

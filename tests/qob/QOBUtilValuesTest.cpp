// QOBUtil on framework values: defaults, clone, sorted keys, array
// membership, parseBoolean, declared members and object dumps.
#include <gtest/gtest.h>

#include <cmath>

#include "qob/ClassInfo.h"
#include "qob/Dict.h"
#include "qob/QOBUtil.h"
#include "qob/Reflectable.h"
#include "qob/Vector2D.h"

using qob::Array;
using qob::ClassInfo;
using qob::Dict;
using qob::QOBUtil;
using qob::Value;
using Strings = std::vector<std::string>;

namespace {

// A small class hierarchy with fields, a constant and a hidden field.
class Shape : public qob::Reflectable {
public:
    int32_t sides = 3;
    std::string name = "tri";
    // The member table is one per class. The virtual classInfo() returns that of the object's
    // actual class, so reflection through a base pointer still finds the derived fields.
    static const ClassInfo Class;
    const ClassInfo& classInfo() const override { return Class; }
};
// Defined ahead of Square::Class, which refers to it as its base; within one source file such
// objects are initialised in the order of their definitions.
const ClassInfo Shape::Class = ClassInfo("test::Shape")
                                   .field("sides", "int", &Shape::sides)
                                   .field("name", "String", &Shape::name)
                                   .staticConstant("MAX_SIDES", "int", 12)
                                   .staticField("Count", "int", [] { return Value(0); });

// Inherits the C++ fields of its base but declares name anew in its own table, so lookups must
// prefer the nearest declaration.
class Square : public Shape {
public:
    double side = 2;
    static const ClassInfo Class;
    const ClassInfo& classInfo() const override { return Class; }
};
// Here name is a getter that returns "square" and hides the inherited field, which still holds
// "tri". The entry given in full makes DIAGONALS a constant of instances, whereas MAX_SIDES
// belongs to the class.
const ClassInfo Square::Class = ClassInfo("test::Square", &Shape::Class)
                                    .field("side", "Number", &Square::side)
                                    .field("name", "String", [](const Value&) { return Value("square"); })
                                    .member({"DIAGONALS", "int", true, false, [](const Value&) { return Value(2); }});

// Keys are values and not just strings, so a test can put the integer 9 and the text "10" side by
// side.
Value dict(std::initializer_list<std::pair<Value, Value>> entries) {
    auto d = Dict::create();
    for (const auto& [k, v] : entries) d->set(k, v);
    return Value(d);
}

}  // namespace

// A lookup succeeds when the source itself holds the property, even with a null value. Array
// indexes may come as numbers or as text in their plain form, so "1" finds 20 but "01" does not.
// Index 2 is one past the end of the two-element array.
TEST(QOBUtilValues, GetWithDefaults) {
    auto parent = Dict::create();
    parent->set("inherited", 1);
    auto source = Dict::create(parent);
    source->set("a", 1);
    source->set("nothing", Value::null());
    Value src(source), arr = Value::array({10, 20}), vec(std::make_shared<qob::Vector2D>(3, 4));
    struct Case {
        Value property, source, expected;
    } cases[] = {
        {"a", src, 1},
        {"nothing", src, Value::null()},  // present, though null
        {"inherited", src, "def"},        // own entries only
        {"missing", src, "def"},
        {1, arr, 20},
        {"1", arr, 20},
        {2, arr, "def"},
        {"01", arr, "def"},
        {"y", vec, 4.0},  // a declared field
        {"z", vec, "def"},
        {"a", Value(), "def"},
    };
    for (const auto& c : cases) {
        // Strict comparison also checks the kind, so a text "1" in place of the number 1 would
        // fail.
        EXPECT_TRUE(QOBUtil::getWithDefault(c.property, c.source, "def").strictEquals(c.expected))
            << c.property.toString() << " -> " << QOBUtil::getWithDefault(c.property, c.source, "def").toString();
    }
    // With neither a source nor a default the answer is undefined.
    EXPECT_TRUE(QOBUtil::getWithDefault("a").isUndefined());
    // The source is asked first, then the defaults, then the last argument. So "a" gives 1 despite
    // the 99 here, "b" gives 2 and "c" falls through to 0.
    Value defaults = dict({{"b", 2}, {"a", 99}});
    EXPECT_EQ(QOBUtil::getWithDefaults("a", src, defaults, 0), Value(1));
    EXPECT_EQ(QOBUtil::getWithDefaults("b", src, defaults, 0), Value(2));
    EXPECT_EQ(QOBUtil::getWithDefaults("c", src, defaults, 0), Value(0));
    EXPECT_EQ(QOBUtil::getWithDefaults("b", Value(), defaults), Value(2));
}

// Arrays and dictionaries are copied in depth, while functions and other objects remain the same
// instances in the copy.
TEST(QOBUtilValues, CloneCopiesNestedContainersAndSharesTheRest) {
    auto fn = qob::makeFunction([](const std::vector<Value>&) { return Value(); });
    auto obj = std::make_shared<qob::Vector2D>(1, 2);
    Value inner = Value::array({1, "two"});
    // The same array is stored under two keys, to see whether the copy also holds one array twice
    // instead of two separate ones.
    Value source = dict({{"list", inner}, {"again", inner}, {"fn", fn}, {"obj", obj}, {3, 4.5}});

    Value copy = QOBUtil::clone(source);
    auto d = copy.asDict();
    ASSERT_TRUE(d);
    EXPECT_NE(d.get(), source.asDict().get());
    Value list = d->at("list");
    ASSERT_TRUE(list.isArray());
    EXPECT_NE(list.asArray().get(), inner.asArray().get());
    EXPECT_TRUE(d->at("again").strictEquals(list));  // shared inside the copy as in the source
    EXPECT_EQ(list.toString(), "1,two");
    EXPECT_TRUE(d->at("fn").strictEquals(Value(fn)));
    EXPECT_TRUE(d->at("obj").strictEquals(Value(obj)));
    EXPECT_EQ(d->at(3), Value(4.5));
    // Changing the copied array must not show in the original.
    list.asArray()->push_back(3);
    EXPECT_EQ(inner.asArray()->size(), 2u);  // the source is untouched
    EXPECT_TRUE(QOBUtil::clone("text").strictEquals("text"));
    EXPECT_TRUE(QOBUtil::clone(Value()).isUndefined());
}

TEST(QOBUtilValues, CloneKeepsCyclesAndParents) {
    Value loop = Value::array({1});
    // The array now contains itself. Cloning it can end only if the new array is on record before
    // its elements are cloned.
    loop.asArray()->push_back(loop);
    Value copy = QOBUtil::clone(loop);
    ASSERT_TRUE(copy.isArray());
    EXPECT_NE(copy.asArray().get(), loop.asArray().get());
    EXPECT_TRUE((*copy.asArray())[1].strictEquals(copy));  // the cycle closes on the copy
    loop.asArray()->clear();                               // shared cycles are broken by their owner
    copy.asArray()->clear();

    // Nested dictionaries whose parent is their container: the copies point at the copy.
    auto outside = Dict::create();
    // fromObject makes the nested dictionary a child whose parent is the outer one, so parent and
    // container are the same object here.
    auto tree = Dict::fromObject(dict({{"child", dict({{"x", 1}})}}));
    tree->setParent(outside);
    auto treeCopy = QOBUtil::clone(Value(tree)).asDict();
    auto childCopy = treeCopy->at("child").asDict();
    ASSERT_TRUE(childCopy);
    // The parent link is redirected to the copied container; otherwise the copied child would
    // still look up missing keys in the original tree.
    EXPECT_EQ(childCopy->parent(), treeCopy);
    EXPECT_EQ(treeCopy->parent(), outside);  // a parent outside the copy is kept
    EXPECT_EQ(childCopy->get("x"), Value(1));
    // Cloning only the child keeps its original parent.
    EXPECT_EQ(QOBUtil::clone(tree->at("child")).asDict()->parent(), tree);
}

TEST(QOBUtilValues, SortedKeys) {
    Value d = dict({{"b", 0}, {"a", 0}, {"B", 0}, {"10", 0}, {9, 0}, {"\xC3\xA9", 0}});
    // Keys are compared as text by their bytes: digits, then capitals, then small letters, then
    // the UTF-8 bytes of é. That puts "10" before "9".
    EXPECT_EQ(QOBUtil::getSortedStrings(d), (Strings{"10", "9", "B", "a", "b", "\xC3\xA9"}));
    // Numeric order compares the values, so 9 now comes before "10".
    Array numeric = QOBUtil::getSortedKeys(dict({{"10", 0}, {9, 0}, {-1.5, 0}, {"x", 0}}), true);
    ASSERT_EQ(numeric.size(), 4u);
    EXPECT_TRUE(numeric[0].strictEquals(-1.5));
    EXPECT_TRUE(numeric[1].strictEquals(9));
    EXPECT_TRUE(numeric[2].strictEquals("10"));  // keys keep their kind
    EXPECT_TRUE(numeric[3].strictEquals("x"));   // not a number: last
    // Eleven elements are needed to tell the orders apart: as text the index 10 falls between 1
    // and 2, as a number it comes last.
    Value arr = Value::array(Array(11, Value(0)));
    Strings asText;
    for (const Value& k : QOBUtil::getSortedKeys(arr)) asText.push_back(k.toString());
    EXPECT_EQ(asText, (Strings{"0", "1", "10", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(QOBUtil::getSortedKeys(arr, true).back(), Value(10));
    // A plain text has no keys, so the result is empty and no error is raised.
    EXPECT_TRUE(QOBUtil::getSortedKeys("text").empty());
}

// Items match by strict equality. 1.0 finds the integer 1, but "1" and true do not. A new empty
// array differs from the stored one because they are separate objects, and NaN is not found
// because it does not equal itself.
TEST(QOBUtilValues, ArrayRemoveAndAddUseIdentity) {
    Value a = Value::array(), b = Value::array();
    Array array{1, "1", 2.5, a, std::nan("")};
    struct Case {
        Value item;
        int32_t index;
    } cases[] = {{1.0, 0}, {"1", 1}, {Value::array(), -1}, {a, 3}, {std::nan(""), -1}, {true, -1}};
    for (const auto& c : cases) {
        // Each row works on a fresh copy, so an earlier removal cannot shift the indexes expected
        // by later rows.
        Array copy = array;
        EXPECT_EQ(QOBUtil::arrayRemove(copy, c.item), c.index) << c.item.toString();
        EXPECT_EQ(copy.size(), array.size() - (c.index >= 0 ? 1 : 0));
    }
    // Adding an item that is already there returns its index and leaves the array alone. The new
    // array b is appended at 5, and a second call finds it there.
    EXPECT_EQ(QOBUtil::arrayAdd(array, a), 3);
    EXPECT_EQ(QOBUtil::arrayAdd(array, b), 5);
    EXPECT_EQ(QOBUtil::arrayAdd(array, b), 5);
    EXPECT_EQ(array.size(), 6u);
    EXPECT_EQ(QOBUtil::arrayRemove(array, 2.5), 2);
    // Removing index 2 moves the later elements down by one, so a goes from 3 to 2.
    EXPECT_TRUE(array[2].strictEquals(a));
}

// Only undefined, null, false, zero and a few exact texts count as false: "", "0", "f", "false"
// and "FALSE". Case is not folded, so "False" is true, and so are "00", a single blank and an
// empty array.
TEST(QOBUtilValues, ParseBoolean) {
    struct Case {
        Value value;
        bool expected;
    } cases[] = {
        {Value(), false}, {Value::null(), false},
        {"", false},      {"f", false},
        {"false", false}, {"FALSE", false},
        {"0", false},     {0, false},
        {0.0, false},     {false, false},
        {"False", true},  {"no", true},
        {"00", true},     {" ", true},
        {1, true},        {-0.5, true},
        {true, true},     {Value::array(), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QOBUtil::parseBoolean(c.value), c.expected) << '"' << c.value.toString() << '"';
}

TEST(QOBUtilReflection, DeclaredMembers) {
    Value square(std::make_shared<Square>()), vec(std::make_shared<qob::Vector2D>());
    // Own and inherited fields, a hidden one listed once; constants apart.
    EXPECT_EQ(QOBUtil::getObjectVariables(square), (Strings{"name", "side", "sides"}));
    // The filter compares the declared type, so side drops out because it is a Number.
    EXPECT_EQ(QOBUtil::getObjectVariables(square, "int"), (Strings{"sides"}));
    EXPECT_EQ(QOBUtil::getObjectConstants(square), (Strings{"DIAGONALS"}));
    // Constants and variables are merged into one sorted list, where capitals come before small
    // letters.
    EXPECT_EQ(QOBUtil::getObjectConstAndVars(square), (Strings{"DIAGONALS", "name", "side", "sides"}));
    EXPECT_EQ(QOBUtil::getObjectConstAndVars(square, "int"), (Strings{"DIAGONALS", "sides"}));
    // Reading through the table must use the getter of Square, not the inherited field.
    EXPECT_EQ(QOBUtil::getWithDefault("name", square).toString(), "square");
    // The class itself: its static members.
    EXPECT_EQ(QOBUtil::getObjectVariables(Square::Class), (Strings{"Count"}));
    EXPECT_EQ(QOBUtil::getObjectConstants(Square::Class), (Strings{"MAX_SIDES"}));
    EXPECT_EQ(QOBUtil::getObjectVariables(qob::Vector2D::Class, "qob::Vector2D"), (Strings{"XAXIS", "YAXIS"}));
    EXPECT_EQ(QOBUtil::getObjectVariables(vec), (Strings{"x", "y"}));
    EXPECT_EQ(QOBUtil::getObjectVariables(vec, "int"), Strings{});
    // The entries of a dictionary are data and not declared members, so only its parent link is
    // listed.
    EXPECT_EQ(QOBUtil::getObjectVariables(Value(Dict::create())), (Strings{"__Parent__"}));
    EXPECT_EQ(QOBUtil::getObjectVariables(Value::array()), Strings{});
    EXPECT_EQ(QOBUtil::getObjectVariables(3), Strings{});
    EXPECT_EQ(vec.asObject()->typeName(), "qob::Vector2D");
}

// Containers and objects are numbered in the order in which the dump first reaches them. Keys are
// visited sorted, so the shared array is written in full under "again" and appears only as "->
// Array#2" under "list". The vector then gets number 3.
TEST(QOBUtilReflection, DumpOfANestedStructure) {
    Value list = Value::array({1, 2.5, "say \"hi\"\n"});
    Value root = dict({{"list", list},
                       {"again", list},
                       {"flag", true},
                       {"pos", std::make_shared<qob::Vector2D>(1, -2)},
                       {"none", Value::null()}});
    const std::string expected =
        "qob::Dict#1\n"
        "  __Parent__ : null\n"
        "  [\"again\"] : Array#2\n"
        "    [int(0)] : int(1)\n"
        "    [int(1)] : Number(2.5)\n"
        "    [int(2)] : \"say \\\"hi\\\"\\n\"\n"
        "  [\"flag\"] : Boolean(true)\n"
        "  [\"list\"] : -> Array#2\n"
        "  [\"none\"] : null\n"
        "  [\"pos\"] : qob::Vector2D#3\n"
        "    x : Number(1)\n"
        "    y : Number(-2)";
    EXPECT_EQ(QOBUtil::dumpObjectState(root), expected);
    EXPECT_EQ(QOBUtil::dumpObjectState(root), expected);  // numbering starts again
    EXPECT_EQ(QOBUtil::dumpObjectState(Value()), "undefined");
    // A text alone is quoted and escaped just as it is inside a container.
    EXPECT_EQ(QOBUtil::dumpObjectState("a\nb"), "\"a\\nb\"");
}

TEST(QOBUtilReflection, DumpOfCyclesAndObjectKeys) {
    // A dictionary that holds itself, and a nested one whose parent is its container.
    auto root = Dict::fromObject(dict({{"child", dict({})}}));
    // The dictionary now refers to itself. The dump must give it number 1 before it goes into the
    // entries, so that both this entry and the child's parent can point back to it.
    root->set("self", root);
    EXPECT_EQ(QOBUtil::dumpObjectState(Value(root)),
              "qob::Dict#1\n"
              "  __Parent__ : null\n"
              "  [\"child\"] : qob::Dict#2\n"
              "    __Parent__ : -> qob::Dict#1\n"
              "  [\"self\"] : -> qob::Dict#1");
    root->remove("self");  // shared cycles are broken by their owner
    // The value under a key is described before the key itself.
    Value key = Value::array(), value = Value::array();
    auto byObject = Dict::create();
    // Key and value are two separate empty arrays, so their numbers reveal the order of the
    // visits: the value gets 2 and the key 3.
    byObject->set(key, value);
    EXPECT_EQ(QOBUtil::dumpObjectState(Value(byObject)),
              "qob::Dict#1\n"
              "  __Parent__ : null\n"
              "  [Array#3] : Array#2");
    byObject->clear();
    // With one array as both key and value, the value is met first and written in full, which
    // leaves only a reference for the key.
    byObject->set(key, key);
    EXPECT_EQ(QOBUtil::dumpObjectState(Value(byObject)),
              "qob::Dict#1\n"
              "  __Parent__ : null\n"
              "  [-> Array#2] : Array#2");
}

#pragma once
// The framework's dynamic value: undefined (no value), null, boolean,
// number (double), int (32-bit), text (UTF-8), array, Dict, function or
// object. Arrays, dictionaries, functions and objects are shared: copying a
// Value copies the reference.
//
// Two equalities:
//   operator== / ValueHash  key equality: texts by content, numbers by value
//                           (int 3 and double 3.0 are one key; NaN is one key),
//                           booleans by value, everything else by identity.
//   strictEquals            identity of values (NaN differs from itself).
//   looseEquals             also a number equals a text that reads as it.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "qob/Object.h"

namespace qob {

class Dict;
class Value;

using Array = std::vector<Value>;
using ArrayPtr = std::shared_ptr<Array>;
using DictPtr = std::shared_ptr<Dict>;
using FunctionBody = std::function<Value(const std::vector<Value>&)>;
// A function value; the pointer is its identity.
using Function = std::shared_ptr<FunctionBody>;
using ObjectPtr = std::shared_ptr<Object>;

template <class F>
Function makeFunction(F fn) {
    return std::make_shared<FunctionBody>(std::move(fn));
}

class Value {
public:
    enum class Kind { UNDEFINED, NULL_VALUE, BOOLEAN, NUMBER, INT, TEXT, ARRAY, DICT, FUNCTION, OBJECT };

    Value() = default;
    Value(std::nullptr_t) : v_(Null{}) {}
    Value(bool b) : v_(b) {}
    Value(int32_t i) : v_(i) {}
    Value(double d) : v_(d) {}
    // Other integer types: an int when they fit, else a number.
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, int32_t>) Value(T i) {
        if (static_cast<long double>(i) >= INT32_MIN && static_cast<long double>(i) <= INT32_MAX) {
            v_ = static_cast<int32_t>(i);
        } else {
            v_ = static_cast<double>(i);
        }
    }
    Value(float f) : v_(static_cast<double>(f)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(ArrayPtr a) : v_(std::move(a)) {}
    Value(DictPtr d) : v_(std::move(d)) {}
    Value(Function f) : v_(std::move(f)) {}
    template <class T>
    requires std::is_base_of_v<Object, T> Value(std::shared_ptr<T> o) : v_(ObjectPtr(std::move(o))) {}

    static Value null() { return Value(nullptr); }
    // A new array holding the given elements.
    static Value array(std::initializer_list<Value> elements = {});
    static Value array(Array elements);

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isUndefined() const { return kind() == Kind::UNDEFINED; }
    bool isNull() const { return kind() == Kind::NULL_VALUE; }
    // Undefined or null.
    bool isNullish() const { return isUndefined() || isNull(); }
    bool isBool() const { return kind() == Kind::BOOLEAN; }
    // Int or double.
    bool isNumber() const { return kind() == Kind::NUMBER || kind() == Kind::INT; }
    bool isInt() const { return kind() == Kind::INT; }
    bool isText() const { return kind() == Kind::TEXT; }
    bool isArray() const { return kind() == Kind::ARRAY; }
    bool isDict() const { return kind() == Kind::DICT; }
    bool isFunction() const { return kind() == Kind::FUNCTION; }
    bool isObject() const { return kind() == Kind::OBJECT; }

    // Truthiness: false, 0, NaN, "", null and undefined are false.
    bool toBool() const;
    // A number as ECMAScript converts it: texts are parsed (trimmed, decimal
    // or 0x hex, "" is 0, anything else NaN), booleans 0/1, null 0, rest NaN.
    double toNumber() const;
    // toNumber() stored into an int: truncated toward zero, wrapped.
    int32_t toInt() const;
    // The text form: numbers as ECMAScript prints them, "true"/"false",
    // "null", "undefined", arrays as their elements joined with ","
    // (null and undefined elements empty), dictionaries in their own form.
    std::string toString() const;

    // Empty text / pointer when the value is of another kind.
    const std::string& asText() const;
    ArrayPtr asArray() const;
    DictPtr asDict() const;
    Function asFunction() const;
    ObjectPtr asObject() const;
    template <class T>
    std::shared_ptr<T> as() const {
        return std::dynamic_pointer_cast<T>(asObject());
    }

    // Calls a function value; undefined for other kinds.
    Value call(const std::vector<Value>& args = {}) const;

    // Key equality (see the top of this file).
    bool operator==(const Value& other) const;
    bool strictEquals(const Value& other) const;
    bool looseEquals(const Value& other) const;
    size_t hash() const;
    // How many owners share the referenced array, dictionary, function or
    // object; 0 for the other kinds.
    long useCount() const;

private:
    struct Null {};
    std::variant<std::monostate, Null, bool, double, int32_t, std::string, ArrayPtr, DictPtr, Function, ObjectPtr> v_;
    // The alternatives are in the order of Kind.
    const void* identity() const;
};

struct ValueHash {
    size_t operator()(const Value& v) const { return v.hash(); }
};

// Code-unit order of the texts as UTF-16, the order sorted text forms use.
bool lessUtf16(std::string_view a, std::string_view b);

}  // namespace qob

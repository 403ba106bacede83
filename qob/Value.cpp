/*
 * Converts, compares and hashes the variant held by Value. The methods branch on kind(), which is
 * the variant's index, so Kind and the alternatives must keep the same order. Texts become numbers
 * through parseNumber, which toInt and looseEquals reach by way of toNumber. operator== and hash
 * form a pair for keyed lookup: values that compare equal must hash alike, so a change to one
 * needs a matching change to the other. lessUtf16 stands apart and orders two texts by decoding
 * them in step.
 */
#include "qob/Value.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "qob/Dict.h"
#include "qob/NumberConvert.h"

namespace qob {
namespace {

// asText returns a reference, so it needs a text that outlives the call when the value is of
// another kind.
const std::string kEmptyText;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

double parseNumber(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    // A text of nothing but spaces also ends here and gives 0, not NaN.
    if (s.empty()) return 0;
    // Hex is tested before the sign is cut off, so "-0x10" later fails the character filter and
    // gives NaN. "0x1F" gives 1 * 16 + 15 = 31. A bare "0x" is too short for this branch and ends
    // as NaN too.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        double v = 0;
        for (char c : s.substr(2)) {
            int d = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0) return NAN;
            v = v * 16 + d;
        }
        return v;
    }
    // from_chars takes no leading plus, so the sign is cut off here and multiplied back in at the
    // end. That also keeps "-0" a negative zero.
    double sign = 1;
    if (s[0] == '+' || s[0] == '-') {
        if (s[0] == '-') sign = -1;
        s.remove_prefix(1);
    }
    if (s == "Infinity") return sign * INFINITY;
    // from_chars would also read "inf" as a number. This filter rejects such words, which leaves
    // the exact spelling "Infinity" above as the one accepted.
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return NAN;
    }
    double v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large or too small: strtod gives the limit.
        return sign * std::strtod(std::string(s).c_str(), nullptr);
    }
    // The whole text must be used up: "1.2.3" stops after 1.2 and gives NaN. A lone sign leaves
    // nothing to parse and gives NaN as well.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return NAN;
    return sign * v;
}

}  // namespace

Value Value::array(std::initializer_list<Value> elements) { return Value(std::make_shared<Array>(elements)); }
Value Value::array(Array elements) { return Value(std::make_shared<Array>(std::move(elements))); }

bool Value::toBool() const {
    switch (kind()) {
        case Kind::UNDEFINED:
        case Kind::NULL_VALUE: return false;
        case Kind::BOOLEAN: return std::get<bool>(v_);
        case Kind::NUMBER: {
            double d = std::get<double>(v_);
            return d != 0 && !std::isnan(d);
        }
        case Kind::INT: return std::get<int32_t>(v_) != 0;
        case Kind::TEXT: return !std::get<std::string>(v_).empty();
        // A reference is true when its pointer is set, whatever it holds, so an empty array is
        // true.
        default: return identity() != nullptr;
    }
}

double Value::toNumber() const {
    switch (kind()) {
        case Kind::NULL_VALUE: return 0;
        case Kind::BOOLEAN: return std::get<bool>(v_) ? 1 : 0;
        case Kind::NUMBER: return std::get<double>(v_);
        case Kind::INT: return std::get<int32_t>(v_);
        case Kind::TEXT: return parseNumber(std::get<std::string>(v_));
        default: return NAN;
    }
}

// An int is returned untouched; other kinds go through double first, so the text "12.7" gives 12.
int32_t Value::toInt() const { return isInt() ? std::get<int32_t>(v_) : toInt32(toNumber()); }

std::string Value::toString() const {
    switch (kind()) {
        case Kind::UNDEFINED: return "undefined";
        case Kind::NULL_VALUE: return "null";
        case Kind::BOOLEAN: return std::get<bool>(v_) ? "true" : "false";
        case Kind::NUMBER: return numberToString(std::get<double>(v_));
        case Kind::INT: return std::to_string(std::get<int32_t>(v_));
        case Kind::TEXT: return std::get<std::string>(v_);
        case Kind::ARRAY: {
            const auto& a = std::get<ArrayPtr>(v_);
            if (!a) return "null";
            // Nested arrays are joined by the same rule and get no brackets: [1, [2, 3], null]
            // gives "1,2,3,".
            std::string text;
            for (size_t i = 0; i < a->size(); ++i) {
                if (i) text += ',';
                if (!(*a)[i].isNullish()) text += (*a)[i].toString();
            }
            return text;
        }
        case Kind::DICT: {
            const auto& d = std::get<DictPtr>(v_);
            return d ? d->toString() : "null";
        }
        case Kind::FUNCTION: return std::get<Function>(v_) ? "function Function() {}" : "null";
        case Kind::OBJECT: {
            const auto& o = std::get<ObjectPtr>(v_);
            return o ? o->toString() : "null";
        }
    }
    return "";
}

const std::string& Value::asText() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    return kEmptyText;
}
ArrayPtr Value::asArray() const {
    auto* p = std::get_if<ArrayPtr>(&v_);
    return p ? *p : nullptr;
}
DictPtr Value::asDict() const {
    auto* p = std::get_if<DictPtr>(&v_);
    return p ? *p : nullptr;
}
Function Value::asFunction() const {
    auto* p = std::get_if<Function>(&v_);
    return p ? *p : nullptr;
}
ObjectPtr Value::asObject() const {
    auto* p = std::get_if<ObjectPtr>(&v_);
    return p ? *p : nullptr;
}

Value Value::call(const std::vector<Value>& args) const {
    // This copy shares ownership, so the function stays alive through its own call even if it
    // overwrites this value. An unset pointer and an empty std::function both give undefined.
    Function f = asFunction();
    if (!f || !*f) return Value();
    return (*f)(args);
}

// Null stands both for kinds without a reference and for an unset pointer, so compare kinds before
// comparing identities.
const void* Value::identity() const {
    switch (kind()) {
        case Kind::ARRAY: return std::get<ArrayPtr>(v_).get();
        case Kind::DICT: return std::get<DictPtr>(v_).get();
        case Kind::FUNCTION: return std::get<Function>(v_).get();
        case Kind::OBJECT: return std::get<ObjectPtr>(v_).get();
        default: return nullptr;
    }
}

// Reads the pointers in place, because asArray() and its siblings return a copy that would itself
// count as an owner.
long Value::useCount() const {
    switch (kind()) {
        case Kind::ARRAY: return std::get<ArrayPtr>(v_).use_count();
        case Kind::DICT: return std::get<DictPtr>(v_).use_count();
        case Kind::FUNCTION: return std::get<Function>(v_).use_count();
        case Kind::OBJECT: return std::get<ObjectPtr>(v_).use_count();
        default: return 0;
    }
}

bool Value::operator==(const Value& other) const {
    // Numbers are handled before the kind test, since int and double are different kinds but may
    // be the same key. Without the NaN clause a NaN key could never be found again.
    if (isNumber() && other.isNumber()) {
        if (isInt() && other.isInt()) return std::get<int32_t>(v_) == std::get<int32_t>(other.v_);
        double a = toNumber(), b = other.toNumber();
        return a == b || (std::isnan(a) && std::isnan(b));
    }
    if (kind() != other.kind()) return false;
    switch (kind()) {
        case Kind::UNDEFINED:
        case Kind::NULL_VALUE: return true;
        case Kind::BOOLEAN: return std::get<bool>(v_) == std::get<bool>(other.v_);
        case Kind::TEXT: return std::get<std::string>(v_) == std::get<std::string>(other.v_);
        default: return identity() == other.identity();
    }
}

bool Value::strictEquals(const Value& other) const {
    // Plain double comparison is the one departure from operator==: NaN is unequal to NaN here.
    if (isNumber() && other.isNumber()) return toNumber() == other.toNumber();
    return *this == other;
}

bool Value::looseEquals(const Value& other) const {
    if (isNullish() && other.isNullish()) return true;
    if (isNullish() || other.isNullish()) return false;
    // Relies on Kind listing the kinds without a reference first, up to TEXT. Two such values of
    // different kinds are compared as numbers: true and "1" both give 1 and are equal, while "abc"
    // gives NaN and equals no number.
    const bool primitive = kind() <= Kind::TEXT, otherPrimitive = other.kind() <= Kind::TEXT;
    if (primitive && otherPrimitive && kind() != other.kind() && !(isNumber() && other.isNumber())) {
        if (isText() && other.isText()) return false;
        return toNumber() == other.toNumber();
    }
    return strictEquals(other);
}

size_t Value::hash() const {
    switch (kind()) {
        case Kind::UNDEFINED: return 0x9e3779b9u;
        case Kind::NULL_VALUE: return 0x85ebca6bu;
        case Kind::BOOLEAN: return std::get<bool>(v_) ? 0xc2b2ae35u : 0x27d4eb2fu;
        // Widened to int64_t so that it uses the same hasher as the integral doubles below.
        case Kind::INT: return std::hash<int64_t>{}(std::get<int32_t>(v_));
        case Kind::NUMBER: {
            // NaNs may differ in their bits yet are equal keys, so they share one constant. The
            // 9.2e18 limit lies below 2^63, which keeps the cast to int64_t in range; larger
            // values and infinities hash by their bits.
            double d = std::get<double>(v_);
            if (std::isnan(d)) return 0x165667b1u;
            // Integral values hash like the int of the same value (and -0 like 0).
            if (d == std::trunc(d) && std::abs(d) < 9.2e18) return std::hash<int64_t>{}(static_cast<int64_t>(d));
            uint64_t bits = 0;
            std::memcpy(&bits, &d, sizeof bits);
            return std::hash<uint64_t>{}(bits);
        }
        case Kind::TEXT: return std::hash<std::string>{}(std::get<std::string>(v_));
        default: return std::hash<const void*>{}(identity());
    }
}

namespace {

// Decodes one UTF-8 sequence into UTF-16 code units (1 or 2); bytes that do
// not form a sequence count as one unit each.
int nextUnits(std::string_view s, size_t& i, char16_t out[2]) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    int len = 1;
    if (c >= 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else if (c >= 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xC0) {
        len = 2;
        cp = c & 0x1F;
    }
    // Each further byte adds its low six bits. When the text ends before the sequence does, the
    // lead byte counts as one unit by itself, so nothing past the end is read.
    if (len > 1) {
        if (i + len > s.size()) {
            len = 1;
            cp = c;
        } else {
            for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
    }
    i += len;
    // Code points above 0xFFFF become a surrogate pair. For 0x1F600 the remainder is 0xF600; its
    // upper bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
        out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        return 2;
    }
    out[0] = static_cast<char16_t>(cp);
    return 1;
}

// -1, 0 or 1 as `a` sorts before, with or after `b` by UTF-16 code units.
int compareUtf16(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    char16_t ua[2], ub[2];
    // na and nb count the units decoded last, ka and kb those already compared. The sides refill
    // separately, because one may be in the middle of a pair when the other needs its next
    // character.
    int na = 0, nb = 0, ka = 0, kb = 0;
    while (true) {
        if (ka == na) {
            // The text that ends first sorts first. The test of kb covers a pair in `b` of which
            // only the first half has been matched.
            if (i >= a.size()) return j < b.size() || kb < nb ? -1 : 0;
            na = nextUnits(a, i, ua);
            ka = 0;
        }
        if (kb == nb) {
            // `a` still has a unit waiting here, so `b` is the shorter text.
            if (j >= b.size()) return 1;
            nb = nextUnits(b, j, ub);
            kb = 0;
        }
        // This order differs from byte order: U+1F600 starts with unit 0xD83D and sorts before
        // U+FF5E, although its first byte 0xF0 is greater than 0xEF.
        if (ua[ka] != ub[kb]) return ua[ka] < ub[kb] ? -1 : 1;
        ++ka;
        ++kb;
    }
}

}  // namespace

bool lessUtf16(std::string_view a, std::string_view b) {
    const int order = compareUtf16(a, b);
    // Malformed UTF-8 can read as the same units as other bytes do ("\xDE\x47"
    // and "\xDE\x07"); the bytes decide then, so that distinct texts never
    // tie and sorting them gives one order whatever order they came in.
    return order < 0 || (order == 0 && a < b);
}

}  // namespace qob

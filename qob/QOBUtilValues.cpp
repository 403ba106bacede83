// QOBUtil on framework values: look-ups with defaults, clone, sorted keys,
// array membership, parseBoolean, declared members and object dumps.
#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>
#include <unordered_map>

#include "qob/ClassInfo.h"
#include "qob/Dict.h"
#include "qob/QOBUtil.h"

namespace qob {

// Reads, copies and prints values without the caller knowing whether they are dictionaries, arrays
// or objects with declared members. lookUp is the common read path: an entry or element is tried
// first, a declared instance member second, and both the default look-ups and the dump go through
// it. Cloning takes two passes, one that copies containers and one that sets the parents of the
// copied dictionaries. A dump recurses through describe, whose calls share the visited dictionary
// and this counter; dumpObjectState resets the counter, so the labels of each dump start at 1.
int QOBUtil::dumpCounter_ = 0;

namespace {

// The index an array property names, or -1: an integral number or a text
// holding one.
long arrayIndex(const Value& property, size_t size) {
    double d = property.toNumber();
    // Written as a negated comparison so that NaN fails it too. With size 3, the number 2 passes,
    // while 3, 1.5 and -1 give -1. The range is checked before the cast below, which is undefined
    // for a double that does not fit.
    if (!(d >= 0) || d != std::floor(d) || d >= static_cast<double>(size)) return -1;
    // Printing the number must give back the same text, which leaves each index a single spelling.
    if (property.isText() && Value(d).toString() != property.asText()) return -1;  // "01", " 1"
    return static_cast<long>(d);
}

const DeclaredMember* declaredField(const Value& source, const Value& property) {
    const ClassInfo* cls = ClassInfo::of(source);
    if (!cls || !property.isText()) return nullptr;
    const DeclaredMember* m = cls->find(property.asText());
    return m && !m->isStatic ? m : nullptr;
}

// The property of `source`, or none when it does not have it.
std::optional<Value> lookUp(const Value& property, const Value& source) {
    // Presence is decided by contains, not by the value read. A dictionary without the key falls
    // through to the declared members below, and so does an array whose index is refused.
    if (auto dict = source.asDict()) {
        if (dict->contains(property)) return dict->at(property);
    } else if (auto array = source.asArray()) {
        long i = arrayIndex(property, array->size());
        if (i >= 0) return (*array)[static_cast<size_t>(i)];
    }
    if (const DeclaredMember* m = declaredField(source, property)) return m->read(source);
    return std::nullopt;
}

// --- clone -----------------------------------------------------------------

class Cloner {
public:
    Value copy(const Value& v) {
        if (!v.isArray() && !v.isDict()) return v;  // plain values, functions, objects
        const void* id =
            v.isArray() ? static_cast<const void*>(v.asArray().get()) : static_cast<const void*>(v.asDict().get());
        // A container met a second time yields the copy already made, so two references to one
        // array still share one array in the result.
        if (auto done = copies_.find(id); done != copies_.end()) return done->second;
        if (auto array = v.asArray()) {
            auto out = std::make_shared<Array>();
            // Registered while still empty: an array that contains itself finds this entry when
            // its elements are copied, where it would otherwise recurse without end.
            copies_.emplace(id, Value(out));
            out->reserve(array->size());
            for (const Value& e : *array) out->push_back(copy(e));
            return Value(out);
        }
        DictPtr dict = v.asDict();
        // Created without a parent, because the parent's copy may not exist yet; linkParents sets
        // it.
        DictPtr out = Dict::create(nullptr, dict->weakKeys());
        copies_.emplace(id, Value(out));
        dicts_.emplace_back(dict, out);
        // Keys are copied as well, so an array or dictionary used as a key is replaced by its
        // copy.
        for (const auto& [key, value] : *dict) out->set(copy(key), copy(value));
        return Value(out);
    }

    // A parent inside the copied structure becomes its copy; one outside it
    // stays. Done last, when every copy exists.
    void linkParents() {
        for (const auto& [original, out] : dicts_) {
            // copy does not follow parent links. A parent counts as inside only if it was also
            // reached as a value, a key or the source itself; otherwise the copy shares it with
            // the original.
            DictPtr parent = original->parent();
            auto inside = parent ? copies_.find(parent.get()) : copies_.end();
            out->setParent(inside != copies_.end() ? inside->second.asDict() : parent);
        }
    }

private:
    // Address of the original container to its copy.
    std::unordered_map<const void*, Value> copies_;
    std::vector<std::pair<DictPtr, DictPtr>> dicts_;
};

// --- declared members --------------------------------------------------------

enum class Which { VARIABLES, CONSTANTS, BOTH };

std::vector<std::string> memberNames(const ClassInfo* cls, bool statics, Which which,
                                     const std::optional<std::string>& type) {
    std::vector<std::string> names;
    if (!cls) return names;
    for (const DeclaredMember* m : cls->allMembers()) {
        if (m->isStatic != statics || (type && m->type != *type)) continue;
        if ((which == Which::VARIABLES && m->constant) || (which == Which::CONSTANTS && !m->constant)) continue;
        // A name that occurs more than once among the members is listed once.
        if (std::find(names.begin(), names.end(), m->name) == names.end()) names.push_back(m->name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return lessUtf16(a, b); });
    return names;
}

std::string demangle(const std::type_info& type) {
    int status = 0;
    // The result is allocated with malloc, hence the free below, which accepts null. When
    // demangling fails, the raw name is used.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

std::string className(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::ARRAY: return "Array";
        case Value::Kind::DICT: {
            const Dict& dict = *v.asDict();
            return demangle(typeid(dict));
        }
        case Value::Kind::FUNCTION: return "Function";
        default: return v.asObject() ? v.asObject()->typeName() : "Object";
    }
}

std::string typeNameOf(const Value& v) {
    if (v.isBool()) return "Boolean";
    return v.isInt() ? "int" : "Number";
}

}  // namespace

// The default stands in only for a missing property: an array element holding null is found and
// returned.
Value QOBUtil::getWithDefault(const Value& property, const Value& source, const Value& def) {
    return lookUp(property, source).value_or(def);
}

Value QOBUtil::getWithDefaults(const Value& property, const Value& source, const Value& defaults, const Value& def) {
    if (auto v = lookUp(property, source)) return *v;
    return lookUp(property, defaults).value_or(def);
}

Value QOBUtil::clone(const Value& source) {
    Cloner cloner;
    Value out = cloner.copy(source);
    cloner.linkParents();
    return out;
}

// A value that is neither a dictionary nor an array gives an empty list.
Array QOBUtil::getSortedKeys(const Value& dict, bool numeric) {
    Array keys;
    if (auto d = dict.asDict()) {
        keys = d->keys();
    } else if (auto array = dict.asArray()) {
        for (size_t i = 0; i < array->size(); ++i) keys.emplace_back(i);
    }
    if (numeric) {
        // NaN keys go last.
        std::stable_sort(keys.begin(), keys.end(), [](const Value& a, const Value& b) {
            double x = a.toNumber(), y = b.toNumber();
            // A bare x < y would make NaN equivalent to every number, which breaks the ordering
            // stable_sort requires. Here 3 against NaN is true, and NaN against 3 or NaN is false.
            return std::isnan(y) ? !std::isnan(x) : x < y;
        });
    } else {
        // Each key is converted to text once, not at every comparison. Text order puts 10 before
        // 2, unlike the numeric branch.
        std::vector<std::pair<std::string, Value>> texts;
        for (Value& k : keys) texts.emplace_back(k.toString(), std::move(k));
        std::stable_sort(texts.begin(), texts.end(),
                         [](const auto& a, const auto& b) { return lessUtf16(a.first, b.first); });
        for (size_t i = 0; i < keys.size(); ++i) keys[i] = std::move(texts[i].second);
    }
    return keys;
}

std::vector<std::string> QOBUtil::getSortedStrings(const Value& dict) {
    std::vector<std::string> out;
    for (const Value& k : getSortedKeys(dict)) out.push_back(k.toString());
    return out;
}

// Removes the first match only and returns the index it had: taking a out of [a, b, a] leaves [b,
// a] and returns 0.
int32_t QOBUtil::arrayRemove(Array& array, const Value& item) {
    for (size_t i = 0; i < array.size(); ++i) {
        if (array[i].strictEquals(item)) {
            array.erase(array.begin() + static_cast<long>(i));
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Keeps the array free of a second equal item: an item already present is not appended, and its
// index is returned.
int32_t QOBUtil::arrayAdd(Array& array, const Value& item) {
    for (size_t i = 0; i < array.size(); ++i) {
        if (array[i].strictEquals(item)) return static_cast<int32_t>(i);
    }
    array.push_back(item);
    return static_cast<int32_t>(array.size() - 1);
}

bool QOBUtil::parseBoolean(const Value& obj) {
    if (obj.isText()) {
        const std::string& s = obj.asText();
        // The match is exact, so other texts, "False" and "no" among them, count as true.
        return !(s.empty() || s == "f" || s == "false" || s == "FALSE" || s == "0");
    }
    return obj.toBool();
}

std::vector<std::string> QOBUtil::getObjectVariables(const Value& obj, const std::optional<std::string>& type) {
    return memberNames(ClassInfo::of(obj), false, Which::VARIABLES, type);
}
std::vector<std::string> QOBUtil::getObjectConstants(const Value& obj, const std::optional<std::string>& type) {
    return memberNames(ClassInfo::of(obj), false, Which::CONSTANTS, type);
}
std::vector<std::string> QOBUtil::getObjectConstAndVars(const Value& obj, const std::optional<std::string>& type) {
    return memberNames(ClassInfo::of(obj), false, Which::BOTH, type);
}
// The overloads taking a class list its static members; those taking a value list instance
// members.
std::vector<std::string> QOBUtil::getObjectVariables(const ClassInfo& cls, const std::optional<std::string>& type) {
    return memberNames(&cls, true, Which::VARIABLES, type);
}
std::vector<std::string> QOBUtil::getObjectConstants(const ClassInfo& cls, const std::optional<std::string>& type) {
    return memberNames(&cls, true, Which::CONSTANTS, type);
}
std::vector<std::string> QOBUtil::getObjectConstAndVars(const ClassInfo& cls, const std::optional<std::string>& type) {
    return memberNames(&cls, true, Which::BOTH, type);
}

std::string QOBUtil::dumpObjectState(const Value& obj) {
    dumpCounter_ = 0;
    Dict visited;  // object identity -> label
    return describe(obj, 0, visited);
}

std::string QOBUtil::describe(const Value& value, int level, Dict& visited) {
    ++level;  // the indentation of this value's own members
    switch (value.kind()) {
        case Value::Kind::UNDEFINED: return "undefined";
        case Value::Kind::NULL_VALUE: return "null";
        case Value::Kind::BOOLEAN:
        case Value::Kind::NUMBER:
        case Value::Kind::INT: return typeNameOf(value) + "(" + value.toString() + ")";
        case Value::Kind::TEXT: return "\"" + minimalEscape(value.asText()) + "\"";
        default: break;
    }
    if (visited.contains(value)) return "-> " + visited.at(value).asText();
    std::string label = className(value) + "#" + std::to_string(++dumpCounter_);
    // Recorded before the members are described, so a cycle back to this value prints as a
    // reference such as "-> Array#1" and the recursion ends.
    visited.set(value, label);

    // The level is already raised, so the outermost value's members are indented by two spaces and
    // those one level deeper by four.
    const std::string indent(2 * static_cast<size_t>(level), ' ');
    const ClassInfo* cls = ClassInfo::of(value);
    std::string out = label;
    for (const std::string& name : getObjectVariables(value)) {
        // cls is not null here: without a class the name list is empty and the loop does not run.
        out += "\n" + indent + name + " : " + describe(cls->find(name)->read(value), level, visited);
    }
    // Arrays are sorted numerically to keep element order; as text, index 10 would come before 2.
    for (const Value& key : getSortedKeys(value, value.isArray())) {
        // The value first, so that objects reached through it are numbered first.
        std::string described = describe(lookUp(key, value).value_or(Value()), level, visited);
        out += "\n" + indent + "[" + describe(key, level, visited) + "] : " + described;
    }
    return out;
}

}  // namespace qob

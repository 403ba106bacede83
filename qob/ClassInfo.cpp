/*
 * Looks up the declared members of a class along its chain of bases and finds the description that
 * belongs to a value. Lookups start at the class itself, so a member redeclared there hides the
 * base's member of that name. The returned pointers refer into the descriptions and confer no
 * ownership.
 */
#include "qob/ClassInfo.h"

#include "qob/Dict.h"
#include "qob/Reflectable.h"

namespace qob {

std::vector<const DeclaredMember*> ClassInfo::allMembers() const {
    std::vector<const DeclaredMember*> out;
    for (const ClassInfo* c = this; c; c = c->base) {
        for (const auto& m : c->members_) out.push_back(&m);
    }
    return out;
}

const DeclaredMember* ClassInfo::find(std::string_view memberName) const {
    for (const DeclaredMember* m : allMembers()) {
        if (m->name == memberName) return m;
    }
    return nullptr;
}

namespace {

// A dictionary's one declared field is its parent; its entries are dynamic.
const ClassInfo DictClass = ClassInfo("qob::Dict").field("__Parent__", "qob::Dict", [](const Value& self) -> Value {
    DictPtr dict = self.asDict();
    DictPtr parent = dict ? dict->parent() : nullptr;
    return parent ? Value(parent) : Value::null();
});

}  // namespace

const ClassInfo* ClassInfo::of(const Value& value) {
    // All dictionaries share one static description; other values must be Reflectable and supply
    // their own, or the result is null.
    if (value.isDict()) return &DictClass;
    if (auto reflectable = value.as<Reflectable>()) return &reflectable->classInfo();
    return nullptr;
}

}  // namespace qob

#pragma once
// The declared fields and constants of a class, with their type names, for
// debugging dumps (QOBUtil::getObjectVariables, dumpObjectState). A class
// lists its members once in a static table:
//
//   const qob::ClassInfo Vector2D::Class = qob::ClassInfo("qob::Vector2D")
//       .field("x", "Number", &Vector2D::x)
//       .staticField("XAXIS", "qob::Vector2D", [] { return ...; });
//
// Instance members are read from the object given as a Value; static members
// belong to the class itself. A derived class names its base's table so that
// inherited members are listed too.

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "qob/Value.h"

namespace qob {

struct DeclaredMember {
    std::string name;
    // The declared type name: "Number", "int", "uint", "Boolean", "String",
    // "Array", or a class name such as "qob::Vector2D".
    std::string type;
    bool constant = false;
    bool isStatic = false;
    // Reads the member; instance members get the object, static ones undefined.
    std::function<Value(const Value& self)> read;
};

class ClassInfo {
public:
    explicit ClassInfo(std::string qualifiedName, const ClassInfo* base = nullptr)
        : name(std::move(qualifiedName)), base(base) {}

    // The fully qualified class name, as dumps print it.
    std::string name;
    const ClassInfo* base;

    // The table of a dictionary or a Reflectable object; none for other values.
    static const ClassInfo* of(const Value& value);

    // Own members followed by the base's, nearest class first.
    std::vector<const DeclaredMember*> allMembers() const;
    // The member of that name (own members hide inherited ones), or none.
    const DeclaredMember* find(std::string_view memberName) const;

    // --- building the table -------------------------------------------------
    ClassInfo&& member(DeclaredMember m) && {
        members_.push_back(std::move(m));
        return std::move(*this);
    }
    // An instance field reached through a member pointer.
    template <class C, class T>
    ClassInfo&& field(std::string fieldName, std::string typeName, T C::*ptr) && {
        return std::move(*this).member(
            {std::move(fieldName), std::move(typeName), false, false, [ptr](const Value& self) -> Value {
                 auto object = self.as<C>();
                 return object ? Value((*object).*ptr) : Value();
             }});
    }
    ClassInfo&& field(std::string fieldName, std::string typeName, std::function<Value(const Value&)> read) && {
        return std::move(*this).member({std::move(fieldName), std::move(typeName), false, false, std::move(read)});
    }
    ClassInfo&& staticField(std::string fieldName, std::string typeName, std::function<Value()> read) && {
        return std::move(*this).member({std::move(fieldName), std::move(typeName), false, true,
                                        [read = std::move(read)](const Value&) { return read(); }});
    }
    ClassInfo&& staticConstant(std::string constantName, std::string typeName, Value value) && {
        return std::move(*this).member({std::move(constantName), std::move(typeName), true, true,
                                        [value = std::move(value)](const Value&) { return value; }});
    }

private:
    std::vector<DeclaredMember> members_;
};

}  // namespace qob

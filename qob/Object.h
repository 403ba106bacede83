#pragma once
// The base of framework objects that travel inside a Value (the "object"
// kind). Such values are shared and compare by identity.

#include <string>

namespace qob {

class Object {
public:
    virtual ~Object() = default;
    // A stable, readable class name for text forms and dumps.
    virtual std::string typeName() const { return "Object"; }
    // "[object Name]" unless the class says more.
    virtual std::string toString() const { return "[object " + typeName() + "]"; }
};

}  // namespace qob

#pragma once
// A framework object that declares its fields and constants (see
// ClassInfo.h), so that debugging dumps can list them with their values.

#include "qob/ClassInfo.h"
#include "qob/Object.h"

namespace qob {

class Reflectable : public Object {
public:
    // The static table of the object's most derived class.
    virtual const ClassInfo& classInfo() const = 0;
    std::string typeName() const override { return classInfo().name; }
};

}  // namespace qob

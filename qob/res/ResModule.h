#pragma once
// The root object of a loaded resource-library module: its members, each
// with a name and a class, a function that makes a new instance each time
// (a picture's bitmap, a sound, a byte block, a text table, or display
// content). Display members also carry the class that makes their display
// content, so that the resource manager can file it as a factory.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qob/Object.h"
#include "qob/Value.h"
#include "runtime/display/DisplayObject.h"
#include "runtime/loaders/ModuleArchive.h"

namespace qob {

class ResModule : public Object {
public:
    struct Member {
        std::string Name;
        std::function<Value()> Class;
        // Set for displayable members: makes a new display node.
        std::function<runtime::DisplayObjectPtr()> DisplayClass;
    };

    std::vector<Member> Members;

    // Builds the module from an archive's members. Raises runtime::Error
    // naming the member for a displayable whose vector image does not read,
    // and for a vector image or image library whose name lacks the "_fvg" or
    // "_fvl" suffix that selects its decoder. The members' contents are
    // moved in, so that a module's bytes are held once.
    static std::shared_ptr<ResModule> fromArchive(std::vector<runtime::ModuleArchive::Member> members);

    std::string typeName() const override { return "ResModule"; }
};

using ResModulePtr = std::shared_ptr<ResModule>;

}  // namespace qob

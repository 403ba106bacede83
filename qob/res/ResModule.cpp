/*
 * Turns the raw members of an archive into named maker functions, one closure per member, chosen
 * by the member's kind. The closures own what they need, so they work on after the archive's
 * member list is gone. Display content is parsed here, at load time, while byte blocks that need a
 * decoder are only checked for the name that will select it.
 */
#include "qob/res/ResModule.h"

#include <cctype>

#include "qob/graphic/DisplayValue.h"
#include "qob/graphic/ImageData.h"
#include "qob/res/BytesValue.h"
#include "qob/res/ResTextTable.h"
#include "qob/res/SoundValue.h"
#include "runtime/ByteArray.h"
#include "runtime/Error.h"

namespace qob {
namespace {

using Kind = runtime::ModuleArchive::Kind;

// Ignores case in the name but not in `suffix`, which must be four lower-case characters. A bare
// "_fvg" fails the size test, since no base name would be left; "Logo_FVG" passes.
bool endsWithSuffix(const std::string& name, const char* suffix) {
    if (name.size() <= 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        if (std::tolower(static_cast<unsigned char>(name[name.size() - 4 + i])) != suffix[i]) return false;
    }
    return true;
}

// Moves texts and bytes out of `m`, so a member can be converted only once. The name is copied
// because the error messages still read it.
ResModule::Member memberFor(runtime::ModuleArchive::Member& m) {
    ResModule::Member out;
    out.Name = m.name;
    switch (m.kind) {
        case Kind::PICTURE: {
            auto bitmap = m.bitmap;
            out.Class = [bitmap] { return DisplayValue::of(bitmap); };
            break;
        }
        case Kind::SOUND: {
            auto sound = m.sound;
            out.Class = [sound] { return SoundValue::of(sound); };
            break;
        }
        case Kind::TEXT_TABLE: {
            // The call copies the captured texts into the new table, so the function can be called
            // again.
            out.Class = [texts = std::move(m.texts)] { return Value(std::make_shared<ResTextTable>(texts)); };
            break;
        }
        case Kind::DISPLAYABLE: {
            runtime::ByteArray input(m.bytes);
            ImageDataPtr image;
            try {
                image = ImageData::readFromFVG(input);
            } catch (const runtime::Error& e) {
                throw runtime::Error("Module member " + m.name + ": the vector image does not read: " + e.message());
            }
            out.DisplayClass = [image] { return image->toSprite(); };
            // Captures a copy of the display function, not `out`, which is gone once this function
            // returns.
            out.Class = [display = out.DisplayClass] { return DisplayValue::of(display()); };
            break;
        }
        case Kind::VECTOR_IMAGE:
        case Kind::IMAGE_LIBRARY:
            if (!endsWithSuffix(m.name, m.kind == Kind::VECTOR_IMAGE ? "_fvg" : "_fvl")) {
                throw runtime::Error("Module member " + m.name + ": a " + runtime::ModuleArchive::kindName(m.kind) +
                                     " needs a name ending in " + (m.kind == Kind::VECTOR_IMAGE ? "_fvg" : "_fvl"));
            }
            [[fallthrough]];
        case Kind::BYTES: {
            // Each look-up gets a byte array of its own to read and change.
            out.Class = [bytes = std::move(m.bytes)] { return BytesValue::of(bytes); };
            break;
        }
    }
    return out;
}

}  // namespace

std::shared_ptr<ResModule> ResModule::fromArchive(std::vector<runtime::ModuleArchive::Member> members) {
    auto module = std::make_shared<ResModule>();
    module->Members.reserve(members.size());
    // A member that throws abandons the whole module; no partly filled one is returned.
    for (auto& m : members) module->Members.push_back(memberFor(m));
    return module;
}

}  // namespace qob

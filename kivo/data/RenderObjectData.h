#pragma once
// One object of an animation: its name, its kind and the payload of that
// kind (a texture ID, an animation or particle resource name, or a text
// style). Players create one instance of every record for themselves.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "kivo/data/TextStyleData.h"

namespace runtime {
class ByteArray;
}

namespace kivo {

class KivoLibrary;
class KivoObject;

class RenderObjectData {
public:
    static constexpr uint32_t IMAGE = 1;
    static constexpr uint32_t TEXT_DYNAMIC = 2;
    static constexpr uint32_t TEXT_STATIC = 3;
    static constexpr uint32_t TEXT_NATIVE = 4;
    static constexpr uint32_t ANIM = 5;
    static constexpr uint32_t SOCKET = 6;
    static constexpr uint32_t PARTICLES = 7;

    // Text objects draw with the runtime's text engine instead of bitmap fonts.
    static bool NativeFontOverride;

    std::optional<std::string> Name;  // none when stored empty
    uint32_t Type = SOCKET;
    // A string for IMAGE, ANIM and PARTICLES, a text style for the text
    // kinds, nothing for SOCKET.
    std::variant<std::monostate, std::string, TextStyleData> Data;

    static bool isTextKind(uint32_t type) { return type >= TEXT_DYNAMIC && type <= TEXT_NATIVE; }
    static bool isStringKind(uint32_t type) { return type == IMAGE || type == ANIM || type == PARTICLES; }

    // Reads one object record at the buffer's position. A kind outside
    // IMAGE..PARTICLES raises "Unknown animation object kind"; a short
    // record raises the buffer's EOFError.
    static RenderObjectData readFrom(runtime::ByteArray& bytes);
    void writeTo(runtime::ByteArray& bytes) const;

    // Creates this object's instance for one player, resolving names in
    // `library` (the animation's source library; may be none):
    //   IMAGE       a smoothed KivoImage of the library's texture ID (the
    //               texture ID errors reach the caller);
    //   text kinds  a text object made from the style (KivoBaseText);
    //   ANIM        a KivoAnim of the library's animation of that name on
    //               the main clock; raises "Unknown animation: NAME" when the
    //               library lacks it (and the player's own errors);
    //   SOCKET      an empty KivoObjectContainer;
    //   PARTICLES   a KivoEmitter of the effect (by resource name, among the
    //               loaded libraries) on the main clock, or an empty container
    //               and the debug line "Couldn't find particles! NAME".
    std::shared_ptr<KivoObject> instantiate(const KivoLibrary* library) const;

    // The payload string (empty when the kind has none).
    const std::string& dataString() const;
    // The text style (raises "Not a text object" for other kinds).
    const TextStyleData& textStyle() const;

    bool operator==(const RenderObjectData&) const = default;
};

}  // namespace kivo

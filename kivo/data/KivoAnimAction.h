#pragma once
// Frame actions: a flat list of slots, each an opcode or the operand of the
// opcode before it. Sound operands are resolved to (library, sound) when read
// and looked up only when the action runs.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "kivo/KivoLibrary.h"

namespace runtime {
class ByteArray;
}

namespace kivo {

class KivoAnimControl;

class KivoAnimAction {
public:
    static constexpr uint32_t NOOP = 0;
    static constexpr uint32_t STOP = 1;
    static constexpr uint32_t GOTO_AND_PLAY = 2;
    static constexpr uint32_t GOTO_AND_STOP = 3;
    static constexpr uint32_t PLAY_SOUND = 4;

    // An opcode, a frame number, or a resolved sound.
    using Slot = std::variant<uint32_t, ResourceCouplet>;
    using List = std::vector<Slot>;

    // Reads one action list; none when its slot count is 0. Sound names are
    // resolved with the library's resource-name rule (without a library a
    // name without ":" keeps an empty library name).
    static std::optional<List> decode(runtime::ByteArray& bytes, const KivoLibrary* library);
    // Writes a list as decode reads it; a sound is written as "library:sound".
    static void encode(const std::optional<List>& actions, runtime::ByteArray& bytes);

    // Executes the actions in order on the player.
    static void trigger(const List& actions, KivoAnimControl& player);
};

}  // namespace kivo

/*
 * Reads, writes and runs the action lists attached to animation frames. decode turns bytes into a
 * flat list of opcodes and operands, encode writes those slots back in order, and trigger walks
 * them and calls the player. A number slot does not say whether it is an opcode or a frame, so
 * decode and trigger must agree on which opcodes take an operand.
 */
#include "kivo/data/KivoAnimAction.h"

#include "kivo/data/KivoAnimControl.h"
#include "runtime/ByteArray.h"
#include "runtime/Error.h"
#include "runtime/audio/Sound.h"

namespace kivo {

namespace {

bool hasFrameOperand(uint32_t opcode) {
    return opcode == KivoAnimAction::GOTO_AND_PLAY || opcode == KivoAnimAction::GOTO_AND_STOP;
}

ResourceCouplet resolve(const std::string& name, const KivoLibrary* library) {
    if (library) return library->resolveResourceName(name);
    size_t colon = name.find(':');
    if (colon == std::string::npos) return {"", name};
    // Splits at the first colon only: "a:b:c" becomes ("a", "b:c").
    return {name.substr(0, colon), name.substr(colon + 1)};
}

// The operand after slot i, or none when the list ends early (only a list
// built by hand can; decode always stores the operand).
template <typename T>
const T* operandAt(const KivoAnimAction::List& actions, size_t i) {
    return i < actions.size() ? std::get_if<T>(&actions[i]) : nullptr;
}

}  // namespace

std::optional<KivoAnimAction::List> KivoAnimAction::decode(runtime::ByteArray& bytes, const KivoLibrary* library) {
    uint32_t count = bytes.readUnsignedShort();
    if (count == 0) return std::nullopt;
    List actions;
    // The count covers operands too, so GOTO_AND_PLAY 5 followed by STOP is stored with count 3.
    while (actions.size() < count) {
        uint32_t opcode = bytes.readUnsignedShort();
        actions.emplace_back(opcode);
        if (hasFrameOperand(opcode)) {
            actions.emplace_back(uint32_t{bytes.readUnsignedShort()});
        } else if (opcode == PLAY_SOUND) {
            actions.emplace_back(resolve(bytes.readUTF(), library));
        }
    }
    return actions;
}

void KivoAnimAction::encode(const std::optional<List>& actions, runtime::ByteArray& bytes) {
    if (!actions || actions->empty()) {
        bytes.writeShort(0);
        return;
    }
    // The slot count is a 16-bit field, and a larger one would be cut and misread.
    if (actions->size() > 0xFFFF) throw runtime::RangeError("Too many animation actions");
    bytes.writeShort(static_cast<int>(actions->size()));
    for (const Slot& slot : *actions) {
        if (const uint32_t* value = std::get_if<uint32_t>(&slot)) {
            bytes.writeShort(static_cast<int>(*value));
        } else {
            const ResourceCouplet& sound = std::get<ResourceCouplet>(slot);
            bytes.writeUTF(sound[0].empty() ? sound[1] : sound[0] + ":" + sound[1]);
        }
    }
}

void KivoAnimAction::trigger(const List& actions, KivoAnimControl& player) {
    for (size_t i = 0; i < actions.size(); ++i) {
        const uint32_t* opcode = std::get_if<uint32_t>(&actions[i]);
        if (!opcode) continue;
        if (hasFrameOperand(*opcode)) {
            // Stepping i consumes the operand even if it has the wrong type, so it is not taken
            // for an opcode next.
            const uint32_t* frame = operandAt<uint32_t>(actions, ++i);
            if (!frame) continue;
            if (*opcode == GOTO_AND_PLAY) player.gotoAndPlay(*frame);
            else player.gotoAndStop(*frame);
        } else if (*opcode == PLAY_SOUND) {
            const ResourceCouplet* name = operandAt<ResourceCouplet>(actions, ++i);
            if (!name) continue;
            // A sound that cannot be found is skipped and the remaining actions still run.
            if (auto sound = KivoLibrary::getSound(*name)) sound->play();
        } else if (*opcode == STOP) {
            // Stops the player, not this loop; later actions in the list still run.
            player.stop();
        }
    }
}

}  // namespace kivo

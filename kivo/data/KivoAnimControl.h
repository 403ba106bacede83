#pragma once
// What animation data needs from the player it drives: the player's own
// instances (one per object record, by index) and the playback controls that
// frame actions call. The animation player implements it.

#include <cstdint>
#include <vector>

#include "kivo/display/KivoObject.h"

namespace kivo {

class KivoAnimControl {
public:
    virtual ~KivoAnimControl() = default;

    virtual void stop() = 0;
    virtual void gotoAndPlay(uint32_t frame) = 0;
    virtual void gotoAndStop(uint32_t frame) = 0;
    // Instance i belongs to object record i.
    virtual const std::vector<KivoObjectPtr>& animInstances() const = 0;
};

}  // namespace kivo

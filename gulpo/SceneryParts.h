#pragma once
// Makes the pictures of the sea: the decorations' images and animations,
// the scenery's rocks and coin containers, and coins. The sea asks for them
// by name and lays them out; LibrarySceneryParts takes them from the asset
// library, and tests give simpler ones.

#include <memory>
#include <string>

#include "gulpo/CoinContainer.h"
#include "kivo/display/KivoImage.h"

namespace gulpo {

class SceneryParts {
public:
    virtual ~SceneryParts() = default;

    virtual std::shared_ptr<kivo::KivoImage> sunbeam() = 0;         // "base.sunbeam", smoothed
    virtual std::shared_ptr<kivo::KivoImage> surfaceGradient() = 0;  // "base.surface_gradient"
    virtual kivo::KivoObjectPtr wave() = 0;                          // animation "Wave"
    virtual kivo::KivoObjectPtr rock() = 0;                          // "base.rock"
    // "scenery.Piling", "scenery.Coral1" or "scenery.Coral2".
    virtual CoinContainerPtr container(const std::string& animation) = 0;
    virtual kivo::KivoObjectPtr coin() = 0;  // "base.coin"
};

}  // namespace gulpo

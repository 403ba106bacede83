#pragma once
// A piece of scenery that holds coins: the animation the shark rams and its
// three coin slots (the animation's named child containers coin1 to coin3).

#include <array>
#include <memory>

#include "kivo/display/KivoObjectContainer.h"

namespace gulpo {

struct CoinContainer {
    kivo::KivoObjectPtr Body;
    std::array<std::shared_ptr<kivo::KivoObjectContainer>, 3> Slots;
};

using CoinContainerPtr = std::shared_ptr<CoinContainer>;

}  // namespace gulpo

#pragma once
// Darkens everything behind the pause dialog with a black quad that also
// keeps touches from reaching what lies under it. Runs on the application
// clock, so it fades while the game clock is held.

#include <memory>

namespace kivo {
class KivoQuad;
class KivoStage;
}  // namespace kivo

namespace gulpo {

class Dimmer {
public:
    static std::shared_ptr<kivo::KivoQuad> DimQuad;

    // Adds the quad in front of everything on `stage` and fades it to 0.4.
    static void dim(kivo::KivoStage& stage);
    // Fades the quad out and removes it; counts as undimmed at once.
    static void undim();

    // A black quad over the whole logical screen that keeps touches from
    // what lies behind it (the title screen's and the dimmer's shade).
    static std::shared_ptr<kivo::KivoQuad> makeShade();
};

}  // namespace gulpo

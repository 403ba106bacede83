#pragma once
// Darkens everything behind the pause dialog with a black quad that also
// keeps touches from reaching what lies under it. Runs on the application
// clock, so it fades while the game clock is held.

#include <memory>

namespace kivo {
class KivoQuad;
}

namespace gulpo {

class Dimmer {
public:
    static std::shared_ptr<kivo::KivoQuad> DimQuad;

    // Adds the quad in front of everything on the stage and fades it to 0.4.
    static void dim();
    // Fades the quad out and removes it; counts as undimmed at once.
    static void undim();
};

}  // namespace gulpo

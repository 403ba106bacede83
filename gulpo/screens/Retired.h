#pragma once
// Objects that just left the stage while a press they got was still being
// delivered (a closing dialog, the title screen giving way to a level): they
// stay alive until the start of the next frame, when the game lets go of them.

#include <memory>
#include <vector>

namespace kivo {
class KivoObject;
}

namespace gulpo {

class Retired {
public:
    Retired() = delete;

    // Keeps `object` alive until release().
    static void keepUntilNextFrame(std::shared_ptr<kivo::KivoObject> object);
    // Lets go of them (at the start of each frame loop).
    static void release();

private:
    static std::vector<std::shared_ptr<kivo::KivoObject>> Objects;
};

}  // namespace gulpo

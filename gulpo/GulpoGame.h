#pragma once
// The game's application object. For now it starts the framework and runs
// the frame loop; the stage, the asset library and the screens hang on
// appInitialized and frameLoop.

#include <string>
#include <vector>

#include "qob/AppBase.h"

namespace gulpo {

class GulpoGame : public qob::AppBase {
public:
    GulpoGame() = default;

    void appInitialized(const std::vector<std::string>& args) override;
    void frameLoop() override;
};

}  // namespace gulpo

// The game's executable: parses the launch options, opens the window,
// creates the game's application object and runs frames until asked to stop.
#include <cstdio>

#include "gulpo/GulpoGame.h"
#include "runtime/NativeApp.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = runtime::LaunchOptions::parse(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), runtime::LaunchOptions::usage());
        return 2;
    }
    auto& app = runtime::NativeApp::get();
    if (!app.start(*options, "Gulpo")) return 1;
    gulpo::GulpoGame game;
    const int code = app.run();
    // However the run ended (window closed, frame limit), a game that could not start has failed.
    return code == 0 && game.failedToStart() ? 1 : code;
}

// The game's executable: starts the runtime shell and runs frames.
#include <cstdio>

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
    return app.run();
}

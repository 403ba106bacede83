// The game's executable: the common launch options, the window, and the
// game's application object running frames until asked to stop.
#include "gulpo/GulpoGame.h"
#include "runtime/ProgramMain.h"

int main(int argc, char** argv) {
    const int code = runtime::runProgram<gulpo::GulpoGame>(argc, argv, "Gulpo");
    // However the run ended (window closed, frame limit), a game that could not start has failed.
    return code == 0 && gulpo::GulpoGame::StartFailed ? 1 : code;
}

// The game's executable: the common launch options, the window, and the
// game's application object running frames until asked to stop.
#include "gulpo/GulpoGame.h"
#include "runtime/ProgramMain.h"

int main(int argc, char** argv) { return runtime::runProgram<gulpo::GulpoGame>(argc, argv, "Gulpo"); }

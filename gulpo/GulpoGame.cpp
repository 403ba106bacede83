#include "gulpo/GulpoGame.h"

#include "qob/Console.h"

namespace gulpo {

void GulpoGame::appInitialized(const std::vector<std::string>& args) {
    (void)args;
    qob::Console::info("Gulpo " + AppVersion);
}

void GulpoGame::frameLoop() {}

}  // namespace gulpo

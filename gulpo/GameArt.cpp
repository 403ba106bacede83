/*
 * Installs a LibraryArt as the art in use from program start.
 */
#include "gulpo/GameArt.h"

#include "gulpo/LibraryArt.h"

namespace gulpo {

std::shared_ptr<GameArt> GameArt::Current = std::make_shared<LibraryArt>();

}  // namespace gulpo

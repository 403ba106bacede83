/*
 * Defines the shared art source and starts it as LibraryArt.
 */
#include "gulpo/assets/GameArt.h"

#include "gulpo/assets/LibraryArt.h"

namespace gulpo {

std::shared_ptr<GameArt> GameArt::Current = std::make_shared<LibraryArt>();

}  // namespace gulpo

/*
 * Puts the resource manager's static state back to empty: two members reset, both library
 * dictionaries replaced, decoders and futures cleared.
 */
#include "tests/support/ResManagerReset.h"

#include "qob/res/ResManager.h"

namespace qob {

void ResManagerReset::reset() {
    ResManager::InternalLoader.reset();
    ResManager::Dispatcher.reset();
    ResManager::LibraryURLs = Dict::create();
    ResManager::Libraries = Dict::create();
    ResManager::ResTypeDecoders.clear();
    ResManager::Futures.clear();
}

}  // namespace qob

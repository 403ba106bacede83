// The browser's store folder lives in memory and is mirrored to IndexedDB
// (the page mounts it before the program starts). A store file replaced
// whole in memory is copied there in one IndexedDB transaction, so the kept
// copy is always a whole save: the old one or the new one.
#include <emscripten.h>

#include "runtime/store/StorePersistence.h"

namespace runtime {

// The page's persistence queue (site/gulpo-shell.js) runs one copy at a time
// and another after it when files changed meanwhile.
EM_JS(void, gulpoPersistStore, (), {
    if (Module.gulpoPersistStore) Module.gulpoPersistStore();
});

void StorePersistence::changed(const std::string&) { gulpoPersistStore(); }

}  // namespace runtime

// A program that saves into a local store as fast as it can, for the tests
// that kill it at random moments: store-writer FOLDER.
//
// Each flush writes the next count and a text made from it, large enough that
// a kill often lands while the file is being written. Once the store is open
// it prints one line, so the test knows when the flushes begin.
#include <cstdio>
#include <string>

#include "runtime/store/LocalStore.h"
#include "tests/runtime/store/StoreWriterText.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: store-writer FOLDER\n");
        return 2;
    }
    auto store = runtime::LocalStore::open("gvlgj19549j", argv[1]);
    const auto stored = store->get("count");
    int64_t count = stored ? std::stoll(*stored) : 0;
    std::printf("open %lld\n", static_cast<long long>(count));
    std::fflush(stdout);
    for (;;) {
        ++count;
        store->set("count", std::to_string(count));
        // The text is made of letters and digits only, so quoting it makes JSON.
        store->set("text", "\"" + storewriter::textFor(count) + "\"");
        if (!store->flush()) return 1;
    }
}

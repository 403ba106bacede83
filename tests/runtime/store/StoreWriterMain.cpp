// A program that saves into a local store as fast as it can, for the tests
// that kill it at chosen moments:
//   store-writer FOLDER [--stall-after N]
//
// Each flush writes the next count and a text made from it, large enough that
// a kill often lands while the file is being written. It reports its progress
// on standard output, so the test knows what has reached the disk without
// watching a clock: "open C" once the store is open (C the count it read),
// "saved C" after each flush that returned. With --stall-after N, the flush
// after N saves stops once its temporary file is synced, before it replaces
// the store's file, prints "renaming C" and waits there to be killed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/store/LocalStore.h"
#include "runtime/store/LocalStoreHooks.h"
#include "tests/runtime/store/StoreWriterText.h"

int main(int argc, char** argv) {
    const bool stalls = argc == 4 && std::strcmp(argv[2], "--stall-after") == 0;
    if (argc != 2 && !stalls) {
        std::fprintf(stderr, "usage: store-writer FOLDER [--stall-after N]\n");
        return 2;
    }
    const long stallAfter = stalls ? std::atol(argv[3]) : -1;
    auto store = runtime::LocalStore::open("gvlgj19549j", argv[1]);
    const auto stored = store->get("count");
    int64_t count = stored ? std::stoll(*stored) : 0;
    long saves = 0;
    runtime::LocalStoreHooks::beforeRename = [&](const std::string&) {
        if (saves != stallAfter) return;
        std::printf("renaming %lld\n", static_cast<long long>(count));
        std::fflush(stdout);
        for (;;) ::pause();
    };
    std::printf("open %lld\n", static_cast<long long>(count));
    std::fflush(stdout);
    for (;; ++saves) {
        ++count;
        store->set("count", std::to_string(count));
        // The text is made of letters and digits only, so quoting it makes JSON.
        store->set("text", "\"" + storewriter::textFor(count) + "\"");
        if (!store->flush()) return 1;
        std::printf("saved %lld\n", static_cast<long long>(count));
        std::fflush(stdout);
    }
}

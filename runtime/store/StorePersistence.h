#pragma once
// Where a store's files outlive the program. On the desktop the file system
// does that by itself once a file is synced; the browser keeps its files in
// memory and copies them to its persistent storage when told.

#include <string>

namespace runtime {

class StorePersistence {
public:
    // The store file at `path` was replaced whole or removed.
    static void changed(const std::string& path);
};

}  // namespace runtime

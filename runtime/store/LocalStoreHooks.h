#pragma once
// The local store's test hook, apart from its interface: only the store
// itself and the tests that interrupt a flush include this.

#include <functional>
#include <string>

namespace runtime {

class LocalStoreHooks {
public:
    // Called after the temporary file is synced and before it replaces the
    // old one (tests interrupt a flush there); empty in the product.
    static std::function<void(const std::string& tempPath)> beforeRename;
};

}  // namespace runtime

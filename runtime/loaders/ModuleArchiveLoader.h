#pragma once
// Loads a resource-library module (see ModuleArchive) and reads it on the
// worker: its manifest checked, pictures and sounds decoded. A module that
// does not read fails the load through IO_ERROR with the member at fault.

#include <memory>
#include <utility>
#include <vector>

#include "runtime/loaders/FileLoader.h"
#include "runtime/loaders/ModuleArchive.h"

namespace runtime {

class ModuleArchiveLoader : public FileLoader {
public:
    static std::shared_ptr<ModuleArchiveLoader> create() {
        return std::shared_ptr<ModuleArchiveLoader>(new ModuleArchiveLoader);
    }
    // After COMPLETE: the members in the order of the manifest, handed over
    // (the loader keeps none of them, so their bytes are held once).
    std::vector<ModuleArchive::Member> takeMembers() { return std::exchange(*members_, {}); }

protected:
    std::shared_ptr<void> decode(std::vector<uint8_t> bytes) const override {
        return std::make_shared<std::vector<ModuleArchive::Member>>(ModuleArchive::read(bytes));
    }
    void accept(std::shared_ptr<void> value) override {
        members_ = std::static_pointer_cast<std::vector<ModuleArchive::Member>>(value);
    }

private:
    ModuleArchiveLoader() : members_(std::make_shared<std::vector<ModuleArchive::Member>>()) {}
    std::shared_ptr<std::vector<ModuleArchive::Member>> members_;
};

}  // namespace runtime

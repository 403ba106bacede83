// Resource modules are zip archives, read on the desktop with libzip; the
// browser build has no zip reader yet, so reading one says so clearly.
#include "runtime/Error.h"
#include "runtime/files/IOError.h"
#include "runtime/loaders/ModuleArchive.h"

namespace runtime {

std::vector<ModuleArchive::Member> ModuleArchive::read(const uint8_t*, size_t size, uint64_t) {
    throw Error("Module archives (" + std::to_string(size) + " bytes) cannot be read in the browser build");
}

void ModuleArchive::writeFile(const std::string& path, const std::vector<Member>&,
                              const std::vector<std::pair<std::string, std::vector<uint8_t>>>&) {
    throw IOError("Cannot write " + path + ": module archives are not written in the browser build");
}

}  // namespace runtime

/*
 * Keeps the archive loader it creates for the base class, so that after completion the archive's
 * members can be taken from it and made into a ResModule.
 */
#include "qob/res/ModuleLoader.h"

#include "qob/res/ResLoader.h"
#include "qob/res/ResModule.h"

namespace qob {

ModuleLoader::ModuleLoader(std::string base, std::string source, std::string resID)
    : GenericLoader(std::move(base), std::move(source), std::move(resID), ResLoader::MODULE) {}

std::shared_ptr<runtime::FileLoader> ModuleLoader::makeLoader() {
    archiveLoader_ = runtime::ModuleArchiveLoader::create();
    return archiveLoader_;
}

Value ModuleLoader::resource() const { return Value(ResModule::fromArchive(archiveLoader_->takeMembers())); }

}  // namespace qob

#pragma once
// A resource-library module load: hands on the module's root object, a
// ResModule made from the archive's members.

#include "qob/res/GenericLoader.h"
#include "runtime/loaders/ModuleArchiveLoader.h"

namespace qob {

class ModuleLoader : public GenericLoader {
public:
    ModuleLoader(std::string base, std::string source, std::string resID);

protected:
    std::shared_ptr<runtime::FileLoader> makeLoader() override;
    Value resource() const override;

private:
    std::shared_ptr<runtime::ModuleArchiveLoader> archiveLoader_;
};

}  // namespace qob

#pragma once
// Builds the whole asset library from assets/: pictures, fonts, animations,
// sounds, particle effects and strings, stage by stage, each stage
// reporting one progress line. The result depends only on the sources.

#include <functional>
#include <string>

#include "AssetCatalog.h"
#include "tools/swg/SwgRecords.h"

namespace swgpack {

struct BuildOptions {
    std::string assets;    // the assets/ folder
    std::string workDir;   // scratch space for sound synthesis
    std::string soundDir;  // when set, the stored sounds are also written here
    int jobs = 1;
    bool sounds = true;  // false leaves the sound section empty (for quick checks)
};

class LibraryBuilder {
public:
    using Progress = std::function<void(const std::string& line)>;

    // Errors are std::runtime_error naming the source file, the resource and the fault.
    static swg::LibraryRecord build(const BuildOptions& options, const Progress& progress = {});

    static std::vector<swg::AnimationRecord> animations(const assets::Catalog& catalog);
    static std::vector<swg::ParticleRecord> particles(const assets::Catalog& catalog);
    static std::vector<swg::LocaleRecord> locales(const assets::Catalog& catalog);
};

}  // namespace swgpack

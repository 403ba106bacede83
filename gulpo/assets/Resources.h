#pragma once
// The game's asset library and the particle effects it takes from it. The
// library is read from the install directory, bound to the game stage, and
// once bound the effects are taken and the start-up continues.

#include <functional>
#include <optional>
#include <string>

#include "gulpo/assets/AssetNames.h"
#include "kivo/KivoLibrary.h"
#include "kivo/particles/KivoParticles.h"

namespace gulpo {

class Resources {
public:
    Resources() = delete;

    static constexpr const char* LIBRARY_NAME = AssetNames::LibraryName;
    static constexpr const char* LIBRARY_FILE = AssetNames::LibraryFile;

    static kivo::KivoLibraryPtr Base;
    static kivo::KivoParticlesPtr LetterChunkEffect;
    static kivo::KivoParticlesPtr BubbleEffect;
    static kivo::KivoParticlesPtr ChainPieces;
    // Why the library could not be read, when it could not; the game shows
    // it and exits with a failure code.
    static std::optional<std::string> LoadError;

    // Reads the library and binds it to `stage`, then takes the effects and calls onDone.
    // A file that is missing or damaged is logged as one error naming the
    // file and what is wrong, kept in LoadError, and onDone is not called;
    // returns whether the library was read.
    static bool init(kivo::KivoStage& stage, std::function<void()> onDone);
    // For tests: forgets the library (unloading it) and the error.
    static void reset();
};

}  // namespace gulpo

// Feeds arbitrary bytes to the game's save as it is read at start-up: the
// bytes are the store's file on disk, then the progress is opened. Opening
// must never crash; the statuses must come out as valid statuses with the
// first level playable; and what was read, mended and written must read back
// to the same statuses (a save mended once stays mended). The store lives in
// a folder of its own, in memory where the system has such a folder.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "gulpo/progress/SaveData.h"
#include "runtime/store/LocalStore.h"

namespace fs = std::filesystem;

namespace {

fs::path storeFolder() {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    return base / ("gulpo-fuzz-save-" + std::to_string(::getpid()));
}

std::array<int32_t, gulpo::SaveData::NumLevels> openProgress() {
    runtime::LocalStore::closeAll();
    gulpo::SaveData::init();
    return gulpo::SaveData::Levels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path folder = storeFolder();
    static const std::string file = [] {
        fs::create_directories(folder);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        });
        gulpo::SaveData::StoreFolder = folder.string();
        return runtime::LocalStore::open(gulpo::SaveData::StoreName, folder.string())->path();
    }();
    // Whatever the last input left (its file, a temporary one) goes; the
    // folder itself stays, which saves two system calls of every run.
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));

    const auto first = openProgress();
    for (int32_t status : first) {
        if (status < gulpo::SaveData::LOCKED || status > gulpo::SaveData::THREE_STAR) __builtin_trap();
    }
    if (first[0] == gulpo::SaveData::LOCKED) __builtin_trap();
    gulpo::SaveData::save();
    if (openProgress() != first) __builtin_trap();
    return 0;
}

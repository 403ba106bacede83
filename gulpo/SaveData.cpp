#include "gulpo/SaveData.h"

#include <cmath>
#include <vector>

#include "qob/Console.h"
#include "qob/Error.h"

namespace gulpo {
namespace {

using nlohmann::json;

// A short description of a stored value for the log. Lists and objects are
// named, not printed: a damaged file can nest them deeper than is safe to walk.
std::string describe(const json& value) {
    if (value.is_array()) return "a list";
    if (value.is_object()) return "an object";
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > 40) text = text.substr(0, 40) + "...";
    return text;
}

int32_t clampStatus(double status) {
    if (std::isnan(status) || status < SaveData::LOCKED) return SaveData::LOCKED;
    if (status > SaveData::THREE_STAR) return SaveData::THREE_STAR;
    return static_cast<int32_t>(status);  // truncated toward zero
}

// The status a stored value stands for. Anything that is not a whole number
// from LOCKED to THREE_STAR is noted in `damage` and mended: numbers are
// truncated and clamped into the range, everything else reads as LOCKED.
int32_t readStatus(const json& value, size_t index, std::vector<std::string>& damage) {
    double number = NAN;
    if (value.is_number_unsigned()) {
        number = static_cast<double>(value.get<uint64_t>());
    } else if (value.is_number()) {
        number = value.get<double>();
    }
    const int32_t status = clampStatus(number);
    if (number != status) damage.push_back("level " + std::to_string(index) + " held " + describe(value));
    return status;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
    return out;
}

}  // namespace

std::string SaveData::StoreFolder;
std::array<int32_t, SaveData::NumLevels> SaveData::Levels{};
std::shared_ptr<runtime::LocalStore> SaveData::Store;

void SaveData::init() {
    Store = runtime::LocalStore::open(StoreName, StoreFolder);
    if (!Store->keptAsidePath().empty()) {
        qob::Console::warning("Saved progress could not be read and starts afresh; the damaged file was kept as " +
                              Store->keptAsidePath());
    }
    Levels.fill(LOCKED);
    json& data = Store->data();
    const auto entry = data.find(LevelsEntry);
    std::vector<std::string> damage;
    if (entry == data.end()) {
        data[LevelsEntry] = Levels;
    } else if (!entry->is_array()) {
        damage.push_back("\"levels\" held " + describe(*entry) + " instead of a list");
    } else {
        const size_t stored = entry->size();
        for (size_t i = 0; i < stored && i < Levels.size(); ++i) Levels[i] = readStatus((*entry)[i], i, damage);
        if (stored < Levels.size()) {
            qob::Console::info("Saved progress holds " + std::to_string(stored) + " of " + std::to_string(NumLevels) +
                               " levels; the others start locked");
        }
    }

    if (Levels[0] == LOCKED) Levels[0] = UNLOCKED;
    // A completed level always opens the next; a save that says otherwise
    // would leave the player stuck before a level that can never be reached.
    for (size_t i = 1; i < Levels.size(); ++i) {
        if (Levels[i - 1] >= ONE_STAR && Levels[i] < UNLOCKED) {
            Levels[i] = UNLOCKED;
            qob::Console::info("Saved progress: level " + std::to_string(i) + " unlocked, the level before it is completed");
        }
    }

    if (!damage.empty()) {
        const std::string copy = Store->copyAside("damaged");
        qob::Console::warning("Saved progress was damaged (" + joined(damage) + ") and has been mended" +
                              (copy.empty() ? std::string() : "; the original file was kept as " + copy));
        save();
    }
}

void SaveData::setLevelStatus(int level, int status) {
    requireStore();
    if (level < 0 || level >= NumLevels) throw qob::RangeError("No level " + std::to_string(level));
    if (status < LOCKED || status > THREE_STAR) throw qob::ArgumentError("Not a level status: " + std::to_string(status));
    const size_t index = static_cast<size_t>(level);
    if (Levels[index] >= status) return;
    Levels[index] = status;
    if (index + 1 < Levels.size() && Levels[index + 1] < UNLOCKED) Levels[index + 1] = UNLOCKED;
    save();
}

void SaveData::wipe() {
    requireStore();
    Levels.fill(LOCKED);
    Levels[0] = UNLOCKED;
    save();
}

void SaveData::unlockAll() {
    requireStore();
    Levels.fill(ONE_STAR);
    save();
}

bool SaveData::save() {
    requireStore();
    // The stored list is overwritten in place, so entries beyond our levels
    // (written by a build with more of them) are kept.
    json& entry = Store->data()[LevelsEntry];
    if (!entry.is_array()) entry = json::array();
    for (size_t i = 0; i < Levels.size(); ++i) {
        if (i < entry.size()) {
            entry[i] = Levels[i];
        } else {
            entry.push_back(Levels[i]);
        }
    }
    return Store->flush();
}

void SaveData::requireStore() {
    if (!Store) throw qob::Error("Saved progress is not open: SaveData::init() comes first");
}

}  // namespace gulpo

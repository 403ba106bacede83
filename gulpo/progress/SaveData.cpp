#include "gulpo/progress/SaveData.h"

#include <cmath>
#include <vector>

#include "qob/Log.h"
#include "qob/Error.h"
#include "qob/Json.h"
#include "runtime/Assert.h"

namespace gulpo {
namespace {

// A short description of a stored value for the log. Lists and objects are
// named, not printed.
std::string describe(const qob::Value& value) {
    if (value.isArray()) return "a list";
    if (value.isDict()) return "an object";
    std::string text = qob::Json::stringify(value);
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
int32_t readStatus(const qob::Value& value, size_t index, std::vector<std::string>& damage) {
    const double number = value.isNumber() ? value.toNumber() : NAN;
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
std::string SaveData::UnkeptDamage;

void SaveData::reset() {
    Levels = {};
    Store.reset();
    UnkeptDamage.clear();
}

void SaveData::init() {
    Store = runtime::LocalStore::open(StoreName, StoreFolder);
    if (!Store->keptAsidePath().empty()) {
        qob::Log::warning("Saved progress could not be read and starts afresh; the damaged file was kept as " +
                          Store->keptAsidePath());
    }
    Levels.fill(LOCKED);
    const std::optional<std::string> text = Store->get(LevelsEntry);
    const qob::Value entry = text ? qob::Json::parse(*text) : qob::Value();
    std::vector<std::string> damage;
    if (!text) {
        Store->set(LevelsEntry, qob::Json::stringify(levelsList(qob::Value())));
    } else if (!entry.isArray()) {
        damage.push_back("\"levels\" held " + describe(entry) + " instead of a list");
    } else {
        const qob::Array& stored = *entry.asArray();
        for (size_t i = 0; i < stored.size() && i < Levels.size(); ++i) Levels[i] = readStatus(stored[i], i, damage);
        if (stored.size() < Levels.size()) {
            qob::Log::info("Saved progress holds " + std::to_string(stored.size()) + " of " +
                           std::to_string(NumLevels) + " levels; the others start locked");
        }
    }

    if (Levels[0] == LOCKED) Levels[0] = UNLOCKED;
    // A completed level always opens the next; a save that says otherwise
    // would leave the player stuck before a level that can never be reached.
    for (size_t i = 1; i < Levels.size(); ++i) {
        if (Levels[i - 1] >= ONE_STAR && Levels[i] < UNLOCKED) {
            Levels[i] = UNLOCKED;
            qob::Log::info("Saved progress: level " + std::to_string(i) +
                           " unlocked, the level before it is completed");
        }
    }

    // The file is rewritten only once its original bytes are safe in a copy.
    UnkeptDamage = joined(damage);
    if (!damage.empty() && keepOriginal()) save();
}

bool SaveData::keepOriginal() {
    const std::string copy = Store->copyAside("damaged");
    if (copy.empty()) {
        qob::Log::warning("Saved progress was damaged (" + UnkeptDamage +
                          "); it plays mended, but no copy of the file could be kept, so the file is left as it is");
        return false;
    }
    qob::Log::warning("Saved progress was damaged (" + UnkeptDamage +
                      ") and has been mended; the original file was kept as " + copy);
    UnkeptDamage.clear();
    return true;
}

void SaveData::setLevelStatus(int level, int status) {
    requireStore();
    if (level < 0 || level >= NumLevels) throw qob::RangeError("No level " + std::to_string(level));
    if (status < LOCKED || status > THREE_STAR)
        throw qob::ArgumentError("Not a level status: " + std::to_string(status));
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
    if (!UnkeptDamage.empty() && !keepOriginal()) return false;
    const std::optional<std::string> text = Store->get(LevelsEntry);
    Store->set(LevelsEntry, qob::Json::stringify(levelsList(text ? qob::Json::parse(*text) : qob::Value())));
    return Store->flush();
}

qob::Value SaveData::levelsList(const qob::Value& stored) {
    // The stored list is overwritten in place, so entries beyond our levels
    // (written by a build with more of them) are kept.
    qob::Array list = stored.isArray() ? *stored.asArray() : qob::Array();
    if (list.size() < Levels.size()) list.resize(Levels.size());
    // What is written was read back (clamped) or set through setLevelStatus
    // (checked), so every status is in range.
    for (size_t i = 0; i < Levels.size(); ++i) {
        GULPO_ASSERT(Levels[i] >= LOCKED && Levels[i] <= THREE_STAR);
        list[i] = qob::Value(Levels[i]);
    }
    return qob::Value::array(std::move(list));
}

void SaveData::requireStore() {
    if (!Store) throw qob::Error("Saved progress is not open: SaveData::init() comes first");
}

}  // namespace gulpo

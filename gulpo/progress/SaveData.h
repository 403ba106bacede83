#pragma once
// The player's progress: one status per level, kept in the local store
// "gvlgj19549j" under the entry "levels" (a list of 18 integers, index =
// level number) so that it survives restarts.
//
//   SaveData::init();                                     // once, at start-up
//   if (SaveData::Levels[3] == SaveData::LOCKED) ...      // the title screen reads them
//   SaveData::setLevelStatus(3, SaveData::TWO_STAR);      // a level finished: saved
//
// Statuses only move up during play; wipe() and unlockAll() are the
// developer's ways down. A save that is missing, damaged or from another
// build is read as far as it goes and mended (see init()); nothing that was
// written is thrown away without a copy.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "qob/Value.h"
#include "runtime/store/LocalStore.h"

namespace gulpo {

class SaveData {
public:
    SaveData() = delete;

    static constexpr int32_t NumLevels = 18;

    // Level status codes. A completed level's status is its stars plus 1.
    static constexpr int32_t LOCKED = 0;    // cannot be played; shown in chains
    static constexpr int32_t UNLOCKED = 1;  // can be played, not yet completed
    static constexpr int32_t ONE_STAR = 2;
    static constexpr int32_t TWO_STAR = 3;
    static constexpr int32_t THREE_STAR = 4;

    static constexpr const char* StoreName = "gvlgj19549j";
    static constexpr const char* LevelsEntry = "levels";

    // The folder of the store; empty means the runtime's store folder
    // (--store-dir, else the user's data folder).
    static std::string StoreFolder;

    // The status of each level, by index. What save() writes.
    static std::array<int32_t, NumLevels> Levels;

    // Opens the store and reads the statuses. A clean store gives level 0
    // unlocked and the others locked, and is not written until the next
    // save. A stored entry that is not a list, or holds values that are not
    // statuses, is mended: a copy of the file is kept aside, a warning is
    // logged and the mended statuses are written at once. When no copy can
    // be kept, the file is left as it is: the game plays mended, and each
    // save first tries the copy again and writes nothing until one is kept. A shorter list
    // leaves the missing levels locked; a longer one keeps its extra
    // entries. Level 0, and every level after a completed one, is at least
    // unlocked.
    static void init();

    // Records a result. Only an improvement counts: the status is raised,
    // the next level is unlocked if it was locked, and the store is written.
    // An equal or lower status changes and writes nothing. Raises RangeError
    // for a level outside 0 to 17 and ArgumentError for a status outside
    // LOCKED to THREE_STAR.
    static void setLevelStatus(int level, int status);
    // Every level locked except level 0; written.
    static void wipe();
    // Every level completed with one star (also those that had more); written.
    static void unlockAll();
    // Writes the statuses to disk now. False when the store could not be
    // written (the reason is logged; the statuses in memory stay).
    static bool save();

    // Forgets the statuses and the open store (StoreFolder, set from
    // outside the game, stays).
    static void reset();

    // The open store, null before init().
    static std::shared_ptr<runtime::LocalStore> store() { return Store; }

private:
    static std::shared_ptr<runtime::LocalStore> Store;
    // What was damaged in a file whose original bytes no copy holds yet;
    // empty when there is none.
    static std::string UnkeptDamage;
    static void requireStore();
    // Copies the damaged file aside; false (with a warning) when it could not.
    static bool keepOriginal();
    // The list save() writes: `stored` (when it is a list) with the first
    // NumLevels entries set to Levels.
    static qob::Value levelsList(const qob::Value& stored);
};

}  // namespace gulpo

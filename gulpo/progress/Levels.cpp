/*
 * Turns a fixed table of rows into shared, read-only level settings. init must run before
 * getLevelSettings, and again after reset, since lookups read only the built table. Rows refer to
 * one of two item lists, which are created once and shared by the levels using them.
 */
#include "gulpo/progress/Levels.h"

#include <string>

#include "qob/Error.h"

namespace gulpo {
namespace {

ItemSet makeLetters(bool withDigits) {
    auto items = std::make_shared<std::vector<std::string>>();
    for (char c = 'A'; c <= 'Z'; ++c) items->push_back(std::string(1, c));
    if (withDigits) {
        for (char c = '0'; c <= '9'; ++c) items->push_back(std::string(1, c));
    }
    return items;
}

// One row of the table; the level number is the row's index.
struct Row {
    double spawnTime, letterSpeed, letterBobRate, letterBobLength;
    bool digits;
    int32_t difficulty;
};

// The table is deliberately not monotonic: some levels slow the munchies
// down while they take help away (5 after 4, 15 after 14).
constexpr Row Rows[] = {
    {2.0, 40, 2, 0, false, 0},   {1.8, 60, 2, 10, false, 0},   {1.6, 80, 2, 20, false, 0},
    {1.4, 110, 2, 30, true, 0},  {1.2, 140, 2, 30, true, 0},   {1.0, 100, 2, 30, true, 1},
    {1.0, 120, 2, 30, false, 1}, {1.0, 140, 6, 30, false, 1},  {1.0, 150, 6, 40, false, 1},
    {1.0, 160, 3, 40, true, 1},  {0.9, 160, 2, 40, true, 2},   {0.8, 180, 2, 40, true, 2},
    {0.7, 200, 2, 30, false, 2}, {0.6, 220, 2, 120, false, 2}, {0.5, 240, 10, 20, false, 2},
    {0.5, 220, 5, 30, true, 3},  {0.4, 240, 4, 70, true, 3},   {0.4, 260, 4, 100, true, 3},
};

}  // namespace

// Defined ahead of any use in init; levels with digits get 36 items, the others 26.
const ItemSet Levels::Letters = makeLetters(false);
const ItemSet Levels::LettersAndDigits = makeLetters(true);
std::vector<std::shared_ptr<const LevelSettings>> Levels::Table;

void Levels::reset() { Table.clear(); }

void Levels::init() {
    // Filled on the side and moved in at the end, so an exception on the way leaves the previous
    // table intact.
    std::vector<std::shared_ptr<const LevelSettings>> table;
    for (const Row& row : Rows) {
        auto settings = std::make_shared<LevelSettings>();
        // The size before the push is the row's index, so the first row becomes level 0.
        settings->LevelNum = static_cast<int32_t>(table.size());
        settings->SpawnTime = row.spawnTime;
        settings->LetterSpeed = row.letterSpeed;
        settings->LetterBobRate = row.letterBobRate;
        settings->LetterBobLength = row.letterBobLength;
        settings->LetterSet = row.digits ? LettersAndDigits : Letters;
        settings->Difficulty = row.difficulty;
        table.push_back(std::move(settings));
    }
    Table = std::move(table);
}

// With all 18 rows built, 17 is the last valid level and 18 throws; before init every number
// throws. The returned pointer keeps its settings alive even if the table is cleared or rebuilt.
std::shared_ptr<const LevelSettings> Levels::getLevelSettings(int level) {
    if (level < 0 || static_cast<size_t>(level) >= Table.size()) {
        throw qob::RangeError("No level " + std::to_string(level) + " (the table holds " +
                              std::to_string(Table.size()) + " levels)");
    }
    return Table[static_cast<size_t>(level)];
}

}  // namespace gulpo

/*
 * Checks the level table against a second copy written out here, then the two item lists its rows
 * point to, then what a caller may rely on when the table is rebuilt or asked for a level it
 * lacks. Each test calls Levels::init() before its first getLevelSettings().
 */
#include "gulpo/progress/Levels.h"

#include <gtest/gtest.h>

#include "qob/Error.h"

using gulpo::Levels;

namespace {

// A row has no level number of its own: its place in Table is the level, so the rows must stay in
// level order.
struct Expected {
    double spawnTime, letterSpeed, letterBobRate, letterBobLength;
    bool digits;
    int difficulty;
    int itemsToEat;  // what the play field's rule makes of the set, for the set sizes
};

// Kept apart from the code's own table on purpose, so that a slip in either shows.
const Expected Table[] = {
    {2, 40, 2, 0, false, 0, 10},     {1.8, 60, 2, 10, false, 0, 10},   {1.6, 80, 2, 20, false, 0, 10},
    {1.4, 110, 2, 30, true, 0, 15},  {1.2, 140, 2, 30, true, 0, 15},   {1, 100, 2, 30, true, 1, 15},
    {1, 120, 2, 30, false, 1, 20},   {1, 140, 6, 30, false, 1, 20},    {1, 150, 6, 40, false, 1, 20},
    {1, 160, 3, 40, true, 1, 36},    {0.9, 160, 2, 40, true, 2, 36},   {0.8, 180, 2, 40, true, 2, 36},
    {0.7, 200, 2, 30, false, 2, 26}, {0.6, 220, 2, 120, false, 2, 26}, {0.5, 240, 10, 20, false, 2, 26},
    {0.5, 220, 5, 30, true, 3, 36},  {0.4, 240, 4, 70, true, 3, 36},   {0.4, 260, 4, 100, true, 3, 36},
};

}  // namespace

// LetterSet is compared as a pointer, so an equal copy of the list would fail. The size check is
// tight in places: level index 9 wants 36 items and its set holds exactly 26 + 10.
TEST(LevelsTest, EveryLevelHasItsRow) {
    Levels::init();
    for (int level = 0; level < 18; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const Expected& want = Table[level];
        const auto settings = Levels::getLevelSettings(level);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->LevelNum, level);
        EXPECT_EQ(settings->SpawnTime, want.spawnTime);
        EXPECT_EQ(settings->LetterSpeed, want.letterSpeed);
        EXPECT_EQ(settings->LetterBobRate, want.letterBobRate);
        EXPECT_EQ(settings->LetterBobLength, want.letterBobLength);
        EXPECT_EQ(settings->Difficulty, want.difficulty);
        EXPECT_EQ(settings->LetterSet, want.digits ? Levels::LettersAndDigits : Levels::Letters);
        // No level asks for more items than its set holds.
        EXPECT_GE(static_cast<int>(settings->LetterSet->size()), want.itemsToEat);
    }
}

TEST(LevelsTest, TheTwoItemSetsAreSharedListsInOrder) {
    std::vector<std::string> letters;
    for (char c = 'A'; c <= 'Z'; ++c) letters.push_back(std::string(1, c));
    std::vector<std::string> withDigits = letters;
    for (char c = '0'; c <= '9'; ++c) withDigits.push_back(std::string(1, c));
    EXPECT_EQ(*Levels::Letters, letters);
    EXPECT_EQ(*Levels::LettersAndDigits, withDigits);

    Levels::init();
    // One list object per set, whichever level it is reached from.
    EXPECT_EQ(Levels::getLevelSettings(0)->LetterSet.get(), Levels::getLevelSettings(14)->LetterSet.get());
    // Indices 3 and 17 are the first and last rows with digits, as 0 and 14 are for letters alone.
    EXPECT_EQ(Levels::getLevelSettings(3)->LetterSet.get(), Levels::getLevelSettings(17)->LetterSet.get());
}

TEST(LevelsTest, RecordsOutliveARebuildAndStrayIndicesAreRefused) {
    Levels::init();
    // Row 13 is the only one with a bob length of 120, so a mixed-up row would show.
    const auto kept = Levels::getLevelSettings(13);
    Levels::init();
    EXPECT_EQ(kept->LetterBobLength, 120);
    EXPECT_EQ(Levels::getLevelSettings(13)->LetterBobLength, 120);
    // -1 and 18 lie just outside the valid range 0 to 17.
    for (int stray : {-1, 18, 1000}) {
        try {
            Levels::getLevelSettings(stray);
            ADD_FAILURE() << "level " << stray << " was given";
        } catch (const qob::RangeError& e) {
            EXPECT_EQ(e.message(), "No level " + std::to_string(stray) + " (the table holds 18 levels)");
        }
    }
}

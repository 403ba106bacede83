#pragma once
// The fixed table of the game's 18 levels, built in code at start-up:
//
//   Levels::init();
//   auto settings = Levels::getLevelSettings(4);   // the fifth level
//   settings->LetterSet->size();                    // 36: letters and digits

#include <memory>
#include <vector>

#include "gulpo/progress/LevelSettings.h"

namespace gulpo {

class Levels {
public:
    Levels() = delete;

    // "A" to "Z" in alphabetical order (26 items).
    static const ItemSet Letters;
    // The same letters followed by "0" to "9" (36 items).
    static const ItemSet LettersAndDigits;

    // Builds the table (again, when called a second time; records handed
    // out earlier stay valid).
    static void init();
    // The record of a level index, 0 to 17. Raises RangeError for any other
    // index, and for every index before init().
    static std::shared_ptr<const LevelSettings> getLevelSettings(int level);
    // Forgets the table, as before init().
    static void reset();

private:
    static std::vector<std::shared_ptr<const LevelSettings>> Table;
};

}  // namespace gulpo

#pragma once
// The settings of one level: how fast munchies come and move, which items
// can appear, and how much help the player gets. Built once by Levels::init
// and shared read-only by whoever plays the level.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gulpo {

// An item set: the items that can appear in a level and that the shark can
// be hungry for. Levels share one list object per set.
using ItemSet = std::shared_ptr<const std::vector<std::string>>;

class LevelSettings {
public:
    int32_t LevelNum = 0;        // 0 to 17; the title screen shows it plus 1
    double SpawnTime = 0;        // game-time seconds between two new munchies
    double LetterSpeed = 0;      // drift to the right, logical pixels per second
    double LetterBobRate = 0;    // bob phase, radians per second
    double LetterBobLength = 0;  // bob amplitude, logical pixels above and below the base line
    ItemSet LetterSet;
    int32_t Difficulty = 0;  // 0 to 3
};

}  // namespace gulpo

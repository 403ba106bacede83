#pragma once
// The deterministic generator behind level scenery and particle effects.
// Its output from a seed is fixed bit for bit: stored effects and levels
// look the way they do because of it. It resembles MT19937 but differs in
// three places, all deliberate and all load-bearing:
//   - seeding multiplies in double precision (low bits lost) and adds 1, not i;
//   - the twist takes the lowest bit of word[i], not its highest;
//   - random() divides by 2^32 - 1, so both ends of [0, 1] are possible.
// Every draw consumes exactly one word.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qob {

class SeededRand {
public:
    explicit SeededRand(int32_t seed);

    // The next 32-bit word of the sequence.
    uint32_t rand();
    // rand() / 4294967295, in [0, 1].
    double random() { return rand() / 4294967295.0; }
    double randNumber(double max) { return random() * max; }
    // In [-max, max].
    double randSpread(double max) { return random() * max * 2 - max; }
    // random() * (max - min) + min truncated toward zero (max itself is possible).
    int32_t randRange(double min, double max);
    double randRangeFloat(double min, double max) { return random() * (max - min) + min; }
    // rand() mod max; 0 when max is 0 (a word is still consumed).
    uint32_t randUint(uint32_t max);
    // numChars lower-case hexadecimal digits, one word each.
    std::string randomHex(int numChars);

    // For i from the last index down to 0 swaps element i with randUint(i),
    // so with two or more elements every element leaves its place.
    template <class T>
    void arrayShuffle(std::vector<T>& array) {
        for (size_t i = array.size(); i-- > 0;) {
            size_t j = randUint(static_cast<uint32_t>(i));
            std::swap(array[i], array[j]);
        }
    }

    // The raw state, for tests of the seeding.
    uint32_t word(int i) const { return words_[i]; }

private:
    void regenerate();

    std::array<uint32_t, 624> words_;
    int32_t index_ = 0;
};

}  // namespace qob

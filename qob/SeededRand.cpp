#include "qob/SeededRand.h"

#include <cmath>

#include "qob/NumberConvert.h"
#include "runtime/Assert.h"

namespace qob {

SeededRand::SeededRand(int32_t seed) {
    words_[0] = static_cast<uint32_t>(seed);
    for (int i = 1; i < 624; ++i) {
        uint32_t prev = words_[i - 1];
        int32_t x = static_cast<int32_t>(prev ^ (prev >> 30));
        // The product is taken in double precision on purpose: for most x it
        // exceeds 2^53 and its low bits are rounded away. The result is an
        // integer-valued double, reduced modulo 2^32 exactly.
        double p = 1812433253.0 * static_cast<double>(x);
        p = p + 1.0;
        double r = std::fmod(p, 4294967296.0);
        if (r < 0) r += 4294967296.0;
        words_[i] = static_cast<uint32_t>(r);
    }
}

void SeededRand::regenerate() {
    // In place and in increasing order: steps past 227 read words already
    // regenerated in this pass.
    for (int i = 0; i < 624; ++i) {
        int next = i + 1 == 624 ? 0 : i + 1;
        int far = i + 397 >= 624 ? i + 397 - 624 : i + 397;
        uint32_t y = (words_[i] & 1u) + (words_[next] & 0x7FFFFFFFu);
        uint32_t z = words_[far] ^ (y >> 1);
        words_[i] = z ^ (0x9908B0DFu & (0u - (y & 1u)));
    }
}

uint32_t SeededRand::rand() {
    if (index_ == 0) regenerate();
    GULPO_ASSERT(index_ >= 0 && index_ < static_cast<int32_t>(words_.size()));
    uint32_t t = words_[index_];
    t ^= t >> 11;
    t ^= (t << 7) & 0x9D2C5680u;
    t ^= (t << 15) & 0xEFC60000u;
    t ^= t >> 18;
    index_ = index_ + 1 == 624 ? 0 : index_ + 1;
    return t;
}

int32_t SeededRand::randRange(double min, double max) { return toInt32(random() * (max - min) + min); }

uint32_t SeededRand::randUint(uint32_t max) {
    uint32_t word = rand();
    return max == 0 ? 0 : word % max;
}

std::string SeededRand::randomHex(int numChars) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < numChars; ++i) out += digits[randUint(16)];
    return out;
}

}  // namespace qob

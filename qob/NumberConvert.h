#pragma once
// Stores of a real number into the framework's 32-bit integer types: the
// value is truncated toward zero and wrapped modulo 2^32; NaN and the
// infinities become 0.

#include <cmath>
#include <cstdint>
#include <string>

namespace qob {

inline uint32_t toUint32(double value) {
    if (!std::isfinite(value)) return 0;
    double t = std::fmod(std::trunc(value), 4294967296.0);
    if (t < 0) t += 4294967296.0;
    return static_cast<uint32_t>(t);
}

inline int32_t toInt32(double value) { return static_cast<int32_t>(toUint32(value)); }

// The shortest text that reads back as the same number, laid out the way
// ECMAScript prints numbers: "3", "0.1", "1e+21", "1e-7", "NaN", "-Infinity".
std::string numberToString(double value);

}  // namespace qob

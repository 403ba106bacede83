#pragma once
// Makes small MP3 streams with libmp3lame for tests, benchmarks and fuzz seeds.

#include <cstdint>
#include <vector>

namespace testsupport {

// Encodes `samples` (interleaved when stereo) at `rate`. The first frame
// carries the encoder's delay and padding, so a gapless decoder gives back
// exactly as many frames as went in.
std::vector<uint8_t> encodeMp3(const std::vector<float>& samples, int channels, int rate);

// `seconds` of a sine at `hz` with peak `amplitude` (both channels alike).
std::vector<float> sine(double seconds, double hz, double amplitude, int channels, int rate);

}  // namespace testsupport

#pragma once
// The platform's part of making a sound: bringing samples to the mixer's
// rate (Sound.cpp runs it on a worker). Each backend has its own converter.

#include <cstddef>
#include <vector>

namespace runtime {

// Interleaved `channels` (1 or 2) at `rate` to interleaved stereo at
// Mixer::RATE, about frames * Mixer::RATE / rate frames long (the caller
// pads or cuts to the exact length). Raises runtime::Error if it cannot.
std::vector<float> resampleToMixer(const float* samples, size_t frames, int channels, int rate);

}  // namespace runtime

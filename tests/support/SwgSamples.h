#pragma once
// Small asset libraries made with the library writer, for the reader's
// tests, the game's start-up tests, benchmarks and fuzz seeds.

#include <memory>
#include <string>

#include "tools/swg/SwgRecords.h"

namespace testsupport {

// w x h premultiplied BGRA pixels, each pixel (b, g, r, a) = (x, y, seed, 255).
std::vector<uint8_t> bgraPixels(uint16_t w, uint16_t h, uint8_t seed);

// A library with something in every section:
// - page "ui" (density 2, 8x8): variants at 1 (4x4) and 2 (8x8); textures
//   "button" (1, 2, 3, 4, offsets -1, 5) and "panel" (0, 0, 8, 8, sliced 2, 2, 6, 6);
// - page "fx" (density 1, 4x4, opaque, one variant) with texture "dot";
// - font "Test Face" size 20 bold, density 2, one page with glyphs 'A' and
//   'V' and the kerning pair A V of -4;
// - animation "swim" (30 fps, 2 frames, a socket "mouth");
// - sounds "beep" (MP3) and "tick" (stereo PCM at 22050);
// - particle effect "Sparks" on "fx.dot";
// - data blob "levels" = 1, 2, 3;
// - locales "en" (Title=Gulpo, Play=Play) and "de" with parent "en" (Play=Spielen).
swg::LibraryRecord sampleLibrary();

// The least a game library holds: a page "fx" with texture "dot", the
// effects "LetterChunks", "Bubbles", "ChainPieces" on it, and the string "Title".
swg::LibraryRecord gameLibrary();

// An animation record with a socket child: fps, frame count, child name.
std::shared_ptr<const kivo::KivoAnimData> socketAnimation(double fps, uint32_t frames, const std::string& child);

}  // namespace testsupport

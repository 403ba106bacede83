#pragma once
// Writes asset library files: the whole file from a LibraryRecord, either
// into bytes or atomically into a file (temporary file, fsync, rename), so
// a failed write never leaves a partial library behind.
//
// What the writer refuses, it refuses before writing anything, with a
// runtime::Error naming the resource: counts or texts too long for their
// fields, a page or font without variants, page or font names that occur
// twice, empty string keys, PCM samples that are not whole frames.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/swg/SwgRecords.h"

namespace runtime {
class ByteArray;
}

namespace swg {

class SwgWriter {
public:
    static std::vector<uint8_t> write(const LibraryRecord& library);
    // Raises runtime::IOError naming the file when it cannot be written.
    static void writeFile(const LibraryRecord& library, const std::string& path);

    // A "bgra" variant from premultiplied BGRA pixels of pixelWidth x pixelHeight,
    // stored as raw DEFLATE (no header).
    static TextureVariant bgraVariant(float density, uint16_t pixelWidth, uint16_t pixelHeight,
                                      const std::vector<uint8_t>& pixels, int level = 9);

    // One font record alone, as the font reader reads it.
    static void writeFont(runtime::ByteArray& out, const FontRecord& font);
};

}  // namespace swg

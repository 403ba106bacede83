/*
 * Walks the density variants of a stored image and builds a loader for one of them. Each pass
 * reads a variant's header, notes where its data starts and jumps over it, so the stream ends just
 * past the last variant whichever one is chosen. The chosen data is then found again by its noted
 * position.
 */
#include "kivo/texture/TextureVariants.h"

#include <cmath>
#include <memory>
#include <vector>

#include "kivo/KivoUtils.h"
#include "kivo/texture/FileTextureLoader.h"
#include "kivo/texture/MemoryTextureLoader.h"
#include "runtime/Error.h"

namespace kivo {

TextureVariants::Chosen TextureVariants::read(runtime::ByteArray& bytes, const std::string& format,
                                              const std::optional<std::string>& sourceFile) {
    struct Variant {
        double density;
        uint16_t width, height;
        size_t offset;
        uint32_t length;
    };
    const uint8_t count = bytes.readUnsignedByte();
    // With densities 1, 2 and 3 on a screen of 1.5, variant 1 is taken, 2 replaces it because 1 <
    // 1.5, and 3 is passed over. On a screen of 4 each replaces the one before, and 3 stays.
    std::optional<Variant> chosen;
    for (uint8_t i = 0; i < count; ++i) {
        Variant v{};
        v.density = bytes.readFloat();
        if (!std::isfinite(v.density) || v.density <= 0) throw runtime::Error("Bad texture variant density");
        v.width = bytes.readUnsignedShort();
        v.height = bytes.readUnsignedShort();
        v.length = bytes.readUnsignedInt();
        v.offset = bytes.position();
        if (bytes.bytesAvailable() < v.length) {
            throw runtime::EOFError("End of data: " + std::to_string(v.length) + " bytes needed at position " +
                                    std::to_string(v.offset));
        }
        bytes.setPosition(v.offset + v.length);
        // Keep the first variant fine enough for this screen, else the last.
        if (!chosen || chosen->density < KivoUtils::ScreenPixelDensity) chosen = v;
    }
    Chosen result;
    if (!chosen) return result;
    result.Density = chosen->density;
    // The offset is a position in bytes, so it fits the file only if bytes holds that file from
    // its start.
    if (sourceFile) {
        auto loader = std::make_shared<FileTextureLoader>(*sourceFile, static_cast<uint32_t>(chosen->offset),
                                                          chosen->length, chosen->width, chosen->height, format);
        // The stream is at hand now: it inflates on a worker while the rest
        // of the file is read, ready for the bind that follows.
        const auto begin = bytes.bytes().begin() + static_cast<long>(chosen->offset);
        loader->prepareFrom(std::vector<uint8_t>(begin, begin + chosen->length));
        result.Source = std::move(loader);
    } else {
        const auto begin = bytes.bytes().begin() + static_cast<long>(chosen->offset);
        // The copy holds just this variant, hence the loader's offset of 0.
        auto copy = std::make_shared<const std::vector<uint8_t>>(begin, begin + chosen->length);
        result.Source =
            std::make_shared<MemoryTextureLoader>(copy, 0, chosen->length, chosen->width, chosen->height, format);
    }
    return result;
}

}  // namespace kivo

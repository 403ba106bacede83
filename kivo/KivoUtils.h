#pragma once
// Engine helper functions: screen density, rasterising any texture source
// into a page bitmap, image loading from paths, power-of-two sizing, colour
// vectors and rectangle transforms.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kivo/Matrix3D.h"
#include "kivo/Rectangle.h"
#include "kivo/texture/TextureSource.h"
#include "runtime/image/BitmapData.h"

namespace runtime {
class TextField;
struct TextFormat;
}  // namespace runtime

namespace kivo {

class KivoUtils {
public:
    // Screen pixels per logical unit; the game sets it at start-up.
    static double ScreenPixelDensity;
    // Rasteriser quality used when none is given.
    static std::string DefaultRenderQuality;

    using BitmapResult = std::function<void(runtime::BitmapDataPtr)>;

    // Produces a bitmap of getNextPowerOfTwo(bounds x scale) pixels holding
    // `bounds` of the source scaled by `scale`. onResult may run later (paths
    // and encoded bytes are decoded on a worker). Bitmaps made on the way are
    // released here; a bitmap passed to onResult belongs to the receiver
    // unless it is the caller's own (the source or a bitmap display's bitmap).
    static void anythingToTextureBitmap(const TextureSource& source, const Rectangle& bounds, bool transparent,
                                        double scale, BitmapResult onResult,
                                        std::optional<std::string> quality = std::nullopt);
    // Reads and decodes an image file on a worker; onResult on the main thread.
    static void loadBitmapFromURL(const std::string& url, BitmapResult onResult);
    // A single-line text display in device fonts, sized to its text.
    static std::shared_ptr<runtime::TextField> textToDisplayObject(const std::string& text,
                                                                   const runtime::TextFormat& format);

    static uint32_t getNextPowerOfTwo(double number);
    static double evenDivisor(double number);
    // 0xRRGGBBAA -> (r, g, b, a), each byte / 255.
    static void colorToVec(uint32_t color, std::array<double, 4>& vector);

    // The smallest axis-aligned box holding the rectangle's four corners
    // transformed by `matrix` (top-left first, then top-right, bottom-right,
    // bottom-left).
    static Rectangle transformRect(const Matrix3D& matrix, const Rectangle& rect);
};

}  // namespace kivo

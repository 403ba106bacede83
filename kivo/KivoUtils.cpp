// KivoUtils: sizing helpers, colour vectors, rectangle transforms and the
// rasterising of any texture source into a page bitmap.
#include "kivo/KivoUtils.h"
#include "qob/Log.h"

#include <algorithm>
#include <cmath>

#include "kivo/texture/TextureBytes.h"
#include "kivo/texture/TextureLoader.h"
#include "runtime/DebugOutput.h"
#include "runtime/Error.h"
#include "runtime/WorkerPool.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/DisplayRasterizer.h"
#include "runtime/display/TextField.h"
#include "runtime/files/Files.h"
#include "runtime/image/ImageDecoder.h"

namespace kivo {

// Turns any kind of texture source into a bitmap with power-of-two sides, and holds the small
// numeric helpers around that. A source is first resolved: functions are called and bitmap
// displays unwrapped. A bitmap that already fits is handed on as it is; displays and other bitmaps
// are drawn into a new target, while paths and byte sources load first and join the same drawing
// step from a callback. The result therefore arrives through onResult, either during the call or
// later, and a failed load arrives as null.
double KivoUtils::ScreenPixelDensity = 1;
// Used when a caller names no quality. It is read when rasterising is requested, so a later change
// does not affect loads already under way.
std::string KivoUtils::DefaultRenderQuality = "high";

// The fraction is dropped before rounding up: 300.7 gives 512, but 256.9 gives 256. Zero, NaN and
// infinity give 1, and -1 wraps to 4294967295 and so gives 2048.
uint32_t KivoUtils::getNextPowerOfTwo(double number) {
    // uint conversion: truncate toward zero, wrap modulo 2^32.
    const uint32_t n = std::isfinite(number)
                           ? static_cast<uint32_t>(static_cast<int64_t>(std::trunc(std::fmod(number, 4294967296.0))))
                           : 0;
    // The cap of 2048 also guarantees an end: without it, a number above 2^31 would double p until
    // it wrapped to 0 and stayed there.
    uint32_t p = 1;
    while (p < n && p < 2048) p *= 2;
    return p;
}

// Gives the smallest power of two that is not below the number, within 0 to 1: 0.3 halves d to
// 0.25 and returns 0.5, while 0.25 itself returns 0.25.
double KivoUtils::evenDivisor(double number) {
    // Without this case the loop below would never end, because d shrinks to 0 and a number of
    // zero or less still passes the test.
    if (number <= 0) return 0;
    if (number >= 1) return 1;
    double d = 0.5;
    while (number <= d) d /= 2;
    return 2 * d;
}

// Components follow the bytes from highest to lowest, each mapped from 0-255 to 0-1, with no
// premultiplying: 0x80FF0000 gives about {0.502, 1, 0, 0}.
void KivoUtils::colorToVec(uint32_t color, std::array<double, 4>& vector) {
    vector[0] = ((color >> 24) & 0xFF) / 255.0;
    vector[1] = ((color >> 16) & 0xFF) / 255.0;
    vector[2] = ((color >> 8) & 0xFF) / 255.0;
    vector[3] = (color & 0xFF) / 255.0;
}

Rectangle KivoUtils::transformRect(const Matrix3D& matrix, const Rectangle& rect) {
    return rect.transformedBounds([&matrix](double x, double y) { return matrix.transformPoint(x, y); });
}

void KivoUtils::loadBitmapFromURL(const std::string& url, BitmapResult onResult) {
    runtime::WorkerPool::run(
        [url]() -> runtime::WorkerPool::Result {
            try {
                // Anything that is not a file URL is taken as a plain path.
                const std::string path = runtime::Files::isFileURL(url) ? runtime::Files::pathFromFileURL(url) : url;
                std::vector<uint8_t> bytes = runtime::Files::readAll(path);
                return {runtime::ImageDecoder::decode(bytes), ""};
            } catch (const std::exception& e) {
                // The exception ends here and travels as text, so that the second function can log
                // it and answer with null.
                return {nullptr, e.what()};
            }
        },
        [onResult = std::move(onResult)](runtime::WorkerPool::Result result) {
            // A missing value counts as a failure even when no error text came with it.
            if (!result.error.empty() || !result.value) {
                qob::Log::error("Error loading texture image: " + result.error);
                onResult(nullptr);
                return;
            }
            onResult(std::static_pointer_cast<runtime::BitmapData>(result.value));
        });
}

std::shared_ptr<runtime::TextField> KivoUtils::textToDisplayObject(const std::string& text,
                                                                   const runtime::TextFormat& format) {
    auto field = std::make_shared<runtime::TextField>();
    field->setEmbedFonts(false);
    field->setDefaultTextFormat(format);
    field->setAutoSize(runtime::TextFieldAutoSize::LEFT);
    field->setMultiline(false);
    field->setText(text);
    return field;
}

// ---- rasterising ------------------------------------------------------------

namespace {

// The thing to draw after functions were called and bitmap displays
// unwrapped; `made` says whether the engine owns a bitmap in it.
struct Drawable {
    // At most one of bitmap and display is filled in; both empty is how a failed load reaches
    // drawStep.
    runtime::BitmapDataPtr bitmap;
    std::shared_ptr<runtime::DisplayObject> display;
    bool made = false;
};

// Null for a null display too, as dynamic_cast passes null through.
runtime::BitmapDataPtr bitmapOfDisplay(const std::shared_ptr<runtime::DisplayObject>& display) {
    if (auto* b = dynamic_cast<runtime::Bitmap*>(display.get())) return b->bitmapData();
    return nullptr;
}

// The scale must be exactly 1, and both sides must equal the rounded texture size: a 100 x 64
// bitmap for a 128 x 64 texture still has to be redrawn.
bool matches(const runtime::BitmapData& bitmap, double scale, uint32_t texW, uint32_t texH) {
    return scale == 1 && static_cast<uint32_t>(bitmap.width()) == texW &&
           static_cast<uint32_t>(bitmap.height()) == texH;
}

void drawStep(Drawable thing, const Rectangle& bounds, bool transparent, double scale, uint32_t texW, uint32_t texH,
              runtime::StageQuality quality, const KivoUtils::BitmapResult& onResult) {
    // A bitmap display gets this far only if the caller found no bitmap in it; unwrapping it again
    // leaves both fields empty, which the next test reports as null.
    if (thing.display && dynamic_cast<runtime::Bitmap*>(thing.display.get())) {
        thing.bitmap = bitmapOfDisplay(thing.display);
        thing.display.reset();
    }
    if (!thing.bitmap && !thing.display) {
        onResult(nullptr);
        return;
    }
    if (thing.bitmap && matches(*thing.bitmap, scale, texW, texH)) {
        runtime::DebugOutput::write("NOt resizing, it already matches exactly");
        // The bitmap itself is passed on, not a copy, so it must not be disposed here even when
        // made is set.
        onResult(thing.bitmap);
        return;
    }
    auto target = std::make_shared<runtime::BitmapData>(static_cast<int>(texW), static_cast<int>(texH), transparent,
                                                        transparent ? 0x00000000u : 0xFF000000u);
    // Moves the top left corner of bounds to the target's origin: with scale 2 and bounds.x 10, x
    // = 10 lands at 10 * 2 - 20 = 0.
    const runtime::Matrix matrix(scale, 0, 0, scale, -bounds.x * scale, -bounds.y * scale);
    if (thing.display) {
        runtime::DisplayRasterizer::draw(*target, *thing.display, matrix, nullptr, true, quality);
    } else {
        runtime::DisplayRasterizer::draw(*target, *thing.bitmap, matrix, true);
        // Only the scaled copy is needed from here on. A bitmap supplied directly by the caller is
        // left alone, since it still belongs to the caller.
        if (thing.made) thing.bitmap->dispose();
    }
    onResult(target);
}

}  // namespace

void KivoUtils::anythingToTextureBitmap(const TextureSource& source, const Rectangle& bounds, bool transparent,
                                        double scale, BitmapResult onResult, std::optional<std::string> quality) {
    if (source.isNone()) {
        qob::Log::error("Tried to make bitmap from null source");
        onResult(nullptr);
        return;
    }
    const runtime::StageQuality q = runtime::parseStageQuality(quality.value_or(DefaultRenderQuality));
    // A width of 100 at scale 1.5 needs 150 pixels and gets a texture 256 wide.
    const uint32_t texW = getNextPowerOfTwo(bounds.width * scale);
    const uint32_t texH = getNextPowerOfTwo(bounds.height * scale);

    // A copy, so that replacing it leaves source, and the function pointer taken from it below,
    // intact.
    TextureSource resolved = source;
    bool made = false;
    if (const auto* function = source.get<TextureSourceFunction>()) {
        resolved = (*function)();
        // A bitmap the function returns is disposed once it has been redrawn, so the function must
        // not hand out one it still needs.
        made = true;
    }
    if (const auto* display = resolved.get<std::shared_ptr<runtime::DisplayObject>>()) {
        // The assignment replaces the value that display points into, so display may not be used
        // after it.
        if (auto bitmap = bitmapOfDisplay(*display)) resolved = bitmap;
    }
    if (const auto* bitmap = resolved.get<runtime::BitmapDataPtr>()) {
        if (matches(**bitmap, scale, texW, texH)) {
            onResult(*bitmap);
            return;
        }
    }
    // Captures by value because a load may finish after this call has returned, when the caller's
    // bounds may be gone.
    auto draw = [=](Drawable thing) {
        drawStep(std::move(thing), bounds, transparent, scale, texW, texH, q, onResult);
    };
    if (const auto* display = resolved.get<std::shared_ptr<runtime::DisplayObject>>()) {
        draw({nullptr, *display, false});
    } else if (const auto* bitmap = resolved.get<runtime::BitmapDataPtr>()) {
        draw({*bitmap, nullptr, made});
    } else if (const auto* path = resolved.get<std::string>()) {
        // The loaded bitmap has no other owner to release it, hence made is true; the same holds
        // for decoded bytes below.
        loadBitmapFromURL(*path, [draw](runtime::BitmapDataPtr bitmap) { draw({std::move(bitmap), nullptr, true}); });
    } else if (const auto* bytes = resolved.get<std::shared_ptr<TextureBytes>>()) {
        (*bytes)->loadBitmap(
            [draw](runtime::BitmapDataPtr bitmap) {
                draw({std::move(bitmap), nullptr, true});
            },
            false);
    } else {
        qob::Log::error("Texture with unknown source: " + resolved.toString());
    }
}

}  // namespace kivo

/*
 * Turns stored page bytes into a GPU texture, optionally inflating them ahead of time. prepare and
 * prepareFrom park a job in prepared_; bind uses up that job if there is one, and otherwise calls
 * getBytes and inflates on the spot.
 */
#include "kivo/texture/TextureLoader.h"
#include "qob/Log.h"

#include "runtime/Error.h"
#include "runtime/NativeApp.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuTexture.h"
#include "runtime/image/Inflate.h"
#include "runtime/image/InflateAhead.h"

namespace kivo {

bool TextureLoader::worthPreparing() const {
    const uint32_t side = runtime::GpuTexture::MAX_SIZE;
    return !prepared_ && runtime::textureFormatFromName(TextureFormat) == runtime::TextureFormat::BGRA && Width >= 1 &&
           Height >= 1 && Width <= side && Height <= side;
}

void TextureLoader::prepare() {
    if (!worthPreparing()) return;
    try {
        std::optional<std::vector<uint8_t>> bytes = getBytes();
        if (bytes) prepared_ = runtime::InflateAhead::start(std::move(*bytes), size_t(Width) * Height * 4);
    } catch (const std::exception&) {
        // Bytes that cannot be read are read again, and reported, by bind.
    }
}

void TextureLoader::prepareFrom(std::vector<uint8_t> stored) {
    if (!worthPreparing()) return;
    prepared_ = runtime::InflateAhead::start(std::move(stored), size_t(Width) * Height * 4);
    // The task holds weak pointers, so waiting for it keeps neither the loader nor the pixels
    // alive. The comparison with ahead spares a newer job that has replaced this one. The loader
    // must be owned by a shared_ptr, or the weak pointer is empty and nothing is released.
    runtime::NativeApp::get().post([loader = weak_from_this(), ahead = std::weak_ptr(prepared_)] {
        const auto self = loader.lock();
        if (self && self->prepared_ && self->prepared_ == ahead.lock()) self->prepared_.reset();
    });
}

void TextureLoader::inflatePreparedNow() {
    if (prepared_) prepared_->inflateIfWaiting();
}

std::unique_ptr<uint8_t[]> TextureLoader::takePrepared() {
    // Moving the job out first leaves prepared_ empty even if take raises an error, so a later
    // bind reads the bytes afresh.
    const auto prepared = std::move(prepared_);
    return prepared->take();
}

void TextureLoader::bind(runtime::GpuContext& context, const Complete& onComplete, const PixelsSeen& onPixels) {
    std::shared_ptr<runtime::GpuTexture> texture;
    try {
        const auto format = runtime::textureFormatFromName(TextureFormat);
        if (!format) throw runtime::Error("Unknown texture format: " + TextureFormat);
        std::optional<std::vector<uint8_t>> bytes;
        if (!prepared_) {
            bytes = getBytes();
            if (!bytes) throw runtime::Error("Texture loader has no bytes");
        }
        texture = context.createTexture(static_cast<int>(Width), static_cast<int>(Height), *format, false);
        if (*format == runtime::TextureFormat::BGRA) {
            const size_t size = size_t(Width) * Height * 4;
            const std::unique_ptr<uint8_t[]> pixels =
                bytes ? runtime::Inflate::rawUncleared(bytes->data(), bytes->size(), size) : takePrepared();
            if (onPixels) onPixels(pixels.get(), Width, Height);
            texture->uploadFromBytes(pixels.get(), size);
        } else {
            // The prepare methods skip every format but BGRA, so a compressed page gets here with
            // the bytes read above.
            texture->uploadCompressed(bytes->data(), bytes->size());
        }
    } catch (const std::exception& e) {
        qob::Log::error(std::string("Error loading texture image: ") + e.what());
        // createTexture may have thrown before the job was taken, so it is dropped here as well.
        prepared_.reset();
        if (texture) texture->dispose();
        texture.reset();
    }
    // Outside the try block, so an exception from the callback is not logged as a loading error.
    onComplete(texture);
}

}  // namespace kivo

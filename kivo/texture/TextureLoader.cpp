#include "kivo/texture/TextureLoader.h"
#include "qob/Log.h"

#include "runtime/Error.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuTexture.h"
#include "runtime/image/Inflate.h"

namespace kivo {

void TextureLoader::bind(runtime::GpuContext& context, const Complete& onComplete) {
    std::shared_ptr<runtime::GpuTexture> texture;
    try {
        const auto format = runtime::textureFormatFromName(TextureFormat);
        if (!format) throw runtime::Error("Unknown texture format: " + TextureFormat);
        std::optional<std::vector<uint8_t>> bytes = getBytes();
        if (!bytes) throw runtime::Error("Texture loader has no bytes");
        texture = context.createTexture(static_cast<int>(Width), static_cast<int>(Height), *format, false);
        if (*format == runtime::TextureFormat::BGRA) {
            const size_t size = size_t(Width) * Height * 4;
            const std::vector<uint8_t> pixels = runtime::Inflate::raw(bytes->data(), bytes->size(), size);
            texture->uploadFromBytes(pixels.data(), pixels.size());
        } else {
            texture->uploadCompressed(bytes->data(), bytes->size());
        }
    } catch (const std::exception& e) {
        qob::Log::error(std::string("Error loading texture image: ") + e.what());
        if (texture) texture->dispose();
        texture.reset();
    }
    onComplete(texture);
}

}  // namespace kivo

#include "runtime/gpu/GpuTexture.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "runtime/Error.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/image/BitmapData.h"

namespace runtime {

GpuTexture::GpuTexture(GpuContext& context, int width, int height, TextureFormat format, bool)
    : GpuResource(context), width_(width), height_(height), format_(format) {
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    if (format == TextureFormat::BGRA) {
        // Pixels are stored as uploaded (B, G, R, A bytes in the R, G, B, A
        // channels); the swizzle lets shaders read them as RGBA.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    GpuContext::invalidateStateCache();
}

GpuTexture::~GpuTexture() { dispose(); }

size_t GpuTexture::levelByteSize(int mipLevel) const {
    const size_t w = std::max(1, width_ >> mipLevel);
    const size_t h = std::max(1, height_ >> mipLevel);
    switch (format_) {
        case TextureFormat::BGRA: return w * h * 4;
        case TextureFormat::COMPRESSED: return ((w + 3) / 4) * ((h + 3) / 4) * 8;
        case TextureFormat::COMPRESSED_ALPHA: return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    }
    return 0;
}

void GpuTexture::uploadLevel(const uint8_t* rows, int mipLevel) {
    const int w = std::max(1, width_ >> mipLevel);
    const int h = std::max(1, height_ >> mipLevel);
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Rows arrive top first; texture coordinate v = 0 is the top row.
    ++GpuContext::counters().uploads;
    glTexImage2D(GL_TEXTURE_2D, mipLevel, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows);
    if (mipLevel > maxLevel_) {
        maxLevel_ = mipLevel;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, maxLevel_);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    GpuContext::invalidateStateCache();
}

void GpuTexture::uploadFromBitmapData(const BitmapData& bitmap, int mipLevel) {
    requireValid();
    if (format_ != TextureFormat::BGRA) throw Error("Bitmaps upload only to bgra textures");
    if (mipLevel < 0 || ((width_ >> mipLevel) == 0 && (height_ >> mipLevel) == 0)) {
        throw RangeError("Texture level out of range");
    }
    const int w = std::max(1, width_ >> mipLevel);
    const int h = std::max(1, height_ >> mipLevel);
    if (bitmap.width() != w || bitmap.height() != h) {
        throw ArgumentError("Bitmap size does not match the texture level");
    }
    uploadLevel(reinterpret_cast<const uint8_t*>(bitmap.pixels()), mipLevel);
}

void GpuTexture::uploadFromBytes(const uint8_t* bytes, size_t size, int mipLevel) {
    requireValid();
    if (format_ != TextureFormat::BGRA) throw Error("Raw pixels upload only to bgra textures");
    if (mipLevel < 0 || ((width_ >> mipLevel) == 0 && (height_ >> mipLevel) == 0)) {
        throw RangeError("Texture level out of range");
    }
    if (size < levelByteSize(mipLevel)) throw ArgumentError("Too few bytes for the texture level");
    uploadLevel(bytes, mipLevel);
}

void GpuTexture::uploadCompressed(const uint8_t* bytes, size_t size) {
    requireValid();
    GLenum internal = 0;
    if (format_ == TextureFormat::COMPRESSED) internal = GL_COMPRESSED_RGB8_ETC2;
    else if (format_ == TextureFormat::COMPRESSED_ALPHA) internal = GL_COMPRESSED_RGBA8_ETC2_EAC;
    else throw Error("Compressed data uploads only to compressed textures");
    const size_t need = levelByteSize(0);
    if (size != need) {
        throw ArgumentError("Compressed texture data has " + std::to_string(size) + " bytes, " +
                            std::to_string(width_) + "x" + std::to_string(height_) + " needs " + std::to_string(need));
    }
    glBindTexture(GL_TEXTURE_2D, name_);
    ++GpuContext::counters().uploads;
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, internal, width_, height_, 0, static_cast<GLsizei>(size), bytes);
    maxLevel_ = 0;
    glBindTexture(GL_TEXTURE_2D, 0);
    GpuContext::invalidateStateCache();
}

void GpuTexture::releaseGl() {
    glDeleteTextures(1, &name_);
    name_ = 0;
    GpuContext::invalidateStateCache();
}

}  // namespace runtime

/*
 * Creates, fills and deletes a 2D GL texture by recording calls to run where GL runs. The
 * constructor records make; the upload methods check state, format and size at once, then record
 * upload; disposal records release. The recorded calls share the texture's name through a pointer,
 * because the name may not exist yet when an upload is recorded. So make has to run before any
 * upload, and release last, since it frees that pointer.
 */
#include "runtime/gpu/GpuTexture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "runtime/Error.h"
#include "runtime/gpu/GlContextState.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuDevice.h"
#include "runtime/image/BitmapData.h"

namespace runtime {

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace {

// Whether the driver keeps B, G, R, A textures as they are
// (EXT_texture_format_BGRA8888); asked once, on the thread that issues GL.
// Such textures are sampled without a swizzle, which a software rasteriser
// needs for its fast path for textured rectangles.
bool nativeBgra() {
    static const bool has = [] {
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
            if (name && std::strcmp(name, "GL_EXT_texture_format_BGRA8888") == 0) return true;
        }
        return false;
    }();
    return has;
}

struct Make {
    uint32_t* name;
    bool bgra;
};
void make(const Make& m) {
    glGenTextures(1, m.name);
    glBindTexture(GL_TEXTURE_2D, *m.name);
    if (m.bgra && !nativeBgra()) {
        // Pixels are stored as uploaded (B, G, R, A bytes in the R, G, B, A
        // channels); the swizzle lets shaders read them as RGBA.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
    }
    // GL's default top level is 1000, so a mipmapped filter would find a texture with only level 0
    // incomplete. upload raises the limit as levels arrive.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // GL's default minifying filter needs mipmaps; this one samples level 0 alone.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    dropGlStateCache();
}

struct Upload {
    uint32_t* name;
    int level, width, height;
    GLenum compressedFormat;  // 0 for raw pixels
    int maxLevel;             // the texture's new top level, or -1
};
void upload(const Upload& u, const uint8_t* data, size_t size) {
    glBindTexture(GL_TEXTURE_2D, *u.name);
    countGlUpload();
    // A compressed upload writes level 0 whatever u.level says; its one caller passes 0.
    if (u.compressedFormat) {
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, u.compressedFormat, u.width, u.height, 0, static_cast<GLsizei>(size),
                               data);
    } else {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Zero means rows of exactly u.width pixels with no gap between them.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // Rows arrive top first; texture coordinate v = 0 is the top row.
        const bool bgra = nativeBgra();
        // With native BGRA the internal format must be BGRA too; otherwise the same bytes are
        // labelled RGBA and the swizzle set in make puts red and blue right.
        glTexImage2D(GL_TEXTURE_2D, u.level, bgra ? GL_BGRA_EXT : GL_RGBA8, u.width, u.height, 0,
                     bgra ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE, data);
    }
    if (u.maxLevel >= 0) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, u.maxLevel);
    glBindTexture(GL_TEXTURE_2D, 0);
    dropGlStateCache();
}

struct Release {
    uint32_t* name;
};
void release(const Release& r) {
    glDeleteTextures(1, r.name);
    // Freed only here, after GL has read the name through it.
    delete r.name;
    dropGlStateCache();
}

}  // namespace

GpuTexture::GpuTexture(GpuContext& context, int width, int height, TextureFormat format, bool)
    : GpuResource(context), width_(width), height_(height), format_(format) {
    GpuDevice::record<&make>(Make{name(), format == TextureFormat::BGRA});
}

// Disposal has to happen here: once the base destructor runs, the virtual releaseGl no longer
// reaches this class.
GpuTexture::~GpuTexture() { dispose(); }

// Each side halves per level but stays at least 1. ETC2 sizes round up to whole 4x4 blocks: a 10x6
// texture has 3x2 blocks, so 48 bytes, or 96 with alpha. As BGRA its level 1 is 5x3 pixels, 60
// bytes.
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

// Callers have already checked validity, format, level range and data size.
void GpuTexture::uploadLevel(const uint8_t* rows, int mipLevel) {
    const int w = std::max(1, width_ >> mipLevel);
    const int h = std::max(1, height_ >> mipLevel);
    int maxLevel = -1;
    // Only a level above the highest so far moves GL's limit. After levels 0, 1 and 2, uploading
    // level 1 again passes -1 and the limit stays at 2.
    if (mipLevel > maxLevel_) maxLevel = maxLevel_ = mipLevel;
    GpuDevice::record<&upload>(Upload{name(), mipLevel, w, h, 0, maxLevel}, rows, levelByteSize(mipLevel));
}
void GpuTexture::uploadFromBitmapData(const BitmapData& bitmap, int mipLevel) {
    requireValid();
    if (format_ != TextureFormat::BGRA) throw Error("Bitmaps upload only to bgra textures");
    // A level exists until both sides shift to zero. For 8x2, level 3 gives 1 and 0 and counts as
    // 1x1; level 4 gives 0 and 0 and is refused.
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
    // Surplus bytes are accepted and ignored, as uploadLevel passes on just the level's own size.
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
    // GL rejects compressed data whose length differs from what the format and size imply, so here
    // the match must be exact.
    if (size != need) {
        throw ArgumentError("Compressed texture data has " + std::to_string(size) + " bytes, " +
                            std::to_string(width_) + "x" + std::to_string(height_) + " needs " + std::to_string(need));
    }
    maxLevel_ = 0;
    // The -1 leaves GL's level limit at the 0 set by make.
    GpuDevice::record<&upload>(Upload{name(), 0, width_, height_, internal, -1}, bytes, size);
}

// takeName clears the member, so the base destructor's delete finds null and the name is freed
// once, by release.
void GpuTexture::releaseGl() { GpuDevice::record<&release>(Release{takeName()}); }

}  // namespace runtime

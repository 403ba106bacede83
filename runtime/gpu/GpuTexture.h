#pragma once
// A 2D texture: raw 32-bit BGRA pixels or ETC2 blocks.

#include <cstddef>
#include <cstdint>

#include "runtime/gpu/GpuResource.h"
#include "runtime/gpu/GpuTypes.h"

namespace runtime {

class BitmapData;

class GpuTexture : public GpuResource {
public:
    static constexpr int MAX_SIZE = 4096;

    GpuTexture(GpuContext& context, int width, int height, TextureFormat format, bool renderTarget);
    ~GpuTexture() override;

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }

    // BGRA textures only. The bitmap must be the level's size; rows from the top.
    void uploadFromBitmapData(const BitmapData& bitmap, int mipLevel = 0);
    // BGRA textures only: width x height x 4 bytes, memory order B, G, R, A.
    void uploadFromBytes(const uint8_t* bytes, size_t size, int mipLevel = 0);
    // Compressed textures only: the ETC2 blocks of level 0, exactly as many
    // bytes as the size needs (8 per 4x4 block, 16 with alpha).
    void uploadCompressed(const uint8_t* bytes, size_t size);
    // Bytes of level 0 in this texture's format.
    size_t levelByteSize(int mipLevel = 0) const;

protected:
    void releaseGl() override;

private:
    friend class GpuContext;  // binds the device object by name
    uint32_t* glName() const { return name(); }
    void uploadLevel(const uint8_t* rows, int mipLevel);
    int width_;
    int height_;
    TextureFormat format_;
    int maxLevel_ = -1;
};

}  // namespace runtime

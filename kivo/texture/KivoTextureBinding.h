#pragma once
// A texture page's GPU resources on one stage: the texture (none until its
// pixels have arrived, or when they failed) and the shared buffers holding
// one quad per sub-texture.

#include <memory>

namespace runtime {
class GpuIndexBuffer;
class GpuTexture;
class GpuVertexBuffer;
}  // namespace runtime

namespace kivo {

class KivoTextureBinding {
public:
    std::shared_ptr<runtime::GpuTexture> MyTexture;
    std::shared_ptr<runtime::GpuIndexBuffer> Indexes;
    std::shared_ptr<runtime::GpuVertexBuffer> Vertexes;
};

using KivoTextureBindingPtr = std::shared_ptr<KivoTextureBinding>;

}  // namespace kivo

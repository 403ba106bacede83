#pragma once
// A texture page's GPU resources on one stage: the texture (none until its
// pixels have arrived, or when they failed) and the shared buffers holding
// one quad per sub-texture.

#include <cstdint>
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
    // Index entries the buffers were built with: a texture whose TriangleIndex
    // lies beyond was added later and draws only once the page is rebuilt.
    int32_t BuiltTriangles = 0;
    bool holds(int32_t triangleIndex) const { return triangleIndex >= 0 && triangleIndex < BuiltTriangles; }
};

using KivoTextureBindingPtr = std::shared_ptr<KivoTextureBinding>;

}  // namespace kivo

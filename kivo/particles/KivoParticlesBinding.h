#pragma once
// A particle effect's GPU resources on one stage: the baked vertices of every
// particle and the index list that draws them as quads.

#include <memory>

namespace runtime {
class GpuIndexBuffer;
class GpuVertexBuffer;
}  // namespace runtime

namespace kivo {

class KivoParticlesBinding {
public:
    std::shared_ptr<runtime::GpuVertexBuffer> Vertexes;
    std::shared_ptr<runtime::GpuIndexBuffer> Indexes;
};

using KivoParticlesBindingPtr = std::shared_ptr<KivoParticlesBinding>;

}  // namespace kivo

#pragma once
// The GPU buffers a static text holds for one font page: every glyph quad
// of the laid-out text that lies on that page, drawn with one call.

#include <cstdint>
#include <memory>

#include "kivo/texture/KivoTextureBinding.h"

namespace runtime {
class GpuIndexBuffer;
class GpuTexture;
class GpuVertexBuffer;
}  // namespace runtime

namespace kivo {

class FontPageBinding {
public:
    std::shared_ptr<runtime::GpuTexture> PageTexture;      // none while the page's pixels are on their way
    KivoTextureBindingPtr PageBinding;                     // where a late texture arrives
    std::shared_ptr<runtime::GpuVertexBuffer> VertBuffer;  // x, y, u, v per vertex
    std::shared_ptr<runtime::GpuIndexBuffer> IndexBuffer;
    int32_t NumTris = 0;
};

using FontPageBindingPtr = std::shared_ptr<FontPageBinding>;

}  // namespace kivo

#pragma once
// A filled axis-aligned rectangle of one colour, spanning (0, 0) to
// (Width, Height) in its own space, drawn with the solid colour program.

#include <cstdint>
#include <memory>

#include "kivo/display/KivoObject.h"

namespace runtime {
class GpuIndexBuffer;
class GpuProgram;
class GpuVertexBuffer;
}  // namespace runtime

namespace kivo {

class KivoQuad : public KivoObject {
public:
    KivoQuad(uint32_t width, uint32_t height, uint32_t color);
    ~KivoQuad() override;

    double Width = 0;
    double Height = 0;
    double Red = 0;
    double Green = 0;
    double Blue = 0;
    runtime::GpuProgram* Program = nullptr;
    std::shared_ptr<runtime::GpuVertexBuffer> VertBuffer;
    std::shared_ptr<runtime::GpuIndexBuffer> IndexBuffer;

    void setColor(uint32_t rgb);
    void setSize(double width, double height);

    void bind() override;
    void dispose(bool rebind = false) override;
    void render(const Affine2D& modelView, double orientation) override;
    bool touchTest(TouchInfo& info, double localX, double localY) override;
    std::optional<Rectangle> getLocalBounds() override;
};

using KivoQuadPtr = std::shared_ptr<KivoQuad>;

}  // namespace kivo

#pragma once
// Draws one sub-texture as a textured quad from its page's shared buffers,
// with tint, shade, highlight and alpha through the textured programs; a
// texture with a slice rectangle draws as a nine-slice image whose corners
// keep their size while the image is scaled.
//
// The image's own space: the quad spans (OffsetX, OffsetY) to
// (OffsetX + Width, OffsetY + Height) of its texture.

#include <memory>
#include <optional>
#include <string>

#include "kivo/display/KivoBatch.h"
#include "kivo/display/KivoObject.h"
#include "kivo/texture/KivoTexture.h"
#include "kivo/texture/KivoTextureBinding.h"

namespace runtime {
class DisplayObject;
class GpuProgram;
struct TextFormat;
}  // namespace runtime

namespace kivo {

class KivoImage : public KivoObject {
public:
    explicit KivoImage(KivoTexturePtr texture, bool smoothing = true);
    ~KivoImage() override;

    KivoTexturePtr Texture;
    bool TextureOwner = false;
    bool Smoothing = true;
    bool Use9Slice = false;

    // Images that own their rasterised texture.
    static std::shared_ptr<KivoImage> fromDisplayObject(const std::shared_ptr<runtime::DisplayObject>& obj,
                                                        bool smoothing = true,
                                                        std::optional<Rectangle> bounds = std::nullopt,
                                                        double padding = 0,
                                                        std::optional<std::string> quality = std::nullopt);
    static std::shared_ptr<KivoImage> fromText(const std::string& text, const runtime::TextFormat& format,
                                               bool smoothing = false);

    const KivoTexturePtr& texture() const { return Texture; }
    void setTexture(KivoTexturePtr texture);
    double width() const;
    void setWidth(double value);
    double height() const;
    void setHeight(double value);

    void bind() override;
    void dispose(bool rebind = false) override;
    void render(const Affine2D& modelView, double orientation) override;
    bool touchTest(TouchInfo& info, double localX, double localY) override;
    std::optional<Rectangle> getLocalBounds() override;

    // The program the last draw picked (tests and tools read it).
    runtime::GpuProgram* program() const { return Program; }

private:
    void pickProgram();
    void drawSlices(const Affine2D& modelView, const float* colours, KivoBatch* batch, const KivoBatch::State& state);

    KivoTextureBindingPtr TextureBinding;
    runtime::GpuProgram* Program = nullptr;
};

using KivoImagePtr = std::shared_ptr<KivoImage>;

}  // namespace kivo

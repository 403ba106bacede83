#pragma once
// One GPU texture holding many named sub-textures. The page knows where its
// pixels come from, at which density they were made and how finely to keep
// them on this screen; per stage it holds a binding: the GPU texture and one
// shared vertex and index buffer with a quad per sub-texture, so that every
// image of the page draws from the same buffers at its own start index.
//
// Pages live in std::shared_ptr (create them with std::make_shared); the
// stage keeps a weak reference to rebuild them after a lost context.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kivo/Rectangle.h"
#include "kivo/display/KivoStage.h"
#include "kivo/texture/KivoTexture.h"
#include "kivo/texture/KivoTextureBinding.h"
#include "kivo/texture/TextureSource.h"
#include "runtime/gpu/GpuTypes.h"

namespace kivo {

class KivoTexturePage : public KivoStageResource, public std::enable_shared_from_this<KivoTexturePage> {
public:
    static constexpr uint32_t SCALE_ANY = 0;
    static constexpr uint32_t SCALE_EVEN = 1;
    static constexpr uint32_t SCALE_HALF = 2;
    static constexpr uint32_t SCALE_NONE = 3;
    static constexpr uint32_t SCALE_PRESCALED = 4;
    // One vertex buffer holds 65,536 vertices, so a binding's buffers hold
    // this many quads; a page with more binds the first ones and reports
    // failure (the others draw nothing).
    static constexpr int32_t MAX_BOUND_QUADS = 65536 / 4;

    // name -> (x, y, width, height, offsetX, offsetY), source pixels.
    using SubTextures = std::map<std::string, std::vector<double>>;
    using Done = std::function<void(bool)>;

    KivoTexturePage(kivo::TextureSource source, const Rectangle& bounds, bool transparent, double pixelDensity,
                    const SubTextures* subtextures = nullptr, uint32_t scaleMode = SCALE_ANY, double preScaledBy = 1);
    ~KivoTexturePage() override;

    // A page whose textures are the children of `source` (a container, or a
    // function returning one), each framed with a one-pixel border.
    static std::shared_ptr<KivoTexturePage> fromDisplayObject(const kivo::TextureSource& source,
                                                              bool transparent = true,
                                                              std::optional<std::string> quality = std::nullopt);

    kivo::TextureSource TextureSource;
    Rectangle SourceBounds;
    bool SourceTransparent = true;
    double SourcePixelDensity = 1;
    double PixelScalar = 1;
    uint32_t ScaleMode = SCALE_ANY;
    int32_t Capacity = 0;
    runtime::BlendFactor BlendSource = runtime::BlendFactor::ONE;
    uint32_t PixelWidth = 1;
    uint32_t PixelHeight = 1;
    std::array<KivoTextureBindingPtr, 4> Bindings{};
    std::string SourceQuality;

    virtual KivoTexturePtr add(const std::string& name, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                               int32_t offsetX = 0, int32_t offsetY = 0,
                               std::optional<Rectangle> sliceRect = std::nullopt);
    void addAll(const SubTextures& subtextures);
    // The texture, or none after logging "Missing texture: <name>".
    KivoTexturePtr get(const std::string& name);
    // Without the warning; none when absent.
    KivoTexturePtr find(const std::string& name);
    const std::map<std::string, KivoTexture*>& textures() const { return Textures; }

    const KivoTextureBindingPtr& bind(KivoStage& stage, Done onBound = nullptr);
    // When bind(stage) would load stored pixels, starts reading and
    // inflating them on the worker pool: pages prepared together and then
    // bound one after another inflate side by side.
    void prepareBind(const KivoStage& stage);
    // Inflates prepared pixels on the calling thread unless a worker has begun.
    void inflatePreparedNow();
    void dispose(int stageID = -1, bool rebind = false);
    void updateContents(Done onUpdated = nullptr);
    void updateContentsAndRebind(Done onUpdated = nullptr);
    void setPremultiplied(bool premultiplied);

    void rebind(KivoStage& stage) override;

    // Engine-internal: KivoTexture's constructor hands its slices over here.
    KivoTexture* adopt(std::unique_ptr<KivoTexture> texture);

protected:
    // Gives a new texture (and its slices) the next quad slots and stores it
    // under the name; subclasses that make their own texture kinds use it.
    KivoTexture* place(const std::string& name, std::unique_ptr<KivoTexture> texture);
    // A pointer to a texture of this page that keeps the page alive.
    KivoTexturePtr share(KivoTexture* texture);

    uint32_t NumTextures = 0;

private:
    void buildBuffers(KivoStage& stage, KivoTextureBinding& binding);
    void loadPixels(KivoStage& stage, const KivoTextureBindingPtr& binding, Done onBound);
    // Rasterises the source once and uploads it into every binding's texture.
    void refreshPixels(Done onUpdated);
    void uploadBitmap(KivoTextureBinding& binding, runtime::GpuContext& context, runtime::BitmapData& bitmap);
    // Learns each texture's visible area from the page's 32-bit pixels.
    void findVisibleAreas(const uint32_t* pixels, uint32_t width, uint32_t height);
    void releaseIfMade(const runtime::BitmapDataPtr& bitmap) const;

    std::map<std::string, KivoTexture*> Textures;
    std::vector<std::unique_ptr<KivoTexture>> Owned;  // every texture made, replaced ones included
    bool usable_ = true;
};

using KivoTexturePagePtr = std::shared_ptr<KivoTexturePage>;

}  // namespace kivo

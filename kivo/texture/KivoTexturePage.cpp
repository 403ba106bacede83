// KivoTexturePage:
//   - construction, scale modes, adding and finding textures
//   - pages made from display content
//   - binding on a stage: shared buffers and the pixel load
//   - release, pixel refresh, rebind after a lost context
#include "kivo/texture/KivoTexturePage.h"
#include "qob/Log.h"

#include <algorithm>
#include <cmath>

#include "kivo/KivoUtils.h"
#include "kivo/texture/TextureLoader.h"
#include "runtime/Assert.h"
#include "runtime/Error.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuIndexBuffer.h"
#include "runtime/gpu/GpuTexture.h"
#include "runtime/gpu/GpuVertexBuffer.h"

namespace kivo {

namespace {
uint32_t toUint(double v) { return v <= 0 ? 0 : static_cast<uint32_t>(v); }
int32_t toInt(double v) { return static_cast<int32_t>(std::trunc(v)); }
}  // namespace

// ---- construction -----------------------------------------------------------

KivoTexturePage::KivoTexturePage(kivo::TextureSource source, const Rectangle& bounds, bool transparent,
                                 double pixelDensity, const SubTextures* subtextures, uint32_t scaleMode,
                                 double preScaledBy)
    : TextureSource(std::move(source)),
      SourceBounds(bounds),
      SourceTransparent(transparent),
      SourcePixelDensity(pixelDensity),
      ScaleMode(scaleMode),
      SourceQuality(KivoUtils::DefaultRenderQuality) {
    // An unusable page gets no scale or pixel size here; bind and prepareBind refuse it through
    // usable_.
    if (TextureSource.isNone()) {
        qob::Log::error("Tried to make texture page from null source");
        usable_ = false;
        return;
    }
    // The ratio is capped at 1, so art is shrunk for a coarser screen but not enlarged. Screen
    // density 1 and source density 2 give 0.5; a ratio of 0.75 becomes 1 under SCALE_HALF.
    const double r = std::min(KivoUtils::ScreenPixelDensity / SourcePixelDensity, 1.0);
    switch (scaleMode) {
        case SCALE_ANY: PixelScalar = r; break;
        case SCALE_EVEN: PixelScalar = KivoUtils::evenDivisor(r); break;
        case SCALE_HALF: PixelScalar = r <= 0.5 ? 0.5 : 1; break;
        case SCALE_PRESCALED: PixelScalar = preScaledBy; break;
        default: PixelScalar = 1; break;
    }
    PixelWidth = KivoUtils::getNextPowerOfTwo(bounds.width * PixelScalar);
    PixelHeight = KivoUtils::getNextPowerOfTwo(bounds.height * PixelScalar);
    // Comes last because each texture divides by PixelScalar, PixelWidth and PixelHeight. A
    // virtual call from a constructor stays in this class, so add() makes plain textures here even
    // for a derived page.
    if (subtextures) addAll(*subtextures);
}

// Bindings and KivoStage::Stages share their index, the StageID. Removal goes by address, as no
// shared pointer to the page can be had any more.
KivoTexturePage::~KivoTexturePage() {
    for (size_t i = 0; i < Bindings.size(); ++i) {
        if (Bindings[i] && KivoStage::Stages[i]) KivoStage::removeFrom(KivoStage::Stages[i]->AllTextures, this);
    }
}

// Owned holds each texture by its own pointer, so its address stays put when the list grows.
// Textures, SliceTextures and handed-out pointers rely on that until the page dies.
KivoTexture* KivoTexturePage::adopt(std::unique_ptr<KivoTexture> texture) {
    Owned.push_back(std::move(texture));
    return Owned.back().get();
}

KivoTexturePtr KivoTexturePage::share(KivoTexture* texture) {
    if (!texture) return nullptr;
    // The texture lives inside the page: its pointer keeps the page alive.
    if (auto self = weak_from_this().lock()) return KivoTexturePtr(self, texture);
    // This pointer owns nothing and does not prolong the page's life. addAll, run from the
    // constructor, drops it at once.
    return KivoTexturePtr(std::shared_ptr<void>(), texture);  // during construction
}

KivoTexturePtr KivoTexturePage::add(const std::string& name, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                    int32_t offsetX, int32_t offsetY, std::optional<Rectangle> sliceRect) {
    return share(place(name, std::make_unique<KivoTexture>(this, x, y, width, height, offsetX, offsetY, sliceRect)));
}

// Hands out quad slots in order, six index entries each. With NumTextures at 2 a plain texture
// gets TriangleIndex 12; a nine-slice one gets 12 as well, its slices 18 to 66, and the count ends
// at 12. A name used twice leads to the newer texture, while the older stays in Owned, so pointers
// to it remain valid.
KivoTexture* KivoTexturePage::place(const std::string& name, std::unique_ptr<KivoTexture> made) {
    KivoTexture* texture = adopt(std::move(made));
    texture->TriangleIndex = static_cast<int32_t>(NumTextures * 6);
    ++NumTextures;
    if (texture->SliceRect) {
        for (size_t i = 0; i < 9; ++i) {
            KivoTexture* slice = texture->SliceTextures[i];
            slice->TriangleIndex = static_cast<int32_t>(NumTextures * 6);
            ++NumTextures;
            Textures[name + "_slice" + std::to_string(i)] = slice;
        }
    }
    Capacity = std::max(Capacity, static_cast<int32_t>(NumTextures));
    Textures[name] = texture;
    return texture;
}

void KivoTexturePage::addAll(const SubTextures& subtextures) {
    for (const auto& entry : subtextures) {
        const std::string& name = entry.first;
        const std::vector<double>& v = entry.second;  // a plain reference: lambdas may capture it
        // Missing trailing numbers count as 0, so an entry of four numbers has no offset.
        auto at = [&](size_t i) { return i < v.size() ? v[i] : 0.0; };
        add(name, toUint(at(0)), toUint(at(1)), toUint(at(2)), toUint(at(3)), toInt(at(4)), toInt(at(5)));
    }
}

KivoTexturePtr KivoTexturePage::find(const std::string& name) {
    auto it = Textures.find(name);
    return it == Textures.end() ? nullptr : share(it->second);
}

KivoTexturePtr KivoTexturePage::get(const std::string& name) {
    KivoTexturePtr texture = find(name);
    if (!texture) qob::Log::warning("Missing texture: " + name);
    return texture;
}

void KivoTexturePage::setPremultiplied(bool premultiplied) {
    // Premultiplied colour already contains its alpha. Half-transparent white is stored as 0.5 and
    // must be taken as it is; SOURCE_ALPHA would make it 0.25.
    BlendSource = premultiplied ? runtime::BlendFactor::ONE : runtime::BlendFactor::SOURCE_ALPHA;
}

// ---- pages from display content ------------------------------------------------

KivoTexturePagePtr KivoTexturePage::fromDisplayObject(const kivo::TextureSource& source, bool transparent,
                                                      std::optional<std::string> quality) {
    kivo::TextureSource resolved = source;
    if (const auto* function = source.get<TextureSourceFunction>()) resolved = (*function)();
    const auto* display = resolved.get<std::shared_ptr<runtime::DisplayObject>>();
    auto* container = display ? dynamic_cast<runtime::DisplayObjectContainer*>(display->get()) : nullptr;
    if (!container) {
        qob::Log::error("Tried to make texture page from null display object");
        return nullptr;
    }
    const runtime::Rectangle own = container->getBounds(container);
    // The page starts at the container's origin: content from -10 to 90 yields a width of 90 and
    // loses the part left of 0.
    const Rectangle area{0, 0, std::max(0.0, own.right()), std::max(0.0, own.bottom())};
    auto page = std::make_shared<KivoTexturePage>(resolved, area, transparent, 1);
    if (quality) page->SourceQuality = *quality;
    for (int i = 0; i < container->numChildren(); ++i) {
        runtime::DisplayObject& child = container->getChildAt(i);
        const runtime::Rectangle b = child.getBounds(container);
        // A child touching the origin would wrap around; its frame is cut at 0.
        const double left = std::max(0.0, std::floor(b.x) - 1), top = std::max(0.0, std::floor(b.y) - 1);
        // The frame leaves a margin around the child: bounds starting at 10.4 and 20.2 wide give
        // left 9 and width 23, ending at 32 where the content ends at 30.6. The offset is measured
        // from the child's own position, so with x 12 it is -3, and a quad placed at 12 covers the
        // same spot.
        page->add(child.name(), toUint(left), toUint(top), toUint(std::ceil(b.width) + 2),
                  toUint(std::ceil(b.height) + 2), toInt(left - child.x()), toInt(top - child.y()));
    }
    return page;
}

// ---- binding --------------------------------------------------------------------

const KivoTextureBindingPtr& KivoTexturePage::bind(KivoStage& stage, Done onBound) {
    // Buffers are built at once, while the texture may arrive later. A null result means refusal,
    // and onBound is not called then; nor is it for a page already bound to this stage, whose
    // existing binding is returned even if its pixels failed. BindCompletion covers both cases
    // itself.
    static const KivoTextureBindingPtr none;
    const uint32_t id = stage.StageID;
    if (id >= Bindings.size() || !usable_ || !stage.Context) return none;
    if (Bindings[id]) return Bindings[id];
    auto binding = std::make_shared<KivoTextureBinding>();
    buildBuffers(stage, *binding);
    // Must be stored before the load starts: for decoded sources loadPixels passes on just a weak
    // pointer, and a handler called during the load can already look the binding up.
    Bindings[id] = binding;
    KivoStage::addTo(stage.AllTextures, shared_from_this());
    if (Capacity > MAX_BOUND_QUADS) {
        qob::Log::error("A texture page of " + std::to_string(Capacity) + " quads binds only the first " +
                        std::to_string(MAX_BOUND_QUADS));
        // The handler hears false whatever the load brings, since part of the page cannot be drawn
        // even when its texture comes up.
        if (onBound) onBound = [whole = std::move(onBound)](bool) { whole(false); };
    }
    loadPixels(stage, binding, std::move(onBound));
    return Bindings[id];
}

void KivoTexturePage::prepareBind(const KivoStage& stage) {
    const uint32_t id = stage.StageID;
    if (id >= Bindings.size() || !usable_ || !stage.Context || Bindings[id]) return;
    if (const auto* loader = TextureSource.get<TextureLoaderPtr>()) (*loader)->prepare();
}

void KivoTexturePage::inflatePreparedNow() {
    if (const auto* loader = TextureSource.get<TextureLoaderPtr>()) (*loader)->inflatePreparedNow();
}

void KivoTexturePage::buildBuffers(KivoStage& stage, KivoTextureBinding& binding) {
    binding.Vertexes.reset();
    binding.Indexes.reset();
    binding.BuiltTriangles = 0;
    // Indices are 16 bits wide and a quad takes four vertices, so 65536 / 4 = 16384 quads is the
    // most that MAX_BOUND_QUADS may allow.
    const int32_t quads = std::min(Capacity, MAX_BOUND_QUADS);
    if (quads <= 0) return;
    // Unfilled slots stay zero: their six indices all name vertex 0, and such triangles have no
    // area.
    std::vector<float> vertices(static_cast<size_t>(quads) * 16, 0.0f);
    std::vector<uint16_t> indices(static_cast<size_t>(quads) * 6, 0);
    for (const auto& [name, t] : Textures) {
        if (t->TriangleIndex >= quads * 6) continue;
        // TriangleIndex 12 is quad 2 with first vertex 8. It fills floats 32 to 47 and index
        // entries 12 to 17, which hold 8, 9, 10, 8, 10, 11.
        const size_t b = static_cast<size_t>(t->TriangleIndex / 6 * 4);
        const float x0 = float(t->OffsetX), y0 = float(t->OffsetY);
        // Summed as double because int32_t plus uint32_t is unsigned: offset -10 and width 4 must
        // give -6, not 4294967290.
        const float x1 = float(t->OffsetX + double(t->Width)), y1 = float(t->OffsetY + double(t->Height));
        const float u0 = float(t->MinU), v0 = float(t->MinV), u1 = float(t->MaxU), v1 = float(t->MaxV);
        const float quad[16] = {x0, y0, u0, v0, x1, y0, u1, v0, x1, y1, u1, v1, x0, y1, u0, v1};
        std::copy(quad, quad + 16, vertices.begin() + static_cast<long>(b * 4));
        const uint16_t base = static_cast<uint16_t>(b);
        const uint16_t six[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                 base, uint16_t(base + 2), uint16_t(base + 3)};
        std::copy(six, six + 6, indices.begin() + t->TriangleIndex);
    }
    GULPO_ASSERT(vertices.size() == static_cast<size_t>(quads) * 16 && indices.size() == size_t(quads) * 6);
    runtime::GpuContext& context = *stage.Context;
    binding.Vertexes = context.createVertexBuffer(quads * 4, 4);
    binding.Vertexes->uploadFromVector(vertices.data(), 0, quads * 4);
    binding.Indexes = context.createIndexBuffer(quads * 6);
    binding.Indexes->uploadFromVector(indices.data(), 0, quads * 6);
    // Counts slots handed out, not those reserved. Three textures in a capacity of 8 give 18, so
    // holds() rejects a fourth at index 18 until the buffers are rebuilt.
    binding.BuiltTriangles = std::min(static_cast<int32_t>(NumTextures), quads) * 6;
}

void KivoTexturePage::releaseIfMade(const runtime::BitmapDataPtr& bitmap) const {
    // A bitmap supplied by the caller remains the caller's; one made by the conversion is freed
    // here.
    if (bitmap && bitmap.get() != TextureSource.callerBitmap()) bitmap->dispose();
}

void KivoTexturePage::uploadBitmap(KivoTextureBinding& binding, runtime::GpuContext& context,
                                   runtime::BitmapData& bitmap) {
    try {
        // A valid texture is reused, so refreshed pixels overwrite it in place; a new one is made
        // for the first load or once the old one is no longer valid.
        if (!binding.MyTexture || !binding.MyTexture->valid()) {
            binding.MyTexture = context.createTexture(static_cast<int>(PixelWidth), static_cast<int>(PixelHeight),
                                                      runtime::TextureFormat::BGRA, false);
        }
        binding.MyTexture->uploadFromBitmapData(bitmap);
    } catch (const std::exception& e) {
        qob::Log::error(std::string("Error loading texture image: ") + e.what());
        // A null MyTexture is how a failed upload shows, and loadPixels derives its report from
        // it. The exception goes no further.
        if (binding.MyTexture) binding.MyTexture->dispose();
        binding.MyTexture.reset();
    }
}

void KivoTexturePage::findVisibleAreas(const uint32_t* pixels, uint32_t width, uint32_t height) {
    if (!SourceTransparent) return;  // drawn without blending: every texel is written
    for (const auto& [name, t] : Textures) {
        t->Visible = VisibleArea::of(pixels, static_cast<int>(width), static_cast<int>(height), t->PixelX, t->PixelY,
                                     t->PixelWidth, t->PixelHeight);
    }
}

void KivoTexturePage::loadPixels(KivoStage& stage, const KivoTextureBindingPtr& binding, Done onBound) {
    if (const auto* loader = TextureSource.get<TextureLoaderPtr>()) {
        const auto seen = [this](const uint8_t* bgra, uint32_t width, uint32_t height) {
            findVisibleAreas(reinterpret_cast<const uint32_t*>(bgra), width, height);
        };
        (*loader)->bind(
            *stage.Context,
            [&](std::shared_ptr<runtime::GpuTexture> texture) {
                // This callback borrows the function's locals by reference, so the loader has to
                // call it before its bind returns.
                binding->MyTexture = std::move(texture);
                if (onBound) onBound(binding->MyTexture != nullptr);
            },
            seen);
        return;
    }
    // Decoding may finish after this call. Weak pointers let page and context go away meanwhile,
    // and a page released and bound again has a new binding, so the late result of the old load is
    // dropped.
    std::weak_ptr<KivoTexturePage> weakPage = weak_from_this();
    std::weak_ptr<KivoTextureBinding> weakBinding = binding;
    std::weak_ptr<runtime::GpuContext> weakContext = stage.Context;
    KivoUtils::anythingToTextureBitmap(
        TextureSource, SourceBounds, SourceTransparent, PixelScalar,
        [weakPage, weakBinding, weakContext, onBound](runtime::BitmapDataPtr bitmap) {
            auto page = weakPage.lock();
            auto binding = weakBinding.lock();
            auto context = weakContext.lock();
            // The page, its binding or the context went away while decoding.
            if (!page || !binding || !context || context->disposed()) {
                if (page) page->releaseIfMade(bitmap);
                else if (bitmap) bitmap->dispose();
                return;
            }
            if (!bitmap) {
                // The binding stays in place without a texture; a further bind returns it and does
                // not load again until the page is disposed on that stage.
                if (onBound) onBound(false);
                return;
            }
            page->findVisibleAreas(bitmap->pixels(), static_cast<uint32_t>(bitmap->width()),
                                   static_cast<uint32_t>(bitmap->height()));
            page->uploadBitmap(*binding, *context, *bitmap);
            page->releaseIfMade(bitmap);
            if (onBound) onBound(binding->MyTexture != nullptr);
        },
        SourceQuality);
}

// ---- release and refresh ------------------------------------------------------

void KivoTexturePage::dispose(int stageID, bool rebind) {
    // A stageID of -1 means all stages; 2 releases slot 2 alone. Emptying the slot lets bind build
    // again, and also cuts off a load still decoding, whose weak binding expires. With rebind set
    // the page stays in the stage's AllTextures.
    for (size_t i = 0; i < Bindings.size(); ++i) {
        if (!Bindings[i] || (stageID != -1 && stageID != static_cast<int>(i))) continue;
        KivoTextureBinding& b = *Bindings[i];
        if (b.MyTexture) b.MyTexture->dispose();
        if (b.Indexes) b.Indexes->dispose();
        if (b.Vertexes) b.Vertexes->dispose();
        Bindings[i].reset();
        if (!rebind && KivoStage::Stages[i]) KivoStage::removeFrom(KivoStage::Stages[i]->AllTextures, this);
    }
}

void KivoTexturePage::rebind(KivoStage& stage) {
    // bind returns an occupied slot unchanged, so the old binding has to go first.
    dispose(static_cast<int>(stage.StageID), true);
    bind(stage);
}

// One decode serves all bound stages and gives one report. True means that pixels were decoded; an
// upload that fails is logged in uploadBitmap and leaves that stage without a texture.
void KivoTexturePage::refreshPixels(Done onUpdated) {
    std::weak_ptr<KivoTexturePage> weakPage = weak_from_this();
    KivoUtils::anythingToTextureBitmap(
        TextureSource, SourceBounds, SourceTransparent, PixelScalar,
        [weakPage, onUpdated](runtime::BitmapDataPtr bitmap) {
            auto page = weakPage.lock();
            if (!page || !bitmap) {
                if (page) page->releaseIfMade(bitmap);
                if (onUpdated) onUpdated(false);
                return;
            }
            page->findVisibleAreas(bitmap->pixels(), static_cast<uint32_t>(bitmap->width()),
                                   static_cast<uint32_t>(bitmap->height()));
            for (size_t i = 0; i < page->Bindings.size(); ++i) {
                KivoStage* stage = KivoStage::Stages[i];
                if (page->Bindings[i] && stage && stage->Context && !stage->Context->disposed()) {
                    page->uploadBitmap(*page->Bindings[i], *stage->Context, *bitmap);
                }
            }
            page->releaseIfMade(bitmap);
            if (onUpdated) onUpdated(true);
        },
        SourceQuality);
}

// With a loader, onUpdated is called per bound stage, and not at all when none is bound; the
// refreshPixels path reports once.
void KivoTexturePage::updateContents(Done onUpdated) {
    if (const auto* loader = TextureSource.get<TextureLoaderPtr>()) {
        // The stored pixels are read again for every bound stage.
        for (size_t i = 0; i < Bindings.size(); ++i) {
            KivoStage* stage = KivoStage::Stages[i];
            if (!Bindings[i] || !stage || !stage->Context) continue;
            KivoTextureBindingPtr binding = Bindings[i];
            (*loader)->bind(*stage->Context, [&](std::shared_ptr<runtime::GpuTexture> texture) {
                if (binding->MyTexture) binding->MyTexture->dispose();
                binding->MyTexture = std::move(texture);
                if (onUpdated) onUpdated(binding->MyTexture != nullptr);
            });
        }
        return;
    }
    refreshPixels(std::move(onUpdated));
}

void KivoTexturePage::updateContentsAndRebind(Done onUpdated) {
    // The buffers below are rebuilt without waiting for the pixels, which may still be decoding.
    updateContents(std::move(onUpdated));
    for (size_t i = 0; i < Bindings.size(); ++i) {
        KivoStage* stage = KivoStage::Stages[i];
        if (!Bindings[i] || !stage || !stage->Context) continue;
        KivoTextureBinding& b = *Bindings[i];
        if (b.Indexes) b.Indexes->dispose();
        if (b.Vertexes) b.Vertexes->dispose();
        // Refilling the same binding keeps its texture and recounts BuiltTriangles, so textures
        // added since the bind become drawable, up to the quad limit.
        buildBuffers(*stage, b);
    }
}

}  // namespace kivo

// Drawing 1000 images of one texture page per frame on the headless
// context, side by side in the same run with SDL_Renderer drawing the same
// 1000 textured, tinted, rotated quads on its own offscreen window.
// Counters: main-thread CPU ns per image for each, their ratio, and the
// engine's heap allocations per steady-state frame (must be 0; counted by
// replacing operator new, so C allocations inside GL drivers are not seen).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/support/HeadlessStage.h"
#include "bench/support/MeasuredFrames.h"
#include "kivo/display/KivoImage.h"
#include "kivo/display/KivoObjectContainer.h"
#include "kivo/display/KivoStage.h"
#include "kivo/texture/KivoTexturePage.h"
#include "runtime/NativeApp.h"
#include "runtime/gpu/GpuContext.h"

namespace {

constexpr int kImages = 1000;

using benchsupport::threadCpuNs;

// A 32x32 picture with four 16x16 cells of different colours.
runtime::BitmapDataPtr cells() {
    auto b = std::make_shared<runtime::BitmapData>(32, 32, true, 0);
    b->fillRect(0, 0, 16, 16, 0xFFFF4040);
    b->fillRect(16, 0, 16, 16, 0xFF40FF40);
    b->fillRect(0, 16, 16, 16, 0x804040FF);  // premultiplied, half transparent
    b->fillRect(16, 16, 16, 16, 0xFFFFFFFF);
    return b;
}

// The same picture and quads through SDL_Renderer, on its own window and GL context.
class SdlRendererScene {
public:
    bool open() {
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        window_ = SDL_CreateWindow("sdl-renderer", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
        if (!window_) return false;
        SDL_Window* savedWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext savedContext = SDL_GL_GetCurrentContext();
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_) {
            runtime::BitmapDataPtr picture = cells();
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 32, 32);
            SDL_UpdateTexture(texture_, nullptr, picture->pixels(), 32 * 4);
            SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(renderer_, &info);
            name_ = info.name ? info.name : "?";
        }
        SDL_GL_MakeCurrent(savedWindow, savedContext);
        runtime::GpuContext::invalidateStateCache();
        return renderer_ && texture_;
    }
    ~SdlRendererScene() {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
    }
    void frame() {
        SDL_Window* savedWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext savedContext = SDL_GL_GetCurrentContext();
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        for (int i = 0; i < kImages; ++i) {
            const int row = i / 40, col = i % 40;
            SDL_Rect src{(i % 2) * 16, (i / 2 % 2) * 16, 16, 16};
            SDL_FRect dst{col * 8.0f, row * 9.0f, 8, 8};
            SDL_SetTextureColorMod(texture_, 255, 224, i % 3 ? 192 : 255);
            SDL_SetTextureAlphaMod(texture_, i % 2 ? 128 : 255);
            SDL_RenderCopyExF(renderer_, texture_, &src, &dst, (row * 40 + col) % 90, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderPresent(renderer_);
        SDL_GL_MakeCurrent(savedWindow, savedContext);
        runtime::GpuContext::invalidateStateCache();
    }
    const std::string& name() const { return name_; }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::string name_;
};

static void BM_Draw1000ImagesOfOnePage(benchmark::State& state) {
    runtime::NativeApp& app = runtime::NativeApp::get();
    auto stage = benchsupport::headlessStage(state);
    if (!stage) return;
    auto page = std::make_shared<kivo::KivoTexturePage>(cells(), kivo::Rectangle{0, 0, 32, 32}, true, 1);
    const kivo::KivoTexturePtr textures[4] = {
        page->add("a", 0, 0, 16, 16, -8, -8), page->add("b", 16, 0, 16, 16, -8, -8),
        page->add("c", 0, 16, 16, 16, -8, -8), page->add("d", 16, 16, 16, 16, -8, -8)};
    // Rotated, tinted, half of them translucent, in nested rows: 25 rows of 40.
    std::vector<kivo::KivoImagePtr> images;
    for (int row = 0; row < 25; ++row) {
        auto line = std::make_shared<kivo::KivoObjectContainer>();
        line->setY(row * 9 + 4);
        stage->addChild(line);
        for (int i = 0; i < kImages / 25; ++i) {
            auto image = std::make_shared<kivo::KivoImage>(textures[(row * 40 + i) % 4]);
            image->setX(i * 8 + 4);
            image->setScaleX(0.5);
            image->setScaleY(0.5);
            image->setRotation((row * 40 + i) % 90);
            image->alpha = i % 2 ? 0.5 : 1;
            image->setTint(i % 3 ? 0xFFE0C0 : 0xFFE0FF);
            line->addChild(image);
            images.push_back(image);
        }
    }
    // Made once and kept: tearing an SDL renderer down leaves no GL context current.
    static SdlRendererScene& sdl = *new SdlRendererScene;
    static const bool haveSdl = sdl.open();
    if (!haveSdl) state.SkipWithError("no SDL_Renderer on the offscreen driver");
    auto engineFrame = [&] {
        app.runFrame();
        stage->draw();
    };
    const benchsupport::FrameFigures engine = benchsupport::measureFrames(state, 100, engineFrame);
    // As many SDL_Renderer frames after the same warm-up.
    double sdlNs = 0;
    if (haveSdl) {
        for (int i = 0; i < 100; ++i) sdl.frame();
        const double start = threadCpuNs();
        for (long i = 0; i < engine.frames; ++i) sdl.frame();
        sdlNs = (threadCpuNs() - start) / std::max(engine.frames, 1L);
    }
    state.counters["engine_ns_per_image"] = engine.cpuNsPerFrame() / kImages;
    state.counters["sdl_renderer_ns_per_quad"] = sdlNs / kImages;
    state.counters["engine_to_sdl_ratio"] = sdlNs > 0 ? engine.cpuNsPerFrame() / sdlNs : 0;
    benchsupport::claimNoAllocations(state, engine);
    state.SetLabel("SDL_Renderer: " + sdl.name());
    images.clear();
    stage.reset();
}
BENCHMARK(BM_Draw1000ImagesOfOnePage)->Unit(benchmark::kMillisecond);

}  // namespace

GULPO_BENCHMARK_MAIN();

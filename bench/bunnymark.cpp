// bunnymark: how many moving sprites fit in a frame. Sprites of one small
// texture bounce about the window; more are added while the frame time
// stays under 16.7 ms, first through the engine, then through SDL_Renderer
// on its own window in the same run, with the same picture and motion.
// Prints, for each, the count reached and the main thread's CPU time per
// sprite at that count, then the cost of frames of fixed sprite counts
// (0 = an empty frame, 1,000, 5,000, 20,000): wall time, main-thread CPU
// and process CPU (the driver's threads included).
//
//   bunnymark --headless                  (the usual run; or in a window)
//   bunnymark --headless --max-sprites 2000 --verbose
//   bunnymark --headless --framebuffer    (the engine through its layer's
//                                          framebuffer and a compositing pass,
//                                          the path of placed layers)
//   bunnymark --headless --no-render-thread (the engine's GL calls on the
//                                          main thread)
//   bunnymark --headless --whole-quads    (the engine draws each sprite's
//                                          whole quad, clear margins and all,
//                                          as SDL_Renderer does)
//   bunnymark --headless --engine-only    (no SDL_Renderer runs: for profiling
//                                          the engine alone, say under perf;
//                                          also prints how many sprites were
//                                          drawn in all, to divide samples by)
//
// Like for like: SDL_Renderer runs on its OpenGL ES 2 back end (the same
// driver family as the engine's OpenGL ES 3) and samples linearly, as the
// engine's images do; a second SDL run with nearest sampling is reported
// beside it, since sampling alone moves the count by about a quarter.
// The picture is the same for both; the engine leaves the sprite's clear
// margins out of its quad (they change no pixel), SDL_Renderer draws the
// whole quad; --whole-quads makes the engine draw it whole too.
// Where SFML is installed, a third run draws the sprites as one SFML vertex
// array, one draw a frame; SFML's contexts are GLX ones, so it runs only
// with an X display (xvfb-run beside --headless).
// Frame time is wall time from one frame's start to the next. SDL's frames
// and the engine's without a render thread (--no-render-thread) finish
// their GPU work (glFinish) so a queued frame is not counted as done; with
// its render thread the engine issues frame N while the main thread builds
// frame N+1, and its pacing keeps at most two frames in flight. Both renderers draw on the same GL
// driver; under --headless that is Mesa's software rasteriser, whose own
// threads are not main-thread CPU but are process CPU.
#include <SDL.h>
#include <epoxy/gl.h>
#ifdef GULPO_HAVE_SFML
#include <SFML/Graphics.hpp>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/ThreadClock.h"
#include <time.h>
#include "kivo/display/KivoImage.h"
#include "kivo/display/KivoStage.h"
#include "kivo/texture/KivoTexture.h"
#include "kivo/texture/KivoTexturePage.h"
#include "qob/AppBase.h"
#include "qob/Log.h"
#include "runtime/NativeApp.h"
#include "runtime/ProgramMain.h"
#include "runtime/display/DisplayRasterizer.h"
#include "runtime/display/Shape.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/image/BitmapData.h"

namespace {

constexpr double kBudgetMs = 1000.0 / 60;
constexpr int kWindowFrames = 20;  // frames averaged per measurement
constexpr int kFixedCounts[] = {0, 1000, 5000, 20000};
bool Verbose = false;  // --verbose: every measurement

double processCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

// One measured window of frames at a fixed sprite count, as means per frame.
struct Cost {
    int sprites = 0;
    double frameMs = 0, mainCpuMs = 0, processCpuMs = 0;
};

// What one renderer reached: the ramp's count and the fixed-count costs.
struct Figures {
    size_t reached = 0;
    double cpuNsAtReached = 0;
    std::vector<Cost> fixed;
};

// One sprite's motion: falls, bounces off the floor and the walls.
struct Motion {
    float x, y, vx, vy;
};

class Swarm {
public:
    Swarm(int width, int height) : width_(width), height_(height) {}
    void add(int n) {
        std::uniform_real_distribution<float> speed(-4, 4);
        for (int i = 0; i < n; ++i) motions_.push_back({0, 0, speed(random_) + 4, speed(random_)});
    }
    void step() {
        for (Motion& m : motions_) {
            m.x += m.vx;
            m.y += m.vy;
            m.vy += 0.5f;
            if (m.x < 0 || m.x > width_ - kSize) m.vx = -m.vx, m.x = std::clamp(m.x, 0.f, float(width_ - kSize));
            if (m.y > height_ - kSize) {
                m.y = float(height_ - kSize);
                m.vy *= -0.85f;
                if (m.vy > -2) m.vy -= 6 * std::uniform_real_distribution<float>(0, 1)(random_);
            }
            if (m.y < 0) m.vy = 0, m.y = 0;
        }
    }
    void resize(size_t n) {
        if (n < motions_.size()) motions_.resize(n);
        else add(static_cast<int>(n - motions_.size()));
    }
    const std::vector<Motion>& motions() const { return motions_; }
    size_t size() const { return motions_.size(); }
    static constexpr int kSize = 32;

private:
    int width_, height_;
    std::vector<Motion> motions_;
    std::mt19937 random_{1234};
};

// The sprite: a small round creature with ears, drawn once as vectors.
runtime::BitmapDataPtr spritePicture() {
    auto shape = std::make_shared<runtime::Shape>();
    runtime::Graphics& g = shape->graphics();
    g.beginFill(0xF4F4F4);
    g.drawEllipse(7, 0, 6, 16);
    g.drawEllipse(19, 0, 6, 16);
    g.drawCircle(16, 20, 11);
    g.endFill();
    g.beginFill(0x202020);
    g.drawCircle(12, 18, 2);
    g.drawCircle(20, 18, 2);
    g.endFill();
    auto bitmap = std::make_shared<runtime::BitmapData>(Swarm::kSize, Swarm::kSize, true, 0);
    runtime::DisplayRasterizer::draw(*bitmap, *shape);
    return bitmap;
}

// Adds sprites while frames stay in budget; reports the last count that did.
class Ramp {
public:
    // Called once per measured window with its mean frame time; gives how
    // many sprites to add (0 when finished).
    int next(size_t count, double frameMs, double cpuMs) {
        if (Verbose) std::printf("  %zu sprites: %.2f ms per frame, %.2f ms main-thread CPU\n", count, frameMs, cpuMs);
        if (frameMs <= kBudgetMs) {
            reached_ = count;
            cpuAtReached_ = cpuMs;
            over_ = 0;
        } else if (++over_ >= 2) {
            return 0;  // twice over budget: noise does not end the ramp
        }
        if (over_) return 1;  // measure once more at this count
        const double room = kBudgetMs / std::max(frameMs, 0.1);
        return static_cast<int>(std::clamp(count * (room - 1) * 0.5, 100.0, 20000.0));
    }
    size_t reached() const { return reached_; }
    double cpuNsPerSprite() const { return reached_ ? cpuAtReached_ * 1e6 / reached_ : 0; }

private:
    size_t reached_ = 0;
    double cpuAtReached_ = 0;
    int over_ = 0;
};

// The same sprites drawn by SDL_Renderer on its own window and GL context.
class SdlRendererBunnies {
public:
    ~SdlRendererBunnies() {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
    }
    bool open(int width, int height, const runtime::BitmapData& picture, const char* driver, bool linear) {
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, linear ? "linear" : "nearest");
        window_ = SDL_CreateWindow("bunnymark sdl", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        if (!window_) return false;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer_) return false;
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, Swarm::kSize,
                                     Swarm::kSize);
        if (!texture_) return false;
        SDL_UpdateTexture(texture_, nullptr, picture.pixels(), Swarm::kSize * 4);
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        name_ = std::string(info.name ? info.name : "?") + ", " + (linear ? "linear" : "nearest") + " sampling";
        return true;
    }
    void frame(const Swarm& swarm) {
        SDL_SetRenderDrawColor(renderer_, 0x30, 0x60, 0x90, 255);
        SDL_RenderClear(renderer_);
        for (const Motion& m : swarm.motions()) {
            const SDL_FRect dst{m.x, m.y, float(Swarm::kSize), float(Swarm::kSize)};
            SDL_RenderCopyF(renderer_, texture_, nullptr, &dst);
        }
        SDL_RenderPresent(renderer_);
        glFinish();
    }
    const std::string& name() const { return name_; }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::string name_;
};

#ifdef GULPO_HAVE_SFML
// The same sprites as one SFML vertex array of quads on its own window,
// one draw a frame, with the picture's premultiplied alpha and smoothing.
class SfmlBunnies {
public:
    // Without an X display SFML ends the process at its first GL object.
    static bool displayAtHand() {
        const char* display = std::getenv("DISPLAY");
        return display && *display;
    }
    bool open(int width, int height, const runtime::BitmapData& picture) {
        window_.create(sf::VideoMode(static_cast<unsigned>(width), static_cast<unsigned>(height)), "bunnymark sfml",
                       sf::Style::None);
        if (!window_.isOpen() || !texture_.create(Swarm::kSize, Swarm::kSize)) return false;
        window_.setVerticalSyncEnabled(false);
        std::vector<uint8_t> rgba(static_cast<size_t>(Swarm::kSize) * Swarm::kSize * 4);
        for (size_t i = 0; i < rgba.size() / 4; ++i) {
            const uint32_t argb = picture.pixels()[i];
            const uint8_t bytes[4] = {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
            std::copy(bytes, bytes + 4, rgba.begin() + static_cast<long>(i * 4));
        }
        texture_.update(rgba.data());
        texture_.setSmooth(true);
        states_.texture = &texture_;
        states_.blendMode = sf::BlendMode(sf::BlendMode::One, sf::BlendMode::OneMinusSrcAlpha);
        return true;
    }
    void frame(const Swarm& swarm) {
        const auto& motions = swarm.motions();
        vertices_.resize(motions.size() * 4);
        const float s = Swarm::kSize;
        for (size_t i = 0; i < motions.size(); ++i) {
            const float x = motions[i].x, y = motions[i].y;
            vertices_[i * 4 + 0] = sf::Vertex({x, y}, {0, 0});
            vertices_[i * 4 + 1] = sf::Vertex({x + s, y}, {s, 0});
            vertices_[i * 4 + 2] = sf::Vertex({x + s, y + s}, {s, s});
            vertices_[i * 4 + 3] = sf::Vertex({x, y + s}, {0, s});
        }
        window_.clear(sf::Color(0x30, 0x60, 0x90));
        window_.draw(vertices_, states_);
        window_.display();
        glFinish();
    }
    std::string name() const { return "one vertex array, linear sampling"; }

private:
    sf::RenderWindow window_;
    sf::Texture texture_;
    sf::VertexArray vertices_{sf::Quads};
    sf::RenderStates states_;
};
#endif

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sums the frames of one window.
struct Window {
    int frames = 0;
    double frameMs = 0, mainCpuMs = 0, processCpuMs = 0;
    void add(double frame, double mainCpu, double processCpu) {
        ++frames;
        frameMs += frame;
        mainCpuMs += mainCpu;
        processCpuMs += processCpu;
    }
    Cost mean(int sprites) const {
        const double n = std::max(frames, 1);
        return {sprites, frameMs / n, mainCpuMs / n, processCpuMs / n};
    }
};

// The order of measurements both renderers go through: the ramp, then the
// fixed counts (those above --max-sprites left out).
class Schedule {
public:
    explicit Schedule(size_t maxSprites) {
        for (int n : kFixedCounts) {
            if (static_cast<size_t>(n) <= maxSprites) fixed_.push_back(n);
        }
    }
    // Sprite count to measure next after a window at `count` (-1: finished).
    long next(size_t count, const Cost& cost, size_t maxSprites) {
        if (ramping_) {
            int add = ramp_.next(count, cost.frameMs, cost.mainCpuMs);
            if (count >= maxSprites) add = 0;
            if (add > 0) return static_cast<long>(std::min(count + add, maxSprites));
            ramping_ = false;
            figures_.reached = ramp_.reached();
            figures_.cpuNsAtReached = ramp_.cpuNsPerSprite();
        } else {
            figures_.fixed.push_back(cost);
        }
        if (fixedAt_ >= fixed_.size()) return -1;
        return fixed_[fixedAt_++];
    }
    bool ramping() const { return ramping_; }
    int windowFrames() const { return ramping_ ? kWindowFrames : 3 * kWindowFrames; }
    // Frames after a change of count that are not measured: the driver
    // still frees or grows its own memory then.
    int warmUpFrames() const { return ramping_ ? 1 : 10; }
    const Figures& figures() const { return figures_; }

private:
    Ramp ramp_;
    bool ramping_ = true;
    std::vector<int> fixed_;
    size_t fixedAt_ = 0;
    Figures figures_;
};

void report(const std::string& name, const Figures& f) {
    std::printf("%s: %zu sprites within %.1f ms, %.1f ns main-thread CPU per sprite\n", name.c_str(), f.reached,
                kBudgetMs, f.cpuNsAtReached);
    for (const Cost& c : f.fixed) {
        if (c.sprites == 0) {
            std::printf("  empty frame: %.2f ms, %.3f ms main-thread CPU, %.3f ms process CPU\n", c.frameMs,
                        c.mainCpuMs, c.processCpuMs);
        } else {
            std::printf("  %d sprites: %.2f ms a frame, %.1f ns main-thread CPU and %.1f ns process CPU per sprite\n",
                        c.sprites, c.frameMs, c.mainCpuMs * 1e6 / c.sprites, c.processCpuMs * 1e6 / c.sprites);
        }
    }
    std::fflush(stdout);
}

class Bunnymark : public qob::AppBase {
public:
    void appInitialized(const std::vector<std::string>& args) override {
        for (size_t i = 0; i + 1 < args.size(); ++i) {
            if (args[i] == "--max-sprites") maxSprites_ = std::strtoul(args[i + 1].c_str(), nullptr, 10);
        }
        Verbose = std::find(args.begin(), args.end(), "--verbose") != args.end();
        framebuffer_ = std::find(args.begin(), args.end(), "--framebuffer") != args.end();
        wholeQuads_ = std::find(args.begin(), args.end(), "--whole-quads") != args.end();
        engineOnly_ = std::find(args.begin(), args.end(), "--engine-only") != args.end();
        schedule_ = std::make_unique<Schedule>(maxSprites_);
        runtime::NativeApp& app = runtime::NativeApp::get();
        app.setFrameRate(1000);  // never wait for the next frame: the frame time is the work
        picture_ = spritePicture();
        swarm_ = std::make_unique<Swarm>(app.stageWidth(), app.stageHeight());
        stage_ = kivo::KivoStage::create(app, [this](const kivo::KivoStage::ContextPtr& context) {
            if (!context) {
                qob::Log::error("bunnymark: no GPU context");
                exit(1);
                return;
            }
            stage_->setBackgroundColor(0x306090);
            if (framebuffer_) context->setPresentsEveryFrame(false);
            page_ = std::make_shared<kivo::KivoTexturePage>(picture_, kivo::Rectangle{0, 0, Swarm::kSize, Swarm::kSize},
                                                            true, 1);
            texture_ = page_->add("sprite", 0, 0, Swarm::kSize, Swarm::kSize, 0, 0);
            setSprites(100);
        });
    }
    ~Bunnymark() override {
        sprites_.clear();
        texture_.reset();
        page_.reset();
        stage_.reset();
    }

    void frameLoop() override {
        if (!stage_ || !stage_->Context || done_) return;
        const double start = nowMs(), cpu = benchsupport::threadCpuNs(), process = processCpuNs();
        if (wholeQuads_) texture_->Visible = kivo::VisibleArea{};  // as learnt when the page's pixels arrive
        swarm_->step();
        const auto& motions = swarm_->motions();
        for (size_t i = 0; i < sprites_.size(); ++i) {
            sprites_[i]->setX(motions[i].x);
            sprites_[i]->setY(motions[i].y);
        }
        stage_->draw();
        // With a render thread the runtime's own pacing (at most two frames
        // in flight) bounds the queue, and the main thread has no GL context
        // to finish with; on the main thread the GPU work is finished here.
        if (!runtime::NativeApp::get().options().renderThread) glFinish();
        spritesDrawn_ += sprites_.size();
        // The previous frame's compositing and present belong to the frame too.
        if (lastStart_ > 0) measure(start - lastStart_, (cpu - lastCpu_) / 1e6, (process - lastProcess_) / 1e6);
        lastStart_ = start;
        lastCpu_ = cpu;
        lastProcess_ = process;
    }

private:
    void setSprites(size_t n) {
        n = std::min(n, maxSprites_);
        swarm_->resize(n);
        while (sprites_.size() > n) {
            stage_->removeChild(sprites_.back().get());
            sprites_.pop_back();
        }
        while (sprites_.size() < n) {
            auto sprite = std::make_shared<kivo::KivoImage>(texture_);
            stage_->addChild(sprite);
            sprites_.push_back(std::move(sprite));
        }
    }

    void measure(double frameMs, double cpuMs, double processMs) {
        if (++warmedUp_ < schedule_->warmUpFrames()) return;
        window_.add(frameMs, cpuMs, processMs);
        if (window_.frames < schedule_->windowFrames()) return;
        const Cost cost = window_.mean(static_cast<int>(sprites_.size()));
        window_ = Window{};
        warmedUp_ = 0;
        lastStart_ = 0;  // changing the sprites is not part of a frame
        const long next = schedule_->next(sprites_.size(), cost, maxSprites_);
        if (next >= 0) {
            setSprites(static_cast<size_t>(next));
            return;
        }
        done_ = true;
        const bool threaded = runtime::NativeApp::get().options().renderThread;
        report(std::string(framebuffer_ ? "engine (through a framebuffer)" : "engine") +
                   (threaded ? ", render thread" : ", GL on the main thread") + (wholeQuads_ ? ", whole quads" : ""),
               schedule_->figures());
        if (engineOnly_) std::printf("engine: %llu sprites drawn in all\n", spritesDrawn_);
        if (!engineOnly_) {
            runSdlRenderer("opengles2", true);
            runSdlRenderer("opengles2", false);
            runSfml();
        }
        exit(0);
    }

    // The same schedule through SDL_Renderer: its own loop, its own window.
    void runSdlRenderer(const char* driver, bool linear) {
        runPeer([&] {
            SdlRendererBunnies sdl;
            runtime::NativeApp& app = runtime::NativeApp::get();
            if (!sdl.open(app.stageWidth(), app.stageHeight(), *picture_, driver, linear)) {
                std::printf("SDL_Renderer (%s): not available (%s)\n", driver, SDL_GetError());
                return;
            }
            measure(sdl, "SDL_Renderer (" + sdl.name() + ")");
        });
    }

    void runSfml() {
#ifdef GULPO_HAVE_SFML
        if (!SfmlBunnies::displayAtHand()) {
            std::printf("SFML: not run (it needs an X display: run under xvfb-run)\n");
            return;
        }
        runPeer([&] {
            SfmlBunnies sfml;
            runtime::NativeApp& app = runtime::NativeApp::get();
            if (!sfml.open(app.stageWidth(), app.stageHeight(), *picture_)) {
                std::printf("SFML: not available\n");
                return;
            }
            measure(sfml, "SFML (" + sfml.name() + ")");
        });
#else
        std::printf("SFML: not run (not installed when this was built)\n");
#endif
    }

    // Runs a peer on its own GL context and gives the engine its own back.
    template <class Run>
    void runPeer(const Run& run) {
        SDL_Window* savedWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext savedContext = SDL_GL_GetCurrentContext();
        run();
        SDL_GL_MakeCurrent(savedWindow, savedContext);
        runtime::GpuContext::invalidateStateCache();
    }

    template <class Peer>
    void measure(Peer& peer, const std::string& name) {
        runtime::NativeApp& app = runtime::NativeApp::get();
        Swarm swarm(app.stageWidth(), app.stageHeight());
        Schedule schedule(maxSprites_);
        swarm.add(100);
        for (long next = 0; next >= 0;) {
            Window window;
            const int warmUp = schedule.warmUpFrames();
            for (int f = 0; f < warmUp + schedule.windowFrames(); ++f) {
                const double start = nowMs(), cpu = benchsupport::threadCpuNs(), process = processCpuNs();
                swarm.step();
                peer.frame(swarm);
                if (f < warmUp) continue;
                window.add(nowMs() - start, (benchsupport::threadCpuNs() - cpu) / 1e6,
                           (processCpuNs() - process) / 1e6);
            }
            next = schedule.next(swarm.size(), window.mean(static_cast<int>(swarm.size())), maxSprites_);
            if (next >= 0) swarm.resize(static_cast<size_t>(next));
        }
        report(name, schedule.figures());
    }

    std::shared_ptr<kivo::KivoStage> stage_;
    runtime::BitmapDataPtr picture_;
    std::shared_ptr<kivo::KivoTexturePage> page_;
    kivo::KivoTexturePtr texture_;
    std::vector<kivo::KivoImagePtr> sprites_;
    std::unique_ptr<Swarm> swarm_;
    std::unique_ptr<Schedule> schedule_;
    Window window_;
    size_t maxSprites_ = 1000000;
    double lastStart_ = 0, lastCpu_ = 0, lastProcess_ = 0;
    bool done_ = false;
    bool framebuffer_ = false;
    bool wholeQuads_ = false;
    bool engineOnly_ = false;
    unsigned long long spritesDrawn_ = 0;
    int warmedUp_ = 0;
};

}  // namespace

int main(int argc, char** argv) { return runtime::runProgram<Bunnymark>(argc, argv, "bunnymark"); }

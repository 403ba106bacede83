// engine-demo: what the engine draws, on two screens.
// The first: coloured quads, a spinning one, images, a stream of bubbles,
// text in a system font, alpha-blended overlapping quads, a mirrored and
// tinted nested container, and a button quad that reacts to the pointer
// (hover lights it, press darkens it, each click moves a marker along).
// The second (AnimScreen): the game's asset library with its animations
// and particle effects. The tab at the top right switches screens.
//
//   engine-demo                                    a window
//   engine-demo --headless --frames 30 --screenshot 30:demo.png
//   engine-demo --headless --input clicks.txt --frames 60 --screenshot 60:after.png
//   engine-demo --screen anims [--library FILE]    start on the second screen
//                                                  (FILE: GulpoAssets.swg of the build)
//
// An application on the framework's AppBase: the stage is made in
// appInitialized and drawn in frameLoop; the frames-per-second box of the
// display list sits on top of the GPU picture.
#include <memory>
#include <string>
#include <vector>

#include "AnimScreen.h"
#include "kivo/KivoLibrary.h"
#include "kivo/display/KivoEmitter.h"
#include "kivo/display/KivoImage.h"
#include "kivo/display/KivoNativeText.h"
#include "kivo/particles/KivoParticles.h"
#include "qob/Json.h"
#include "kivo/display/KivoObjectContainer.h"
#include "kivo/display/KivoQuad.h"
#include "kivo/display/KivoStage.h"
#include "qob/AppBase.h"
#include "qob/Log.h"
#include "qob/Time.h"
#include "qob/easing/EaseAny.h"
#include "qob/easing/Easers.h"
#include "runtime/NativeApp.h"
#include "runtime/ProgramMain.h"
#include "runtime/display/Shape.h"
#include "runtime/image/PngWriter.h"
#include "kivo/texture/KivoTexturePage.h"
#include "kivo/texture/TextureBytes.h"

using namespace kivo;

namespace {

struct Demo {
    std::shared_ptr<KivoStage> stage;
    std::shared_ptr<KivoObjectContainer> shapes;
    std::shared_ptr<AnimScreen> anims;
    std::shared_ptr<KivoQuad> tab;
    std::string libraryFile = GULPO_ASSET_LIBRARY;
    bool startOnAnims = false;
    std::shared_ptr<KivoQuad> spinner;
    std::shared_ptr<KivoQuad> button;
    std::shared_ptr<KivoQuad> marker;
    std::vector<runtime::EventListenerPtr> listeners;
    int clicks = 0;

    KivoQuadPtr quad(KivoObjectContainer& parent, double x, double y, uint32_t w, uint32_t h, uint32_t color) {
        auto q = std::make_shared<KivoQuad>(w, h, color);
        q->setX(x);
        q->setY(y);
        parent.addChild(q);
        return q;
    }

    void build() {
        stage->setBackgroundColor(0x1E6FA8);  // sea blue
        shapes = std::make_shared<KivoObjectContainer>();
        stage->addChild(shapes);
        buildShapes(*shapes);
        anims = std::make_shared<AnimScreen>();
        stage->addChild(anims);
        anims->load(*stage, libraryFile);
        buildTab();
        showAnims(startOnAnims);
    }

    void showAnims(bool on) {
        shapes->visible = !on;
        anims->visible = on;
    }

    // The screen switch: a small tab at the top right.
    void buildTab() {
        tab = quad(*stage, 944, 8, 72, 32, 0xFFFFFF);
        tab->alpha = 0.8;
        auto text = std::make_shared<KivoNativeText>("DejaVu Sans", 16, "screen", true, true, false);
        text->setColor(0x1E6FA8);
        text->setX(952);
        text->setY(14);
        text->interactive = false;
        stage->addChild(text);
        listeners.push_back(runtime::makeListener([this](runtime::Event&) { showAnims(!anims->visible); }));
        tab->addEventListener(TouchEvent::CLICK, listeners.back());
    }

    void buildShapes(KivoObjectContainer& s) {
        // A row of solid colours.
        const uint32_t colours[] = {0xE53935, 0xFDD835, 0x43A047, 0xFB8C00, 0x8E24AA};
        for (int i = 0; i < 5; ++i) quad(s, 40 + i * 110, 40, 90, 90, colours[i]);

        // Alpha blending: three translucent quads overlapping.
        quad(s, 60, 200, 160, 160, 0xFFFFFF)->alpha = 0.6;
        quad(s, 140, 260, 160, 160, 0x000000)->alpha = 0.4;
        quad(s, 100, 320, 160, 160, 0xFF4081)->alpha = 0.5;

        // A spinning quad, pivot at its centre.
        spinner = quad(s, 480, 300, 120, 120, 0xFFFFFF);
        spinner->setOffsetX(60);
        spinner->setOffsetY(60);
        spinner->setTint(0x80FF80);

        // Nested containers: an outer one mirrored and scaled, an inner tinted one.
        auto outer = std::make_shared<KivoObjectContainer>();
        outer->setX(900);
        outer->setY(200);
        outer->setScaleX(-1.5);
        s.addChild(outer);
        quad(*outer, 0, 0, 100, 60, 0xFFFFFF);
        auto inner = std::make_shared<KivoObjectContainer>();
        inner->setY(80);
        inner->setTint(0xFF8080);
        inner->setRotation(-10);
        outer->addChild(inner);
        quad(*inner, 0, 0, 100, 60, 0xFFFFFF);
        quad(*inner, 20, 20, 60, 20, 0x202020)->setHighlight(0x004080);

        buildImages(s);
        buildBubbles(s);

        // Text set in a system font and turned into an image.
        auto title = std::make_shared<KivoNativeText>("Arial", 40, "kivo engine demo", true, true, false);
        title->setColor(0xFFFFFF);
        title->setX(620);
        title->setY(60);
        s.addChild(title);

        // The interactive quad.
        button = quad(s, 680, 500, 240, 120, 0xFFB300);
        marker = quad(s, 680, 640, 20, 20, 0xFFFFFF);
        auto on = [this](const char* type, auto fn) {
            listeners.push_back(runtime::makeListener(fn));
            button->addEventListener(type, listeners.back());
        };
        on(TouchEvent::OVER, [this](runtime::Event&) { button->setHighlight(0x303030); });
        on(TouchEvent::OUT, [this](runtime::Event&) {
            button->setHighlight(0);
            button->setShade(1);
        });
        on(TouchEvent::DOWN, [this](runtime::Event&) { button->setShade(0.7); });
        on(TouchEvent::UP, [this](runtime::Event&) { button->setShade(1); });
        on(TouchEvent::CLICK, [this](runtime::Event&) {
            ++clicks;
            qob::Log::info("engine-demo: click " + std::to_string(clicks));
            // The marker hops to its next place with a bounce.
            qob::Time::Singleton->ease(marker, qob::Easers::bounce, 0.4)
                ->add("x", marker->x(), 680 + (clicks % 12) * 20);
        });
    }

    // Images from pages made at run time: a vector drawing rasterised into a
    // page, and a generated nine-slice frame whose PNG bytes decode on a
    // worker (that page is still loading during the first frames).
    void buildImages(KivoObjectContainer& s) {
        auto face = std::make_shared<runtime::Shape>();
        face->graphics().beginFill(0xFFD040);
        face->graphics().drawCircle(0, 0, 40);
        face->graphics().endFill();
        face->graphics().beginFill(0x202020);
        face->graphics().drawCircle(-14, -10, 7);
        face->graphics().drawCircle(14, -10, 7);
        face->graphics().drawRect(-18, 14, 36, 6);
        face->graphics().endFill();
        KivoTexturePtr faceTexture = KivoTexture::fromDisplayObject(face, std::nullopt, 2);
        const struct {
            double x;
            uint32_t tint, highlight;
            double alpha, scaleX;
        } faces[] = {{60, 0xFFFFFF, 0, 1, 1},
                     {160, 0x40A0FF, 0, 1, 1},
                     {260, 0xFFFFFF, 0x600000, 1, 1},
                     {360, 0xFFFFFF, 0, 0.4, 1},
                     {460, 0xFFFFFF, 0, 1, -1}};
        for (const auto& f : faces) {
            auto image = std::make_shared<KivoImage>(faceTexture);
            image->setX(f.x);
            image->setY(560);
            image->setTint(f.tint);
            image->setHighlight(f.highlight);
            image->alpha = f.alpha;
            image->setScaleX(f.scaleX);
            image->setRotation(f.scaleX < 0 ? 15 : 0);
            s.addChild(image);
        }
        // A 32x32 frame: rounded-looking corners, a border, a light centre.
        auto frame = std::make_shared<runtime::BitmapData>(32, 32, true, 0);
        frame->fillRect(0, 0, 32, 32, 0xFF2060C0);
        frame->fillRect(3, 3, 26, 26, 0xFFE8F0FF);
        for (int cx : {0, 29})
            for (int cy : {0, 29}) frame->fillRect(cx, cy, 3, 3, 0x00000000);
        auto png = std::make_shared<std::vector<uint8_t>>(runtime::PngWriter::encode(*frame));
        auto framePage = std::make_shared<KivoTexturePage>(std::make_shared<TextureBytes>(png, 0, png->size()),
                                                           Rectangle{0, 0, 32, 32}, true, 1);
        KivoTexturePtr frameTexture = framePage->add("frame", 0, 0, 32, 32, 0, 0, Rectangle{8, 8, 16, 16});
        const double sizes[][2] = {{0.5, 0.5}, {2, 1.5}, {5, 2.5}};
        double x = 20;
        for (const auto& size : sizes) {
            auto image = std::make_shared<KivoImage>(frameTexture);
            image->setX(x);
            image->setY(640);
            image->setScaleX(size[0]);
            image->setScaleY(size[1]);
            s.addChild(image);
            x += 32 * size[0] + 20;
        }
    }

    // A stream of bubbles: a particle effect from the game's own
    // configuration, drawn with a small rasterised ring.
    void buildBubbles(KivoObjectContainer& s) {
        auto ring = std::make_shared<runtime::Shape>();
        ring->graphics().lineStyle(3, 0xFFFFFF, 0.9);
        ring->graphics().beginFill(0xBFE8FF, 0.35);
        ring->graphics().drawCircle(0, 0, 14);
        ring->graphics().endFill();
        KivoTexturePtr bubble = KivoTexture::fromDisplayObject(ring, std::nullopt, 2);
        qob::Value config = qob::Json::parse(R"({
            "number": 40, "duration": 2.5, "granularity": 8,
            "startsize": 0.4, "startsizevary": 0.2, "endsize": 1.0, "endsizevary": 0.3,
            "sourcevaryx": 30, "sourcevaryy": 10,
            "startcolor": "0xFFFFFFE0", "endcolor": "0xFFFFFF00",
            "velocityy": -110, "velocityvaryx": 18, "velocityvaryy": 30,
            "accely": -12, "accelvaryx": 14, "seed": 2207})");
        auto effect = std::make_shared<KivoParticles>(bubble, config);
        auto emitter = std::make_shared<KivoEmitter>(effect);
        emitter->setX(620);
        emitter->setY(740);
        s.addChild(emitter);
    }

    void frame() {
        if (!stage || !stage->Context) return;
        spinner->setRotation(spinner->rotation() + 2);
        if (anims) anims->frame(qob::Time::FrameTime);
        stage->draw();
    }
};

}  // namespace

// The demo as a framework application.
class EngineDemo : public qob::AppBase {
public:
    void appInitialized(const std::vector<std::string>& args) override {
        showFPS(true);
        for (size_t i = 0; i + 1 < args.size(); ++i) {
            if (args[i] == "--screen") demo_.startOnAnims = args[i + 1] == "anims";
            if (args[i] == "--library") demo_.libraryFile = args[i + 1];
        }
        demo_.stage = KivoStage::create(runtime::NativeApp::get(), [this](const KivoStage::ContextPtr& context) {
            if (!context) {
                qob::Log::error("engine-demo: no GPU context");
                exit(1);
                return;
            }
            demo_.build();
        });
    }
    void frameLoop() override { demo_.frame(); }
    ~EngineDemo() override {
        // The library's pages go before the stage and its GPU context.
        if (auto library = KivoLibrary::find("gulpoassets")) library->unload();
        demo_.anims.reset();
        demo_.stage.reset();
    }

private:
    Demo demo_;
};

int main(int argc, char** argv) { return runtime::runProgram<EngineDemo>(argc, argv, "engine demo"); }

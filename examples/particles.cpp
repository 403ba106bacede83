// particles: particle effects. An effect is described by a configuration
// (count, life, sizes, colours, velocities, accelerations, seed) and drawn
// from one texture; an emitter places it in the scene. Here a fountain of
// sparks and a rising stream of bubbles, both from textures rasterised from
// vector drawings.
//
//   particles --headless --virtual-time --frames 60 --screenshot 60:particles.png
#include <memory>
#include <string>
#include <vector>

#include "kivo/display/KivoEmitter.h"
#include "kivo/display/KivoStage.h"
#include "kivo/particles/KivoParticles.h"
#include "kivo/texture/KivoTexture.h"
#include "qob/AppBase.h"
#include "qob/Log.h"
#include "qob/Json.h"
#include "runtime/NativeApp.h"
#include "runtime/ProgramMain.h"
#include "runtime/display/Shape.h"

using namespace kivo;

namespace {

KivoTexturePtr disc(uint32_t fill, double fillAlpha, double lineWidth) {
    auto shape = std::make_shared<runtime::Shape>();
    if (lineWidth > 0) shape->graphics().lineStyle(lineWidth, 0xFFFFFF, 0.9);
    shape->graphics().beginFill(fill, fillAlpha);
    shape->graphics().drawCircle(0, 0, 12);
    shape->graphics().endFill();
    return KivoTexture::fromDisplayObject(shape, std::nullopt, 2);
}

std::shared_ptr<KivoEmitter> emitter(KivoTexturePtr texture, const char* config, double x, double y) {
    auto effect = std::make_shared<KivoParticles>(std::move(texture), qob::Json::parse(config));
    auto emitter = std::make_shared<KivoEmitter>(effect);
    emitter->setX(x);
    emitter->setY(y);
    return emitter;
}

class ParticlesExample : public qob::AppBase {
public:
    void appInitialized(const std::vector<std::string>&) override {
        stage_ = KivoStage::create(runtime::NativeApp::get(), [this](const KivoStage::ContextPtr& context) {
            if (!context) {
                qob::Log::error("particles: no GPU context");
                exit(1);
                return;
            }
            build();
        });
    }
    void frameLoop() override {
        if (stage_ && stage_->Context) stage_->draw();
    }
    ~ParticlesExample() override { stage_.reset(); }

private:
    void build() {
        stage_->setBackgroundColor(0x101828);
        // Sparks thrown up and pulled down again, yellow fading to red.
        stage_->addChild(emitter(disc(0xFFFFFF, 1, 0), R"({
            "number": 120, "duration": 1.6, "granularity": 10,
            "startsize": 0.5, "startsizevary": 0.2, "endsize": 0.1,
            "startcolor": "0xFFE040FF", "endcolor": "0xFF300000",
            "velocityy": -420, "velocityvaryx": 160, "velocityvaryy": 80,
            "accely": 420, "seed": 7})",
                                 300, 560));
        // Bubbles rising and growing as they go.
        stage_->addChild(emitter(disc(0xBFE8FF, 0.35, 3), R"({
            "number": 40, "duration": 2.5, "granularity": 8,
            "startsize": 0.4, "startsizevary": 0.2, "endsize": 1.2, "endsizevary": 0.3,
            "sourcevaryx": 60, "sourcevaryy": 10,
            "startcolor": "0xFFFFFFE0", "endcolor": "0xFFFFFF00",
            "velocityy": -140, "velocityvaryx": 18, "velocityvaryy": 30,
            "accely": -12, "accelvaryx": 14, "seed": 2207})",
                                 720, 720));
    }

    std::shared_ptr<KivoStage> stage_;
};

}  // namespace

int main(int argc, char** argv) { return runtime::runProgram<ParticlesExample>(argc, argv, "particles"); }

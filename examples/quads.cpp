// quads: solid quads and the transforms of the scene graph. A row of
// colours; quads rotated about a pivot set with offsetX/offsetY; scaled and
// mirrored ones; a nested container whose move, rotation and tint apply to
// everything inside it; translucent quads blended over each other.
//
//   quads --headless --frames 10 --screenshot 10:quads.png
#include <memory>
#include <string>
#include <vector>

#include "kivo/display/KivoObjectContainer.h"
#include "kivo/display/KivoQuad.h"
#include "kivo/display/KivoStage.h"
#include "qob/AppBase.h"
#include "qob/Log.h"
#include "runtime/NativeApp.h"
#include "runtime/ProgramMain.h"

using namespace kivo;

namespace {

KivoQuadPtr addQuad(KivoObjectContainer& parent, double x, double y, uint32_t w, uint32_t h, uint32_t rgb) {
    auto quad = std::make_shared<KivoQuad>(w, h, rgb);
    quad->setX(x);
    quad->setY(y);
    parent.addChild(quad);
    return quad;
}

class QuadsExample : public qob::AppBase {
public:
    void appInitialized(const std::vector<std::string>&) override {
        stage_ = KivoStage::create(runtime::NativeApp::get(), [this](const KivoStage::ContextPtr& context) {
            if (!context) {
                qob::Log::error("quads: no GPU context");
                exit(1);
                return;
            }
            build();
        });
    }
    void frameLoop() override {
        if (!stage_ || !stage_->Context) return;
        spinner_->setRotation(spinner_->rotation() + 3);
        stage_->draw();
    }
    ~QuadsExample() override { stage_.reset(); }

private:
    void build() {
        KivoStage& stage = *stage_;
        stage.setBackgroundColor(0x203040);
        const uint32_t colours[] = {0xE53935, 0xFDD835, 0x43A047, 0x1E88E5, 0x8E24AA};
        for (int i = 0; i < 5; ++i) addQuad(stage, 40 + i * 120, 40, 100, 100, colours[i]);

        // Rotation turns about the pivot: offsetX/offsetY move the quad's
        // corner away from its position, here to its centre.
        spinner_ = addQuad(stage, 160, 300, 120, 120, 0xFFFFFF);
        spinner_->setOffsetX(60);
        spinner_->setOffsetY(60);
        for (int i = 0; i < 4; ++i) {
            auto q = addQuad(stage, 360 + i * 90, 300, 60, 60, 0xFB8C00);
            q->setOffsetX(30);
            q->setOffsetY(30);
            q->setRotation(i * 15);
            q->setScaleX(1 + i * 0.2);
            q->setScaleY(i % 2 ? -1 : 1);  // a negative scale mirrors
        }

        // A container: its position, rotation and tint reach every child.
        auto group = std::make_shared<KivoObjectContainer>();
        group->setX(760);
        group->setY(220);
        group->setRotation(20);
        group->setTint(0x80C0FF);
        stage.addChild(group);
        for (int i = 0; i < 3; ++i) addQuad(*group, 0, i * 70, 180, 50, 0xFFFFFF);

        // Alpha: later quads blend over earlier ones.
        addQuad(stage, 80, 500, 200, 200, 0xFFFFFF)->alpha = 0.8;
        addQuad(stage, 180, 540, 200, 200, 0xE53935)->alpha = 0.5;
        addQuad(stage, 280, 580, 200, 160, 0x43A047)->alpha = 0.5;
    }

    std::shared_ptr<KivoStage> stage_;
    KivoQuadPtr spinner_;
};

}  // namespace

int main(int argc, char** argv) { return runtime::runProgram<QuadsExample>(argc, argv, "quads"); }

// images: pictures on the GPU. A vector drawing rasterised into a texture
// and shown as images with tint, highlight, alpha, scale and rotation; and
// a nine-slice frame: a 32x32 picture whose 8-pixel border keeps its size
// while the centre stretches to any width and height.
//
//   images --headless --frames 10 --screenshot 10:images.png
#include <memory>
#include <string>
#include <vector>

#include "kivo/display/KivoImage.h"
#include "kivo/display/KivoStage.h"
#include "kivo/texture/KivoTexture.h"
#include "kivo/texture/KivoTexturePage.h"
#include "qob/AppBase.h"
#include "qob/Log.h"
#include "runtime/NativeApp.h"
#include "runtime/ProgramMain.h"
#include "runtime/display/Shape.h"
#include "runtime/image/BitmapData.h"

using namespace kivo;

namespace {

// A round yellow face, drawn as vectors and rasterised at twice its size.
KivoTexturePtr faceTexture() {
    auto face = std::make_shared<runtime::Shape>();
    runtime::Graphics& g = face->graphics();
    g.beginFill(0xFFD040);
    g.drawCircle(0, 0, 50);
    g.endFill();
    g.beginFill(0x202020);
    g.drawCircle(-18, -12, 8);
    g.drawCircle(18, -12, 8);
    g.drawRect(-22, 18, 44, 8);
    g.endFill();
    return KivoTexture::fromDisplayObject(face, std::nullopt, 2);
}

// A frame picture: a blue border with cut corners round a pale centre.
// The slice grid leaves 8 pixels on every side unstretched.
KivoTexturePtr frameTexture() {
    auto frame = std::make_shared<runtime::BitmapData>(32, 32, true, 0);
    frame->fillRect(0, 0, 32, 32, 0xFF2060C0);
    frame->fillRect(4, 4, 24, 24, 0xFFE8F0FF);
    for (int cx : {0, 29})
        for (int cy : {0, 29}) frame->fillRect(cx, cy, 3, 3, 0x00000000);
    auto page = std::make_shared<KivoTexturePage>(frame, Rectangle{0, 0, 32, 32}, true, 1);
    return page->add("frame", 0, 0, 32, 32, 0, 0, Rectangle{8, 8, 16, 16});
}

class ImagesExample : public qob::AppBase {
public:
    void appInitialized(const std::vector<std::string>&) override {
        stage_ = KivoStage::create(runtime::NativeApp::get(), [this](const KivoStage::ContextPtr& context) {
            if (!context) {
                qob::Log::error("images: no GPU context");
                exit(1);
                return;
            }
            build();
        });
    }
    void frameLoop() override {
        if (stage_ && stage_->Context) stage_->draw();
    }
    ~ImagesExample() override { stage_.reset(); }

private:
    void build() {
        KivoStage& stage = *stage_;
        stage.setBackgroundColor(0x305030);
        const KivoTexturePtr face = faceTexture();
        const struct {
            uint32_t tint, highlight;
            double alpha, scale, rotation;
        } looks[] = {
            {0xFFFFFF, 0, 1, 1, 0},         // as drawn
            {0x40A0FF, 0, 1, 1, 0},         // tint multiplies
            {0xFFFFFF, 0x800000, 1, 1, 0},  // highlight adds
            {0xFFFFFF, 0, 0.4, 1, 0},       // translucent
            {0xFFFFFF, 0, 1, 1.5, 30},      // scaled and turned
        };
        for (size_t i = 0; i < std::size(looks); ++i) {
            auto image = std::make_shared<KivoImage>(face);
            image->setX(100 + static_cast<double>(i) * 180);
            image->setY(140);
            image->setTint(looks[i].tint);
            image->setHighlight(looks[i].highlight);
            image->alpha = looks[i].alpha;
            image->setScaleX(looks[i].scale);
            image->setScaleY(looks[i].scale);
            image->setRotation(looks[i].rotation);
            stage.addChild(image);
        }

        // One frame picture at three sizes: the border stays 8 pixels wide.
        const KivoTexturePtr frame = frameTexture();
        const double sizes[][2] = {{2, 2}, {8, 4}, {4, 10}};
        double x = 60;
        for (const auto& size : sizes) {
            auto image = std::make_shared<KivoImage>(frame);
            image->setX(x);
            image->setY(360);
            image->setScaleX(size[0]);
            image->setScaleY(size[1]);
            stage.addChild(image);
            x += 32 * size[0] + 60;
        }
    }

    std::shared_ptr<KivoStage> stage_;
};

}  // namespace

int main(int argc, char** argv) { return runtime::runProgram<ImagesExample>(argc, argv, "images"); }

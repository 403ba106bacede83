// consumer: a stage, an image and a tween, built against the installed
// engine. A 64x64 orange square with a dark border glides from the left of
// a blue stage to the right in half a second.
//
//   consumer --headless --virtual-time --frames 60 --screenshot 60:consumer.png
#include <cstdio>
#include <memory>

#include "kivo/display/KivoImage.h"
#include "kivo/display/KivoStage.h"
#include "kivo/texture/KivoTexturePage.h"
#include "qob/AppBase.h"
#include "qob/easing/EaseAny.h"
#include "qob/easing/Easers.h"
#include "runtime/NativeApp.h"
#include "runtime/ProgramMain.h"
#include "runtime/image/BitmapData.h"

namespace {

class Consumer : public qob::AppBase {
public:
    void appInitialized(const std::vector<std::string>&) override {
        stage_ = kivo::KivoStage::create(runtime::NativeApp::get(), [this](const kivo::KivoStage::ContextPtr& context) {
            if (!context) {
                std::fprintf(stderr, "consumer: no GPU context\n");
                exit(1);
                return;
            }
            build();
        });
    }
    void frameLoop() override {
        if (stage_ && stage_->Context) stage_->draw();
    }
    ~Consumer() override { stage_.reset(); }

private:
    void build() {
        stage_->setBackgroundColor(0x1E88E5);
        auto square = std::make_shared<runtime::BitmapData>(64, 64, true, 0);
        square->fillRect(0, 0, 64, 64, 0xFF202020);
        square->fillRect(4, 4, 56, 56, 0xFFFF9800);
        auto page = std::make_shared<kivo::KivoTexturePage>(square, kivo::Rectangle{0, 0, 64, 64}, true, 1);
        auto image = std::make_shared<kivo::KivoImage>(page->add("square", 0, 0, 64, 64, 0, 0, std::nullopt));
        image->setY(352);
        stage_->addChild(image);
        qob::EaseAny::start(image, qob::Easers::deccel, 0.5)->add("x", 100, 800);
    }

    std::shared_ptr<kivo::KivoStage> stage_;
};

}  // namespace

int main(int argc, char** argv) { return runtime::runProgram<Consumer>(argc, argv, "consumer"); }

// text: text objects set in a system font by the platform's text engine and
// drawn as images: sizes, colours, bold and italic, a background colour,
// alignment inside a box, wrapping at a width, and shrinking to fit.
//
//   text --headless --frames 10 --screenshot 10:text.png
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kivo/display/KivoNativeText.h"
#include "kivo/display/KivoQuad.h"
#include "kivo/display/KivoStage.h"
#include "qob/AppBase.h"
#include "qob/Log.h"
#include "runtime/NativeApp.h"
#include "runtime/ProgramMain.h"

using namespace kivo;

namespace {

class TextExample : public qob::AppBase {
public:
    void appInitialized(const std::vector<std::string>&) override {
        stage_ = KivoStage::create(runtime::NativeApp::get(), [this](const KivoStage::ContextPtr& context) {
            if (!context) {
                qob::Log::error("text: no GPU context");
                exit(1);
                return;
            }
            build();
        });
    }
    void frameLoop() override {
        if (stage_ && stage_->Context) stage_->draw();
    }
    ~TextExample() override { stage_.reset(); }

private:
    // The text is set when it joins the stage, so its box and fit are given first.
    std::shared_ptr<KivoNativeText> add(double x, double y, int size, const std::string& words, uint32_t rgb,
                                        bool bold = false, bool italic = false,
                                        const std::function<void(KivoNativeText&)>& configure = nullptr) {
        auto text = std::make_shared<KivoNativeText>("DejaVu Sans", size, words, true, bold, italic);
        text->setColor(rgb);
        text->setX(x);
        text->setY(y);
        if (configure) configure(*text);
        stage_->addChild(text);
        return text;
    }

    // A quad behind a box of text, so the box shows.
    void box(double x, double y, double w, double h) {
        auto quad = std::make_shared<KivoQuad>(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0x404860);
        quad->setX(x);
        quad->setY(y);
        stage_->addChild(quad);
    }

    void build() {
        stage_->setBackgroundColor(0x202028);
        add(40, 30, 56, "Text objects", 0xFFFFFF, true);
        add(40, 110, 20, "Small", 0xC0C0C0);
        add(140, 100, 32, "medium", 0xFDD835);
        add(300, 90, 44, "large", 0x43A047, false, true);
        add(480, 100, 32, " on a colour ", 0x202028, true, false,
            [](KivoNativeText& t) { t.setBackgroundColor(0xE53935); });

        // Alignment inside a 300-pixel box: left, centre, right.
        const uint32_t aligns[] = {KivoBaseText::LEFT, KivoBaseText::CENTER, KivoBaseText::RIGHT};
        for (int i = 0; i < 3; ++i) {
            box(40, 200 + i * 50, 300, 40);
            add(40, 200 + i * 50, 28, "aligned", 0xFFFFFF, false, false, [&](KivoNativeText& t) {
                t.setMaxWidth(300);
                t.setMaxHeight(40);
                t.setHAlign(aligns[i]);
            });
        }

        // Wrapping at a width, and shrinking until the line fits.
        box(400, 200, 280, 140);
        add(400, 200, 24, "Long lines break at spaces when the text wraps at its width.", 0xFFFFFF, false, false,
            [](KivoNativeText& t) {
                t.setMaxWidth(280);
                t.setMaxHeight(140);
                t.setFit(KivoBaseText::WRAP);
            });
        box(40, 380, 300, 60);
        add(40, 380, 48, "This one shrinks to fit", 0x80D0FF, false, false, [](KivoNativeText& t) {
            t.setMaxWidth(300);
            t.setMaxHeight(60);
            t.setFit(KivoBaseText::SCALE);
        });
    }

    std::shared_ptr<KivoStage> stage_;
};

}  // namespace

int main(int argc, char** argv) { return runtime::runProgram<TextExample>(argc, argv, "text"); }

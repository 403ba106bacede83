// touch: how the stage routes the pointer. Three cards in a container;
// each listens for OVER, OUT, DOWN, UP and CLICK and shows them (hover
// lights a card, press darkens it, a click turns it green). The container
// listens too: events reach it along the hit path, with the card as target.
// A quad with interactive = false lets the pointer through to what is below.
//
//   touch                                      try it with the mouse
//   touch --headless --virtual-time --frames 30 --input touch.txt --screenshot 30:touch.png
#include <memory>
#include <string>
#include <vector>

#include "kivo/display/KivoObject.h"
#include "kivo/display/KivoObjectContainer.h"
#include "kivo/display/KivoQuad.h"
#include "kivo/display/KivoStage.h"
#include "kivo/events/TouchEvent.h"
#include "qob/AppBase.h"
#include "qob/Log.h"
#include "runtime/NativeApp.h"
#include "runtime/ProgramMain.h"

using namespace kivo;

namespace {

class TouchExample : public qob::AppBase {
public:
    void appInitialized(const std::vector<std::string>&) override {
        stage_ = KivoStage::create(runtime::NativeApp::get(), [this](const KivoStage::ContextPtr& context) {
            if (!context) {
                qob::Log::error("touch: no GPU context");
                exit(1);
                return;
            }
            build();
        });
    }
    void frameLoop() override {
        if (stage_ && stage_->Context) stage_->draw();
    }
    ~TouchExample() override { stage_.reset(); }

private:
    void listen(KivoObject& target, const char* type, std::function<void(runtime::Event&)> fn) {
        listeners_.push_back(runtime::makeListener(std::move(fn)));
        target.addEventListener(type, listeners_.back());
    }

    void build() {
        stage_->setBackgroundColor(0x283038);
        auto cards = std::make_shared<KivoObjectContainer>();
        cards->setX(100);
        cards->setY(200);
        stage_->addChild(cards);
        for (int i = 0; i < 3; ++i) {
            auto card = std::make_shared<KivoQuad>(220, 300, 0x1E88E5);
            card->setX(i * 280);
            cards->addChild(card);
            KivoQuad* c = card.get();
            const std::string name = "card " + std::to_string(i + 1);
            listen(*card, TouchEvent::OVER, [c](runtime::Event&) { c->setHighlight(0x303030); });
            listen(*card, TouchEvent::OUT, [c](runtime::Event&) {
                c->setHighlight(0);
                c->setShade(1);
            });
            listen(*card, TouchEvent::DOWN, [c](runtime::Event&) { c->setShade(0.6); });
            listen(*card, TouchEvent::UP, [c](runtime::Event&) { c->setShade(1); });
            listen(*card, TouchEvent::CLICK, [c, name](runtime::Event&) {
                c->setColor(0x43A047);
                qob::Log::info("touch: click on " + name);
            });
        }
        // The container hears its children's clicks along the hit path.
        listen(*cards, TouchEvent::CLICK, [](runtime::Event&) { qob::Log::info("touch: click reached the cards"); });

        // A translucent band across the cards that the pointer passes through.
        auto band = std::make_shared<KivoQuad>(900, 40, 0xFFFFFF);
        band->setX(60);
        band->setY(330);
        band->alpha = 0.3;
        band->interactive = false;
        stage_->addChild(band);
    }

    std::shared_ptr<KivoStage> stage_;
    std::vector<runtime::EventListenerPtr> listeners_;
};

}  // namespace

int main(int argc, char** argv) { return runtime::runProgram<TouchExample>(argc, argv, "touch"); }

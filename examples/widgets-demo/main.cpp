// widgets-demo: the framework's widgets on the display list, and the
// developer console. Every widget is shown in each of its states; a log view
// is fed by a timer; the backtick key (or three quick taps in the top-left
// corner) opens the console, where "add a b" and "say ..." join the
// built-in commands.
//
//   widgets-demo                                         a window
//   widgets-demo --headless --frames 60 --screenshot 60:widgets.png
//   widgets-demo --headless --virtual-time --input console.txt --frames 120 --screenshot 120:console.png
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "qob/AppBase.h"
#include "qob/Console.h"
#include "qob/NumberConvert.h"
#include "qob/Time.h"
#include "qob/graphic/DisplayObjectFactory.h"
#include "qob/ui/QOBButton.h"
#include "qob/ui/QOBLog.h"
#include "qob/ui/QOBPanel.h"
#include "qob/ui/QOBScrollbar.h"
#include "qob/ui/QOBStaticText.h"
#include "qob/ui/QOBTextField.h"
#include "qob/ui/UIEvent.h"
#include "runtime/ProgramMain.h"
#include "runtime/NativeApp.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Stage.h"

using namespace qob;

namespace {

// A small vector star, the icon of the icon and image buttons.
runtime::DisplayObjectPtr makeStar() {
    // The outline lives in a 24 by 24 box centred on (12, 12) and can be made any number of times,
    // since nothing is shared between calls.
    auto star = std::make_shared<runtime::Shape>();
    auto& g = star->graphics();
    g.lineStyle(1.5, 0x7A4A00);
    g.beginFill(0xFFC83D);
    for (int i = 0; i <= 10; ++i) {
        // Points step by 36 degrees from the top, even ones at radius 12 and odd ones at radius 5.
        // So i = 0 lands on (12, 0) and i = 1 on about (14.9, 8.0). The eleventh point, i = 10, is
        // the first one again, which closes the stroked outline.
        const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 5.0 : 12.0;
        if (i == 0) g.moveTo(12 + r * std::cos(a), 12 + r * std::sin(a));
        else g.lineTo(12 + r * std::cos(a), 12 + r * std::sin(a));
    }
    g.endFill();
    return star;
}

// Builds its whole scene once, at start-up, under root_. After that, changes come from callbacks:
// button and scroll bar listeners rewrite status texts, and a timer appends to the log view. These
// callbacks capture this, so the demo has to outlive them or cancel them.
class WidgetsDemo : public AppBase {
public:
    void appInitialized(const std::vector<std::string>&) override {
        runtime::Stage& stage = runtime::NativeApp::get().stage();
        root_ = std::make_shared<runtime::Sprite>();
        stage.addChild(root_);
        // Later children are drawn over earlier ones, so the opaque backdrop has to go in before
        // the other sections.
        backdrop();
        buttons();
        texts();
        scrollbars();
        logView();
        console();
    }
    ~WidgetsDemo() override {
        // The timer callback captures this, so it is cancelled before the members it uses are
        // destroyed. feed_ is still null if start-up never reached logView().
        if (Time::Singleton && feed_) Time::Singleton->cancelCall(feed_);
        Console::dispose();
    }

private:
    // Returns the widget with its own type, so a caller can place it and configure or store it in
    // one expression. The order of calls is the stacking order: a panel must be placed before the
    // text that sits on it.
    template <class T>
    std::shared_ptr<T> place(std::shared_ptr<T> w, double x, double y) {
        w->setX(x);
        w->setY(y);
        root_->addChild(w);
        return w;
    }
    void caption(const std::string& text, double x, double y) {
        place(std::make_shared<QOBStaticText>(text, 0, 0, "buttontext"), x, y);
    }
    // The event is dropped before fn runs, so a handler that needs its sender has to capture it.
    // Listeners stay in listeners_ until the demo is destroyed.
    void listen(runtime::EventDispatcher& target, const std::string& type, std::function<void()> fn) {
        auto l = runtime::makeListener([fn = std::move(fn)](runtime::Event&) { fn(); });
        listeners_.push_back(l);
        target.addEventListener(type, l);
    }

    void backdrop() {
        auto bg = std::make_shared<runtime::Shape>();
        // The size is read once here, and nothing in this class redraws the rectangle later.
        bg->graphics().beginFill(0x2B3A55);
        bg->graphics().drawRect(0, 0, ScreenWidth, ScreenHeight);
        root_->addChild(bg);
        DictPtr title = Dict::create();
        title->set("size", 22);
        place(std::make_shared<QOBStaticText>(
                  "Widgets on the display list. Press ` (backtick) for the developer console.", 0, 0, Value(title)),
              20, 60);
        place(std::make_shared<QOBPanel>(620, 120), 20, 170);
        caption("buttons (panel)", 30, 178);
        place(std::make_shared<QOBPanel>(340, 120, "alert"), 660, 170);
        caption("live buttons (alert panel)", 670, 178);
    }

    // Each kind of button in its three states side by side (the state
    // pictures the button switches between), then live ones.
    void buttons() {
        const char* states[] = {"normal", "pointer over", "pressed"};
        // The buttons share a factory rather than a star, because a display object can have just
        // one parent at a time.
        auto icon = std::make_shared<DisplayObjectFactory>(DisplayObjectFactory::DisplayClass(makeStar));
        for (int s = 0; s < 3; ++s) {
            // Columns start at x = 40, 240 and 440.
            const double x = 40 + s * 200;
            caption(states[s], x, 200);
            auto label = std::make_shared<QOBButton>(0, 0, std::string("Label"));
            auto withIcon = std::make_shared<QOBButton>(0, 0, std::string("Icon"), icon);
            auto image = QOBButton::makeImageButton(icon);
            // The state picture is taken out of the button and put on root_ by itself. The button
            // is never added, so the picture stays in that state whatever the pointer does.
            for (auto [button, y] : {std::pair{label, 222.0}, {withIcon, 252.0}}) {
                auto pic = s == 0 ? button->upState() : s == 1 ? button->overState() : button->downState();
                pic->setX(x);
                pic->setY(y);
                root_->addChild(pic);
            }
            auto pic = s == 0 ? image->upState() : s == 1 ? image->overState() : image->downState();
            pic->setX(x + 80);
            pic->setY(224);
            root_->addChild(pic);
            // With just their pictures on the display list, these buttons have no other lasting
            // owner; without keep_ they would be destroyed at the end of the pass.
            keep_.push_back(label);
            keep_.push_back(withIcon);
            keep_.push_back(image);
        }

        auto click = place(std::make_shared<QOBButton>(140, 30, std::string("Click me")), 680, 210);
        auto repeat = place(std::make_shared<QOBButton>(140, 30, std::string("Hold me")), 840, 210);
        repeat->SendRepeatEvents = true;
        // Has to exist before either live button fires, since showStatus() uses it without a null
        // check.
        status_ = place(std::make_shared<QOBStaticText>("clicks 0, repeats 0", 300, 20, "text"), 680, 250);
        // The counted click arrives through this callback, while the CLICK_INSTANT listener below
        // just logs and leaves the counter alone.
        click->ClickListener = [this](const Value*) {
            ++clicks_;
            showStatus();
        };
        listen(*click, UIEvent::CLICK_INSTANT, [] { Log::info("widgets-demo: instant click"); });
        listen(*repeat, UIEvent::CLICK_REPEAT, [this] {
            ++repeats_;
            showStatus();
        });
    }
    void showStatus() {
        // The line is rebuilt from both counters, so either button's handler can call this.
        status_->setText("clicks " + std::to_string(clicks_) + ", repeats " + std::to_string(repeats_));
    }

    void texts() {
        place(std::make_shared<QOBPanel>(980, 150), 20, 300);
        caption("labels", 30, 306);
        const char* aligns[] = {"left", "center", "right"};
        for (int i = 0; i < 3; ++i) {
            // A fresh sheet for each label, as the alignment differs. Text and box are both 200
            // wide, which makes the alignment visible against the box edges.
            DictPtr sheet = Dict::create();
            sheet->set("align", aligns[i]);
            sheet->set("color", 0x102040);
            sheet->set("size", 14);
            auto box = place(std::make_shared<QOBPanel>(200, 28, "textfield"), 30 + i * 210, 330);
            (void)box;
            place(std::make_shared<QOBStaticText>(std::string("aligned ") + aligns[i], 200, 28, Value(sheet)),
                  30 + i * 210, 334);
        }
        place(std::make_shared<QOBStaticText>("sized to its text", 0, 0, "text"), 670, 336);
        place(std::make_shared<QOBPanel>(150, 22, "hoverpanel"), 670, 410);
        place(std::make_shared<QOBStaticText>("a hover panel, as a tip", 0, 0, "hovertext"), 674, 413);
        place(std::make_shared<QOBStaticText>(
                  "Body text wraps onto as many lines as it needs within the width it is given.", 300, 0, "bodytext"),
              670, 360);

        caption("text fields: focused, idle, inactive", 30, 372);
        auto focused = place(std::make_shared<QOBTextField>(200, 26), 30, 396);
        focused->setInput("typing here");
        auto idle = place(std::make_shared<QOBTextField>(200, 26), 240, 396);
        idle->setInput("not focused");
        auto inactive = place(std::make_shared<QOBTextField>(200, 26), 450, 396);
        inactive->Active = false;
        inactive->setInput("inactive");
        inactive->setTextColor(0x505050);
        // The console's key passes through the fields, as it does through the console's own.
        for (auto* field : {focused.get(), idle.get(), inactive.get()}) {
            // 96 is the character code of the backtick. Passing it on lets the console open while
            // a field has the focus.
            field->EventPassthroughCodes = std::vector<uint32_t>{96};
            // A leading caret makes this a list of excluded characters, so the backtick opens the
            // console without also being typed into the field.
            field->Text->setRestrict(std::string("^`"));
        }
        focused->setFocus();
        // The caret goes after the last character: index 11 for "typing here".
        focused->setCaretIndex(focused->getInputLength());
    }

    void scrollbars() {
        place(std::make_shared<QOBPanel>(300, 290), 20, 460);
        caption("scroll bars", 30, 466);
        const double positions[] = {0, 40, 99};
        for (int i = 0; i < 3; ++i) {
            auto v = place(std::make_shared<QOBScrollbar>(200, QOBScrollbar::VERTICAL), 40 + i * 30, 492);
            v->setPos(positions[i]);
            bars_.push_back(v);
        }
        auto h = place(std::make_shared<QOBScrollbar>(170, QOBScrollbar::HORIZONTAL), 140, 492);
        // Set before the listener is attached, so the label below must start with this same number
        // written out.
        h->setPos(50);
        bars_.push_back(h);
        barLabel_ = place(std::make_shared<QOBStaticText>("position 50", 0, 0, "text"), 140, 516);
        // The bar holds its listener: the listener must not hold the bar (bars_ does).
        listen(*h, UIEvent::SCROLLED,
               [this, bar = h.get()] { barLabel_->setText("position " + numberToString(bar->getPos())); });
    }

    void logView() {
        place(std::make_shared<QOBPanel>(680, 290), 340, 460);
        caption("log view, fed by a timer", 350, 466);
        log_ = place(std::make_shared<QOBLog>(660, 250), 350, 490);
        feed_ = makeCallback([this] {
            static const uint32_t colours[] = {QOBLog::NO_COLOR, 0x102C70, 0x004C10, 0x800000};
            ++lines_;
            log_->addItem("line " + std::to_string(lines_) + ": the timer says hello", colours[lines_ % 4]);
        });
        for (int i = 0; i < 12; ++i) (*feed_)();
        // feed_ is kept as a member because the destructor needs the same callback to cancel the
        // call.
        Time::Singleton->callAfter(feed_, 0.25, 0);
    }

    void console() {
        CommandTable commands;
        // Arguments arrive as strings and go through Value to become numbers, so "add 2 3" logs "2
        // + 3 = 5" instead of joining the texts. Neither command captures the demo.
        commands["add"] = {"a b", "Adds two numbers", [](const std::vector<std::string>& a) {
                               Log::info(a[0] + " + " + a[1] + " = " +
                                         numberToString(Value(a[0]).toNumber() + Value(a[1]).toNumber()));
                           }};
        commands["say"] = {"word ...", "Says the words back", [](const std::vector<std::string>& a) {
                               std::string line;
                               // The space goes in front of a word once the line has some text, so
                               // there is none at either end; with no words the line stays empty.
                               for (const auto& w : a) line += (line.empty() ? "" : " ") + w;
                               Log::info("widgets-demo says: " + line);
                           }};
        // Console::dispose() in the destructor is the counterpart of this call.
        Console::init(&commands);
        Console::setTildeTrigger();
        Console::setHotCornerTrigger();
        Log::info("widgets-demo: press ` for the console");
    }

    std::shared_ptr<runtime::Sprite> root_;
    std::vector<std::shared_ptr<QOBButton>> keep_;
    std::vector<std::shared_ptr<QOBScrollbar>> bars_;
    std::vector<runtime::EventListenerPtr> listeners_;
    std::shared_ptr<QOBStaticText> status_, barLabel_;
    std::shared_ptr<QOBLog> log_;
    Callback feed_;
    // lines_ numbers the log lines and also selects their colours.
    int clicks_ = 0, repeats_ = 0, lines_ = 0;
};

}  // namespace

int main(int argc, char** argv) { return runtime::runProgram<WidgetsDemo>(argc, argv, "widgets demo"); }

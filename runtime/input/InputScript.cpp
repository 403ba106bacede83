/*
 * Turns script text into steps sorted by frame and feeds them to Input, or to NativeApp for window
 * changes. Parsing splits each line into words, and parseStep answers with an empty string or the
 * reason the line is dropped, so one bad line does not stop the rest. play walks the sorted steps
 * with a cursor that only moves forward, so the frames it is given must not go down. installOnApp
 * moves the script into a frame-start hook, which from then on owns both the steps and the cursor.
 */
#include "runtime/input/InputScript.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <sstream>

#include "runtime/DebugOutput.h"
#include "runtime/Error.h"
#include "runtime/NativeApp.h"
#include "runtime/files/Files.h"
#include "runtime/input/Input.h"
#include "runtime/input/TouchEvent.h"

namespace runtime {
namespace {

// Scripts are a few lines; this is room for hours of recorded input.
constexpr uint64_t kLargestScript = 64 * 1024 * 1024;

// The whole word has to be a number: from_chars stops at the first character it cannot use, so
// "12px" leaves ptr before end and is refused.
bool toNumber(const std::string& word, double& out) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// from_chars reads no sign for an unsigned type, so "-1" is refused rather than wrapped to a huge
// value. A number too large for 64 bits fails through ec.
bool toUnsigned(const std::string& word, uint64_t& out) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, out);
    return ec == std::errc() && ptr == end;
}

struct KindName {
    const char* name;
    InputScript::Kind kind;
};
// Words are matched exactly, so "Down" is unknown. A new Kind needs a row here, a case in
// parseStep and one in play.
constexpr KindName kKinds[] = {
    {"down", InputScript::Kind::DOWN},
    {"move", InputScript::Kind::MOVE},
    {"up", InputScript::Kind::UP},
    {"enter", InputScript::Kind::ENTER},
    {"leave", InputScript::Kind::LEAVE},
    {"touch-begin", InputScript::Kind::TOUCH_BEGIN},
    {"touch-move", InputScript::Kind::TOUCH_MOVE},
    {"touch-end", InputScript::Kind::TOUCH_END},
    {"key", InputScript::Kind::KEY},
    {"keydown", InputScript::Kind::KEY_DOWN},
    {"keyup", InputScript::Kind::KEY_UP},
    {"resize", InputScript::Kind::RESIZE},
    {"fullscreen", InputScript::Kind::FULLSCREEN},
};

// Fills `step` from the words after the frame; returns the reason on failure.
std::string parseStep(const std::vector<std::string>& w, InputScript::Step& step) {
    // w[1] is read without a check, so the caller must pass at least two words; parse sees to
    // that.
    const KindName* kind = nullptr;
    for (const KindName& k : kKinds) {
        if (w[1] == k.name) kind = &k;
    }
    if (!kind) return "unknown event '" + w[1] + "'";
    step.kind = kind->kind;
    using K = InputScript::Kind;
    switch (step.kind) {
        case K::ENTER:
        case K::LEAVE:
            if (w.size() != 2) return "'" + w[1] + "' takes no values";
            return "";
        case K::DOWN:
        case K::MOVE:
        case K::UP:
        case K::TOUCH_BEGIN:
        case K::TOUCH_MOVE:
        case K::TOUCH_END: {
            const bool touch = step.kind == K::TOUCH_BEGIN || step.kind == K::TOUCH_MOVE || step.kind == K::TOUCH_END;
            // Only touches may carry a fifth word: "5 down 10 20 1" is refused, while "5
            // touch-begin 10 20 1" sets id 1. Without that word the id keeps its default of 0.
            if (w.size() < 4 || w.size() > (touch ? 5u : 4u)) {
                return std::string("expected '") + w[1] + " <x> <y>" + (touch ? " [id]'" : "'");
            }
            if (!toNumber(w[2], step.x) || !toNumber(w[3], step.y)) return "position is not a number";
            if (w.size() == 5) {
                uint64_t id = 0;
                // The bound also keeps the cast to int below from overflowing.
                if (!toUnsigned(w[4], id) || id > 1000000) return "touch id is not a small whole number";
                step.id = static_cast<int>(id);
            }
            return "";
        }
        case K::RESIZE: {
            uint64_t width = 0, height = 0;
            if (w.size() != 4) return "expected 'resize <width> <height>'";
            // "800.5" and "-1" already fail in toUnsigned; 0 and 8193 fail the range test after
            // it.
            if (!toUnsigned(w[2], width) || !toUnsigned(w[3], height) || width < 1 || height < 1 ||
                width > InputScript::MaxWindowSide || height > InputScript::MaxWindowSide) {
                return "size is not two whole numbers from 1 to " + std::to_string(InputScript::MaxWindowSide);
            }
            step.x = static_cast<double>(width);
            step.y = static_cast<double>(height);
            return "";
        }
        case K::FULLSCREEN:
            if (w.size() != 3 || (w[2] != "on" && w[2] != "off")) return "expected 'fullscreen on' or 'fullscreen off'";
            step.id = w[2] == "on" ? 1 : 0;
            return "";
        case K::KEY:
        case K::KEY_DOWN:
        case K::KEY_UP: {
            if (w.size() < 3 || w.size() > 4) return "expected '" + w[1] + " <keyCode> [char]'";
            uint64_t code = 0;
            if (!toUnsigned(w[2], code) || code > 255) return "key code is not a number from 0 to 255";
            step.keyCode = static_cast<uint32_t>(code);
            // Set before the optional word is looked at, so that a given character replaces it.
            step.charCode = Input::charCodeOfKey(step.keyCode, false);
            if (w.size() == 4) {
                uint64_t ch = 0;
                // One character wins over a number: "5" sends the character '5' (code 53), while
                // "53" is read as code 53. A character here is one byte, so one that takes several
                // bytes in UTF-8 is given by its number, such as 233 for e with an acute accent.
                // The unsigned char cast keeps bytes above 127 from turning negative.
                if (w[3].size() == 1) step.charCode = static_cast<unsigned char>(w[3][0]);
                else if (toUnsigned(w[3], ch) && ch <= 0x10FFFF) step.charCode = static_cast<uint32_t>(ch);
                else return "char is neither one character nor a character code";
            }
            return "";
        }
    }
    return "unknown event";
}

}  // namespace

InputScript InputScript::parse(const std::string& text, const std::string& source) {
    InputScript script;
    script.source_ = source;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank lines are skipped, so that a reported number matches the file.
        ++number;
        // Without a '#', find gives npos and substr takes the whole line. The cut comes before the
        // split into words, so '#' as a key's character has to be written as 35.
        std::string content = line.substr(0, line.find('#'));
        std::istringstream words(content);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        Step step;
        std::string problem;
        if (w.size() < 2) problem = "expected '<frame> <event> ...'";
        else if (!toUnsigned(w[0], step.frame) || step.frame == 0) problem = "frame is not a number from 1 up";
        else problem = parseStep(w, step);
        if (!problem.empty()) {
            // getline leaves the '\r' of a CRLF file in place. The split into words drops it as
            // white space, but the line quoted in the message would still carry it.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            DebugOutput::write(source + " line " + std::to_string(number) + ": " + problem + ": " + line);
            continue;
        }
        script.steps_.push_back(step);
    }
    // Lines may stand in any order in the text, while play needs them by frame. A stable sort
    // keeps a "down" before an "up" that follows it on the same frame.
    std::stable_sort(script.steps_.begin(), script.steps_.end(),
                     [](const Step& a, const Step& b) { return a.frame < b.frame; });
    return script;
}

InputScript InputScript::load(const std::string& path) {
    std::string text;
    try {
        text = Files::readSmallFile(path, kLargestScript);
    } catch (const Error& e) {
        DebugOutput::write("Cannot read the input script " + path + " (" + e.message() + ")");
        // An empty script has no steps to play, so the caller can install it like any other.
        return {};
    }
    return parse(text, path);
}

// Steps of frames that were passed over are dropped, not caught up. With steps at frames 3, 5 and
// 5, a first call with 5 skips one, sends the other two and leaves next_ at 3, the end; a second
// call with 5 sends nothing.
void InputScript::play(uint64_t frame) {
    Input& in = Input::get();
    while (next_ < steps_.size() && steps_[next_].frame < frame) ++next_;  // frames already gone
    for (; next_ < steps_.size() && steps_[next_].frame == frame; ++next_) {
        const Step& s = steps_[next_];
        checkTouchHeard(s);
        switch (s.kind) {
            case Kind::DOWN: in.mouseDown(s.x, s.y); break;
            case Kind::MOVE: in.mouseMove(s.x, s.y); break;
            case Kind::UP: in.mouseUp(s.x, s.y); break;
            case Kind::ENTER: in.mouseEnter(); break;
            case Kind::LEAVE: in.mouseLeave(); break;
            case Kind::TOUCH_BEGIN: in.touchBegin(s.id, s.x, s.y); break;
            case Kind::TOUCH_MOVE: in.touchMove(s.id, s.x, s.y); break;
            case Kind::TOUCH_END: in.touchEnd(s.id, s.x, s.y); break;
            case Kind::KEY:
                in.keyDown(s.keyCode, s.charCode);
                in.keyUp(s.keyCode, s.charCode);
                break;
            case Kind::KEY_DOWN: in.keyDown(s.keyCode, s.charCode); break;
            case Kind::KEY_UP: in.keyUp(s.keyCode, s.charCode); break;
            // The casts lose nothing, as parseStep lets through whole numbers up to MaxWindowSide.
            case Kind::RESIZE: NativeApp::get().setWindowSize(static_cast<int>(s.x), static_cast<int>(s.y)); break;
            case Kind::FULLSCREEN:
                // A state, not a switch: a key that already switched it makes this a no-op.
                if (NativeApp::get().fullscreen() != (s.id != 0)) NativeApp::get().toggleFullscreen();
                break;
        }
    }
}

// Asks the app for a listener of this step's own touch type, each time until one touch line goes
// unheard. After that the first test returns at once, so a long drag does not write a message for
// each move.
void InputScript::checkTouchHeard(const Step& step) {
    if (toldUnheardTouches_) return;
    const char* type = step.kind == Kind::TOUCH_BEGIN  ? TouchEvent::TOUCH_BEGIN
                       : step.kind == Kind::TOUCH_MOVE ? TouchEvent::TOUCH_MOVE
                       : step.kind == Kind::TOUCH_END  ? TouchEvent::TOUCH_END
                                                       : nullptr;
    if (!type || NativeApp::get().hasEventListener(type)) return;
    toldUnheardTouches_ = true;
    DebugOutput::write(source_ + ": the touch lines from frame " + std::to_string(step.frame) +
                       " reach nothing: nothing follows touches without a touch device (--touch reports one)");
}

// The steps are moved out, so this object has nothing left to play after the call and may be
// destroyed. The shared_ptr keeps the hook copyable, and its copies share one cursor.
void InputScript::installOnApp() {
    auto script = std::make_shared<InputScript>(std::move(*this));
    // With frameNumber() at 0 this plays the lines of frame 1, the first frame a script may name.
    NativeApp::get().addFrameStartHook([script] { script->play(NativeApp::get().frameNumber() + 1); });
}

}  // namespace runtime

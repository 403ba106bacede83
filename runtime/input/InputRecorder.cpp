#include "runtime/input/InputRecorder.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "runtime/DebugOutput.h"
#include "runtime/NativeApp.h"
#include "runtime/input/Input.h"

namespace runtime {
namespace {

using Kind = InputScript::Kind;

const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::DOWN: return "down";
        case Kind::MOVE: return "move";
        case Kind::UP: return "up";
        case Kind::ENTER: return "enter";
        case Kind::LEAVE: return "leave";
        case Kind::TOUCH_BEGIN: return "touch-begin";
        case Kind::TOUCH_MOVE: return "touch-move";
        case Kind::TOUCH_END: return "touch-end";
        case Kind::KEY: return "key";
        case Kind::KEY_DOWN: return "keydown";
        case Kind::KEY_UP: return "keyup";
        case Kind::RESIZE: return "resize";
        case Kind::FULLSCREEN: return "fullscreen";
    }
    return "move";
}

// Appends " <value>" at `at`; doubles in their shortest form that reads back exactly.
template <class T>
char* put(char* at, char* end, T value) {
    *at++ = ' ';
    return std::to_chars(at, end, value).ptr;
}

char* putWord(char* at, const char* word) {
    const size_t n = std::strlen(word);
    std::memcpy(at, word, n);
    return at + n;
}

}  // namespace

InputRecorder::~InputRecorder() {
    if (file_) std::fclose(file_);
}

bool InputRecorder::open(const std::string& path) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        DebugOutput::write("Cannot record the input to " + path + ": " + std::strerror(errno));
        return false;
    }
    // The parser drops text after '#', so this line does not disturb playing. Flushing puts it in
    // the file even if no input follows.
    std::fputs("# input recorded by --record: play it with --input FILE --virtual-time and the same --random-seed\n",
               file_);
    std::fflush(file_);
    return true;
}

size_t InputRecorder::format(const InputScript::Step& s, char* out) {
    char* end = out + LineSize;
    char* at = std::to_chars(out, end, s.frame).ptr;
    *at++ = ' ';
    at = putWord(at, nameOf(s.kind));
    switch (s.kind) {
        case Kind::ENTER:
        case Kind::LEAVE: break;
        case Kind::DOWN:
        case Kind::MOVE:
        case Kind::UP:
            at = put(at, end, s.x);
            at = put(at, end, s.y);
            break;
        case Kind::TOUCH_BEGIN:
        case Kind::TOUCH_MOVE:
        case Kind::TOUCH_END:
            at = put(at, end, s.x);
            at = put(at, end, s.y);
            // Scripts take ids up to a million; a device's larger ids are folded into that range.
            at = put(at, end,
                     s.id >= 0 && s.id <= 1000000 ? s.id : static_cast<int>((s.id % 1000001 + 1000001) % 1000001));
            break;
        case Kind::RESIZE:
            at = put(at, end, static_cast<int>(s.x));
            at = put(at, end, static_cast<int>(s.y));
            break;
        case Kind::FULLSCREEN: at = putWord(at, s.id ? " on" : " off"); break;
        case Kind::KEY:
        case Kind::KEY_DOWN:
        case Kind::KEY_UP:
            at = put(at, end, s.keyCode);
            // As a number, since a space or '#' would not read back, and with two
            // digits at least, since one digit alone reads as that character.
            *at++ = ' ';
            if (s.charCode < 10) *at++ = '0';
            at = std::to_chars(at, end, s.charCode).ptr;
            break;
    }
    return static_cast<size_t>(at - out);
}

std::string InputRecorder::lineFor(const InputScript::Step& step) {
    char line[LineSize];
    return std::string(line, format(step, line));
}

void InputRecorder::record(const InputScript::Step& step) {
    if (!file_ || failed_) return;
    char line[LineSize];
    const size_t n = format(step, line);
    line[n] = '\n';
    // The flush is checked too, as a full disk may show only when the buffered bytes are written
    // out.
    if (std::fwrite(line, 1, n + 1, file_) != n + 1 || std::fflush(file_) != 0) {
        failed_ = true;  // reported once; the session goes on
        DebugOutput::write("Recording the input to " + path_ + " stopped: " + std::strerror(errno));
    }
}

void InputRecorder::recordWindow(uint64_t frame) {
    NativeApp& app = NativeApp::get();
    InputScript::Step step;
    step.frame = frame;
    if (app.fullscreen() != fullscreen_) {
        fullscreen_ = app.fullscreen();
        step.kind = Kind::FULLSCREEN;
        step.id = fullscreen_ ? 1 : 0;
        record(step);
    }
    int width = 0, height = 0;
    app.windowSize(width, height);
    if (width < 1 || height < 1) return;
    step.kind = Kind::RESIZE;
    step.x = width;
    step.y = height;
    record(step);
}

void InputRecorder::installOnApp(const std::string& path) {
    auto recorder = std::make_shared<InputRecorder>();
    if (!recorder->open(path)) return;
    NativeApp& app = NativeApp::get();
    recorder->fullscreen_ = app.fullscreen();
    Input::get().setObserver([recorder](InputScript::Step step) {
        step.frame = NativeApp::get().frameNumber() + 1;  // frames are counted from 1
        recorder->record(step);
    });
    // Whatever changed the window (its user, the program, a script), the
    // size it took is a line, so a replay gives the frames the same size.
    recorder->onResize_ = makeListener(
        [recorder = recorder.get()](Event&) { recorder->recordWindow(NativeApp::get().frameNumber() + 1); });
    app.addEventListener(NativeApp::RESIZE, recorder->onResize_);  // the observer keeps the recorder
}

}  // namespace runtime

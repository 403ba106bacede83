#pragma once
// Writes every input event of a session as an --input script (--record), each
// on the frame it arrived in, so that playing the file with --input and
// --virtual-time under the same --random-seed brings the session back.
//
// Events are taken where runtime::Input turns them into events, so window
// input and scripted input are recorded alike. Each line reaches the file at
// once: a session that ends in a crash keeps its input up to the crash.
// Key presses are written as "keydown" and "keyup" with their character;
// the script format has no Ctrl or Alt, so those modifiers are not kept.
// Every change of the window's size is written as "resize" with the size it
// took, preceded by "fullscreen on" or "off" when that changed with it.

#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/Event.h"
#include "runtime/input/InputScript.h"

namespace runtime {

class InputRecorder {
public:
    InputRecorder() = default;
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Creates (or empties) the file; false, with the reason on the debug output, when it cannot.
    bool open(const std::string& path);
    // Appends the script line of `step`.
    void record(const InputScript::Step& step);
    // The script line of a step (without its line break), as InputScript::parse reads it back.
    static std::string lineFor(const InputScript::Step& step);
    // Records every event runtime::Input sends from now on into `path`.
    static void installOnApp(const std::string& path);

private:
    // Records the window's fullscreen state (when it changed) and size.
    void recordWindow(uint64_t frame);
    // Writes the line of `step` into `out` (at least LineSize bytes); returns its length.
    static size_t format(const InputScript::Step& step, char* out);
    static constexpr size_t LineSize = 160;

    std::FILE* file_ = nullptr;
    std::string path_;
    bool failed_ = false;
    bool fullscreen_ = false;  // as last recorded
    EventListenerPtr onResize_;
};

}  // namespace runtime

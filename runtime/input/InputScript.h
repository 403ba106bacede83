#pragma once
// A script of pointer and key events played at given frames (--input).
//
// One event per line, frames counted from 1; '#' starts a comment:
//   <frame> down <x> <y>            mouse press (left button)
//   <frame> move <x> <y>            mouse move (a drag while pressed)
//   <frame> up <x> <y>              mouse release
//   <frame> enter | leave           pointer enters / leaves the window
//   <frame> touch-begin <x> <y> [id]
//   <frame> touch-move <x> <y> [id]
//   <frame> touch-end <x> <y> [id]
//   <frame> key <keyCode> [char]    key press and release
//   <frame> keydown <keyCode> [char]
//   <frame> keyup <keyCode> [char]
//   <frame> resize <width> <height>  the window takes that size
//   <frame> fullscreen on | off      the window goes fullscreen / back
// Positions and sizes are window pixels. [char] is one character or a number; when
// left out, the character the key types unshifted is sent. A malformed line
// is reported with its line number on the debug output and skipped. Touch
// lines played while nothing listens to touches (no touch device; --touch
// reports one) are reported once.

#include <cstdint>
#include <string>
#include <vector>

namespace runtime {

class InputScript {
public:
    enum class Kind {
        DOWN,
        MOVE,
        UP,
        ENTER,
        LEAVE,
        TOUCH_BEGIN,
        TOUCH_MOVE,
        TOUCH_END,
        KEY,
        KEY_DOWN,
        KEY_UP,
        RESIZE,
        FULLSCREEN
    };
    // The largest window side a script may ask for.
    static constexpr int MaxWindowSide = 8192;
    struct Step {
        uint64_t frame = 0;
        Kind kind = Kind::MOVE;
        double x = 0;  // a resize's width
        double y = 0;  // a resize's height
        int id = 0;    // a touch's id; 1 for "fullscreen on", 0 for "off"
        uint32_t keyCode = 0;
        uint32_t charCode = 0;
    };

    // Parses script text; problems go to the debug output as
    // "<source> line N: <reason>: <line>".
    static InputScript parse(const std::string& text, const std::string& source = "input script");
    // Reads and parses a file; an unreadable file is reported and gives an empty script.
    static InputScript load(const std::string& path);

    const std::vector<Step>& steps() const { return steps_; }
    // Injects every step of `frame` through runtime::Input; resizes and
    // fullscreen switches go to the window (NativeApp).
    void play(uint64_t frame);
    // Plays this script at the start of each frame (a NativeApp frame-start hook).
    void installOnApp();

private:
    std::vector<Step> steps_;  // sorted by frame, file order within a frame
    size_t next_ = 0;
    std::string source_;
    bool toldUnheardTouches_ = false;

    // Touch lines reach nothing where no one listens to touches (a machine
    // without a touch device): said once, so that a script is not silently idle.
    void checkTouchHeard(const Step& step);
};

}  // namespace runtime

#pragma once
// Pointer and keyboard input of the window, turned into MouseEvent,
// TouchEvent and KeyboardEvent on NativeApp::get().
//
// Positions are window pixels (the GL drawable's pixels). SDL events and
// --input scripts enter through the same operations below, so a script
// drives exactly the path real input takes.

#include <cstdint>
#include <functional>

#include "runtime/input/InputScript.h"

namespace runtime {

class Input {
public:
    // Sent on NativeApp when the window gains or loses the keyboard.
    static constexpr const char* FOCUS_IN = "focusIn";
    static constexpr const char* FOCUS_OUT = "focusOut";
    // Touch points reported when the system has a touch device (SDL gives no count).
    static constexpr int TOUCH_POINTS_OF_A_TOUCH_DEVICE = 10;

    static Input& get();
    // Listens to SDL through NativeApp (once).
    void install();

    // `fromTouch`: the event is the system's pointer copy of a finger. Such
    // copies are sent, flagged, but neither observed nor recorded: the touch is.
    void mouseDown(double x, double y, bool fromTouch = false);
    void mouseUp(double x, double y, bool fromTouch = false);
    void mouseMove(double x, double y, bool fromTouch = false);
    void mouseEnter();
    void mouseLeave();
    void touchBegin(int id, double x, double y);
    void touchMove(int id, double x, double y);
    void touchEnd(int id, double x, double y);
    void keyDown(uint32_t keyCode, uint32_t charCode, bool shift = false, bool ctrl = false, bool alt = false);
    void keyUp(uint32_t keyCode, uint32_t charCode, bool shift = false, bool ctrl = false, bool alt = false);
    void setKeyboardFocus(bool focused);

    // Called with each pointer and key event above, as a script step (its
    // frame left 0), before the event is sent; an empty function stops it.
    void setObserver(std::function<void(InputScript::Step)> observer) { observer_ = std::move(observer); }

    bool buttonDown() const { return buttonDown_; }
    bool pointerInside() const { return pointerInside_; }
    bool hasKeyboardFocus() const { return keyboardFocus_; }
    double mouseX() const { return mouseX_; }
    double mouseY() const { return mouseY_; }

    // The device's number of simultaneous touch points: 0 without a touch
    // device. setMaxTouchPoints overrides it (-1 returns to the device's).
    int maxTouchPoints() const;
    void setMaxTouchPoints(int count) { maxTouchOverride_ = count; }

    // Key numbering shared with scripts: the key code of an SDL key
    // (letters 65-90, digits 48-57, Enter 13, Tab 9, up 38, down 40,
    // backtick 192, ...) and the character a key code types.
    static uint32_t keyCodeOfSdlKey(int32_t sdlKey);
    static uint32_t charCodeOfKey(uint32_t keyCode, bool shift);

private:
    Input() = default;
    int activeTouches_ = 0;
    bool installed_ = false;
    bool buttonDown_ = false;
    bool pointerInside_ = false;
    bool keyboardFocus_ = false;
    double mouseX_ = 0;
    double mouseY_ = 0;
    int maxTouchOverride_ = -1;
    std::function<void(InputScript::Step)> observer_;

    void observe(InputScript::Kind kind, double x = 0, double y = 0, int id = 0, uint32_t keyCode = 0,
                 uint32_t charCode = 0);
};

}  // namespace runtime

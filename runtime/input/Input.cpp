/*
 * Keeps the state of pointer, button, touches and keyboard focus, and sends each input on as an
 * event. The order is the same throughout: the observer is told first, then the state changes,
 * then the event is dispatched. So a listener that asks Input for the position or button finds
 * what its event says, and an input is observed before anything its listeners set off. Focus
 * changes are sent without being observed.
 */
#include "runtime/input/Input.h"

#include "runtime/Event.h"
#include "runtime/NativeApp.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/input/TouchEvent.h"

namespace runtime {
namespace {

void sendMouse(const char* type, double x, double y, bool buttonDown, bool fromTouch = false) {
    MouseEvent e(type, true, x, y);
    e.localX = x;
    e.localY = y;
    e.buttonDown = buttonDown;
    e.fromTouch = fromTouch;
    NativeApp::get().dispatchEvent(e);
}

void sendTouch(const char* type, int id, double x, double y, bool primary) {
    TouchEvent e(type, id, x, y);
    e.localX = x;
    e.localY = y;
    e.isPrimaryTouchPoint = primary;
    NativeApp::get().dispatchEvent(e);
}

void sendKey(const char* type, uint32_t keyCode, uint32_t charCode, bool shift, bool ctrl, bool alt) {
    KeyboardEvent e(type, charCode, keyCode);
    e.shiftKey = shift;
    e.ctrlKey = ctrl;
    e.altKey = alt;
    NativeApp::get().dispatchEvent(e);
}

}  // namespace

Input& Input::get() {
    static Input input;
    return input;
}

void Input::mouseDown(double x, double y, bool fromTouch) {
    if (!fromTouch) observe(InputScript::Kind::DOWN, x, y);
    buttonDown_ = true;
    mouseX_ = x;
    mouseY_ = y;
    sendMouse(MouseEvent::MOUSE_DOWN, x, y, true, fromTouch);
}

void Input::mouseUp(double x, double y, bool fromTouch) {
    if (!fromTouch) observe(InputScript::Kind::UP, x, y);
    buttonDown_ = false;
    mouseX_ = x;
    mouseY_ = y;
    sendMouse(MouseEvent::MOUSE_UP, x, y, false, fromTouch);
}

void Input::mouseMove(double x, double y, bool fromTouch) {
    if (!fromTouch) observe(InputScript::Kind::MOVE, x, y);
    // A move counts as being inside, so a later mouseLeave sends MOUSE_OUT even if no mouseEnter
    // came before.
    pointerInside_ = true;
    mouseX_ = x;
    mouseY_ = y;
    sendMouse(MouseEvent::MOUSE_MOVE, x, y, buttonDown_, fromTouch);
}

void Input::mouseEnter() {
    observe(InputScript::Kind::ENTER);
    // A repeated enter is observed but sends nothing. The event below carries the last known
    // position, since an enter brings none.
    if (pointerInside_) return;
    pointerInside_ = true;
    sendMouse(MouseEvent::MOUSE_OVER, mouseX_, mouseY_, buttonDown_);
}

void Input::mouseLeave() {
    observe(InputScript::Kind::LEAVE);
    if (!pointerInside_) return;
    pointerInside_ = false;
    sendMouse(MouseEvent::MOUSE_OUT, mouseX_, mouseY_, buttonDown_);
}

void Input::touchBegin(int id, double x, double y) {
    observe(InputScript::Kind::TOUCH_BEGIN, x, y, id);
    // Read before the count goes up, while touchEnd reads it after the count goes down, so a lone
    // finger is primary from begin to end. The flag follows the count, not the id: a second finger
    // begins with the count at 1 and is not primary.
    const bool primary = activeTouches_ == 0;
    ++activeTouches_;
    sendTouch(TouchEvent::TOUCH_BEGIN, id, x, y, primary);
}

void Input::touchMove(int id, double x, double y) {
    observe(InputScript::Kind::TOUCH_MOVE, x, y, id);
    sendTouch(TouchEvent::TOUCH_MOVE, id, x, y, activeTouches_ <= 1);
}

void Input::touchEnd(int id, double x, double y) {
    observe(InputScript::Kind::TOUCH_END, x, y, id);
    // An end without a begin must not take the count below zero, or the next lone touch would not
    // begin as primary.
    if (activeTouches_ > 0) --activeTouches_;
    sendTouch(TouchEvent::TOUCH_END, id, x, y, activeTouches_ == 0);
}

void Input::keyDown(uint32_t keyCode, uint32_t charCode, bool shift, bool ctrl, bool alt) {
    // The observer gets the two codes; the modifiers go into the event alone.
    observe(InputScript::Kind::KEY_DOWN, 0, 0, 0, keyCode, charCode);
    sendKey(KeyboardEvent::KEY_DOWN, keyCode, charCode, shift, ctrl, alt);
}

void Input::keyUp(uint32_t keyCode, uint32_t charCode, bool shift, bool ctrl, bool alt) {
    observe(InputScript::Kind::KEY_UP, 0, 0, 0, keyCode, charCode);
    sendKey(KeyboardEvent::KEY_UP, keyCode, charCode, shift, ctrl, alt);
}

void Input::observe(InputScript::Kind kind, double x, double y, int id, uint32_t keyCode, uint32_t charCode) {
    if (!observer_) return;
    InputScript::Step step;
    step.kind = kind;
    step.x = x;
    step.y = y;
    step.id = id;
    step.keyCode = keyCode;
    step.charCode = charCode;
    observer_(step);
}

void Input::setKeyboardFocus(bool focused) {
    // The flag starts false, so a first call with false sends nothing.
    if (focused == keyboardFocus_) return;
    keyboardFocus_ = focused;
    Event e(focused ? FOCUS_IN : FOCUS_OUT);
    NativeApp::get().dispatchEvent(e);
}

// Gives 0 for a key that types no character. Of the modifiers only shift counts.
uint32_t Input::charCodeOfKey(uint32_t keyCode, bool shift) {
    // Letter key codes equal the capitals: 65 is 'A', and 65 + 32 = 97 is 'a'.
    if (keyCode >= 65 && keyCode <= 90) return shift ? keyCode : keyCode + 32;
    // The string lists the shifted digits from 0 on, as on a US keyboard: key 50 with shift reads
    // index 2, '@'.
    if (keyCode >= 48 && keyCode <= 57) return shift ? static_cast<uint32_t>(")!@#$%^&*("[keyCode - 48]) : keyCode;
    // Shift makes no difference here: 97 gives 49, '1'.
    if (keyCode >= 96 && keyCode <= 105) return keyCode - 48;  // keypad digits
    struct Punct {
        uint32_t code;
        char plain, shifted;
    };
    static constexpr Punct punct[] = {{192, '`', '~'}, {189, '-', '_'},  {187, '=', '+'}, {219, '[', '{'},
                                      {221, ']', '}'}, {220, '\\', '|'}, {186, ';', ':'}, {222, '\'', '"'},
                                      {188, ',', '<'}, {190, '.', '>'},  {191, '/', '?'}, {106, '*', '*'},
                                      {107, '+', '+'}, {109, '-', '-'},  {110, '.', '.'}, {111, '/', '/'}};
    // The keypad operators, 106 to 111, have the same character in both columns, so shift does not
    // change them.
    for (const Punct& p : punct) {
        if (p.code == keyCode) return static_cast<uint32_t>(shift ? p.shifted : p.plain);
    }
    // These keys have the same number as their control character or space.
    switch (keyCode) {
        case 13:
        case 9:
        case 8:
        case 27:
        case 32: return keyCode;
        // Delete needs its own case because character 46 is '.', which keys 190 and 110 type.
        case 46: return 127;
        default: return 0;
    }
}

}  // namespace runtime

// The browser's input: touch, mouse and key events of the page, turned into
// the runtime's input operations. Touch is the main path: the page's own
// reactions (scrolling, zooming, the long-press menu, the mouse events a
// browser makes up from touches) are refused, so they never steal a drag.
// As on the desktop, the first finger also moves the mouse.
#include <emscripten.h>
#include <emscripten/html5.h>

#include "runtime/NativeApp.h"
#include "runtime/input/Input.h"
#include "runtime/system/UncaughtErrors.h"

namespace runtime {
namespace {

constexpr const char* kCanvas = "#canvas";
long gMouseFinger = -1;  // the touch that drives the mouse, if any

// CSS pixels of the canvas to its device pixels.
double pixelScale() { return emscripten_get_device_pixel_ratio(); }

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* event, void*) {
    Input& in = Input::get();
    const double scale = pixelScale();
    UncaughtErrors::guard([&] {
        for (int i = 0; i < event->numTouches; ++i) {
            const EmscriptenTouchPoint& t = event->touches[i];
            if (!t.isChanged) continue;
            const double x = static_cast<double>(t.targetX) * scale;
            const double y = static_cast<double>(t.targetY) * scale;
            const int id = static_cast<int>(t.identifier);
            switch (type) {
                case EMSCRIPTEN_EVENT_TOUCHSTART:
                    in.touchBegin(id, x, y);
                    if (gMouseFinger < 0) {
                        gMouseFinger = t.identifier;
                        in.mouseMove(x, y, true);
                        in.mouseDown(x, y, true);
                    }
                    break;
                case EMSCRIPTEN_EVENT_TOUCHMOVE:
                    in.touchMove(id, x, y);
                    if (t.identifier == gMouseFinger) in.mouseMove(x, y, true);
                    break;
                default:  // end and cancel
                    in.touchEnd(id, x, y);
                    if (t.identifier == gMouseFinger) {
                        gMouseFinger = -1;
                        in.mouseUp(x, y, true);
                    }
                    break;
            }
        }
    });
    return EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* event, void*) {
    Input& in = Input::get();
    const double scale = pixelScale();
    const double x = static_cast<double>(event->targetX) * scale;
    const double y = static_cast<double>(event->targetY) * scale;
    UncaughtErrors::guard([&] {
        switch (type) {
            case EMSCRIPTEN_EVENT_MOUSEDOWN:
                if (event->button == 0) in.mouseDown(x, y);
                break;
            case EMSCRIPTEN_EVENT_MOUSEUP:
                if (event->button == 0) in.mouseUp(x, y);
                break;
            case EMSCRIPTEN_EVENT_MOUSEMOVE: in.mouseMove(x, y); break;
            case EMSCRIPTEN_EVENT_MOUSEENTER: in.mouseEnter(); break;
            case EMSCRIPTEN_EVENT_MOUSELEAVE: in.mouseLeave(); break;
            default: break;
        }
    });
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

// The page's key codes are the runtime's numbering (letters 65-90, digits
// 48-57, Enter 13, arrows 37-40, backtick 192, ...).
EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    const auto code = static_cast<uint32_t>(event->keyCode);
    if (code == 0) return EM_FALSE;
    // The browser's own keys (reload, developer tools, zoom) stay the browser's.
    if (event->ctrlKey || event->metaKey || (code >= 112 && code <= 123)) return EM_FALSE;
    const bool shift = event->shiftKey != 0;
    const bool letter = code >= 65 && code <= 90;
    const bool caps = letter && event->key[0] >= 'A' && event->key[0] <= 'Z' && event->key[1] == 0 && !shift;
    const uint32_t ch = Input::charCodeOfKey(code, letter ? shift != caps : shift);
    Input& in = Input::get();
    UncaughtErrors::guard([&] {
        if (type == EMSCRIPTEN_EVENT_KEYDOWN) in.keyDown(code, ch, shift, false, event->altKey != 0);
        else in.keyUp(code, ch, shift, false, event->altKey != 0);
    });
    return EM_TRUE;
}

}  // namespace

void Input::install() {
    if (installed_) return;
    installed_ = true;
    if (!NativeApp::get().hasWindow()) return;
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onMouse);
    emscripten_set_mousemove_callback(kCanvas, nullptr, EM_FALSE, onMouse);
    emscripten_set_mouseenter_callback(kCanvas, nullptr, EM_FALSE, onMouse);
    emscripten_set_mouseleave_callback(kCanvas, nullptr, EM_FALSE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onKey);
}

// The browser says how many touch points its screen takes.
int Input::maxTouchPoints() const {
    if (maxTouchOverride_ >= 0) return maxTouchOverride_;
    return EM_ASM_INT({ return navigator.maxTouchPoints || 0; });
}

}  // namespace runtime

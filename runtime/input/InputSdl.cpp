// The desktop's input: SDL mouse, finger and key events turned into the
// runtime's input operations.
#include <SDL.h>

#include "runtime/NativeApp.h"
#include "runtime/input/Input.h"

namespace runtime {
namespace {

// Window coordinates to drawable pixels (they differ on high-density screens).
void toPixels(double& x, double& y) {
    // With a window 800 wide and a stageWidth() of 1600, x = 100 becomes 100 * 1600 / 800 = 200.
    // Without a window ww and wh stay 0; the test then leaves the position as it is and avoids a
    // division by zero.
    NativeApp& app = NativeApp::get();
    int ww = 0, wh = 0;
    if (app.window()) SDL_GetWindowSize(app.window(), &ww, &wh);
    if (ww > 0 && wh > 0) {
        x *= static_cast<double>(app.stageWidth()) / ww;
        y *= static_cast<double>(app.stageHeight()) / wh;
    }
}

// Runs for each SDL event once install has registered it. Events without a case here are ignored.
void handleSdl(const SDL_Event& e) {
    Input& in = Input::get();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Other buttons are dropped on press and release alike, so a right release cannot pass
            // for the end of a left drag.
            if (e.button.button != SDL_BUTTON_LEFT) return;
            double x = e.button.x, y = e.button.y;
            toPixels(x, y);
            // SDL marks mouse events it makes from a finger with this id. The flag goes along to
            // Input, because the same finger also arrives through the SDL_FINGER cases below.
            const bool copy = e.button.which == SDL_TOUCH_MOUSEID;
            if (e.type == SDL_MOUSEBUTTONDOWN) in.mouseDown(x, y, copy);
            else in.mouseUp(x, y, copy);
            return;
        }
        case SDL_MOUSEMOTION: {
            double x = e.motion.x, y = e.motion.y;
            toPixels(x, y);
            in.mouseMove(x, y, e.motion.which == SDL_TOUCH_MOUSEID);
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window, so they are scaled by the
            // stage size and do not go through toPixels: 0.25 on a stage 1600 wide is 400.
            const double x = e.tfinger.x * NativeApp::get().stageWidth();
            const double y = e.tfinger.y * NativeApp::get().stageHeight();
            const int id = static_cast<int>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) in.touchBegin(id, x, y);
            else if (e.type == SDL_FINGERMOTION) in.touchMove(id, x, y);
            else in.touchEnd(id, x, y);
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const uint16_t mod = e.key.keysym.mod;
            const bool shift = (mod & KMOD_SHIFT) != 0;
            const bool caps = (mod & KMOD_CAPS) != 0;
            const uint32_t code = Input::keyCodeOfSdlKey(e.key.keysym.sym);
            // A key that keyCodeOfSdlKey does not know is dropped here, so no key event goes out
            // with code 0.
            if (code == 0) return;
            // Caps lock turns letters upper case but leaves digits alone.
            const bool letter = code >= 65 && code <= 90;
            // For a letter, shift and caps lock cancel each other: with both on, shift != caps is
            // false and the unshifted character is sent. For other keys shift alone decides.
            const uint32_t ch = Input::charCodeOfKey(code, letter ? shift != caps : shift);
            const bool ctrl = (mod & KMOD_CTRL) != 0;
            const bool alt = (mod & KMOD_ALT) != 0;
            // The repeat mark of the SDL event is not looked at, so a held key calls keyDown again
            // for each repeat.
            if (e.type == SDL_KEYDOWN) in.keyDown(code, ch, shift, ctrl, alt);
            else in.keyUp(code, ch, shift, ctrl, alt);
            return;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_ENTER: in.mouseEnter(); break;
                case SDL_WINDOWEVENT_LEAVE: in.mouseLeave(); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: in.setKeyboardFocus(true); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: in.setKeyboardFocus(false); break;
                default: break;
            }
            return;
        default: return;
    }
}

}  // namespace

void Input::install() {
    // A second registration would handle each SDL event twice.
    if (installed_) return;
    installed_ = true;
    NativeApp::get().addSdlEventHook(handleSdl);
}

int Input::maxTouchPoints() const {
    // An override of 0 counts too and turns touch off on a machine that has it; a negative value
    // means that SDL is asked. The answer is not kept, so it can change from 0 once SDL's video is
    // running.
    if (maxTouchOverride_ >= 0) return maxTouchOverride_;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    return SDL_GetNumTouchDevices() > 0 ? TOUCH_POINTS_OF_A_TOUCH_DEVICE : 0;
}

// Returns 0 for a key without a code. The ranges rely on SDL numbering these keys in sequence:
// SDLK_c is 2 after SDLK_a and gives 67, SDLK_F5 is 4 after SDLK_F1 and gives 116.
uint32_t Input::keyCodeOfSdlKey(int32_t key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>(key - SDLK_a + 65);
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>(key - SDLK_0 + 48);
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<uint32_t>(key - SDLK_F1 + 112);
    // SDL places keypad 0 after keypad 9, so it does not fit this range and has its own case
    // below.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<uint32_t>(key - SDLK_KP_1 + 97);
    switch (key) {
        case SDLK_RETURN:
        // Both Enter keys share one code, as do the left and right Shift, Ctrl and Alt keys, so a
        // listener cannot tell the two apart by keyCode.
        case SDLK_KP_ENTER: return 13;
        case SDLK_TAB: return 9;
        case SDLK_BACKSPACE: return 8;
        case SDLK_ESCAPE: return 27;
        case SDLK_SPACE: return 32;
        case SDLK_DELETE: return 46;
        case SDLK_INSERT: return 45;
        case SDLK_LEFT: return 37;
        case SDLK_UP: return 38;
        case SDLK_RIGHT: return 39;
        case SDLK_DOWN: return 40;
        case SDLK_HOME: return 36;
        case SDLK_END: return 35;
        case SDLK_PAGEUP: return 33;
        case SDLK_PAGEDOWN: return 34;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return 16;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return 17;
        case SDLK_LALT:
        case SDLK_RALT: return 18;
        case SDLK_CAPSLOCK: return 20;
        case SDLK_BACKQUOTE: return 192;
        case SDLK_MINUS: return 189;
        case SDLK_EQUALS: return 187;
        case SDLK_LEFTBRACKET: return 219;
        case SDLK_RIGHTBRACKET: return 221;
        case SDLK_BACKSLASH: return 220;
        case SDLK_SEMICOLON: return 186;
        case SDLK_QUOTE: return 222;
        case SDLK_COMMA: return 188;
        case SDLK_PERIOD: return 190;
        case SDLK_SLASH: return 191;
        case SDLK_KP_0: return 96;
        case SDLK_KP_MULTIPLY: return 106;
        case SDLK_KP_PLUS: return 107;
        case SDLK_KP_MINUS: return 109;
        case SDLK_KP_PERIOD: return 110;
        case SDLK_KP_DIVIDE: return 111;
        default: return 0;
    }
}

}  // namespace runtime

/*
 * Reads and writes clipboard text through SDL, with both calls first making sure that the video
 * subsystem runs; a failed start is tried again on the next call.
 */
#include "runtime/system/Clipboard.h"

#include <SDL.h>

#include "runtime/DebugOutput.h"

namespace runtime {
namespace {

bool videoReady() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    DebugOutput::write(std::string("No clipboard: ") + SDL_GetError());
    return false;
}

}  // namespace

bool Clipboard::setText(const std::string& text) {
    if (!videoReady()) return false;
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        DebugOutput::write(std::string("Cannot set the clipboard: ") + SDL_GetError());
        return false;
    }
    return true;
}

std::string Clipboard::text() {
    if (!videoReady() || !SDL_HasClipboardText()) return "";
    char* raw = SDL_GetClipboardText();
    std::string text = raw ? raw : "";
    // SDL allocated this buffer, so SDL must free it, after the copy is made.
    SDL_free(raw);
    return text;
}

}  // namespace runtime

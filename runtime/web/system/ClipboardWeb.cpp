// The clipboard in the browser. Writing goes to the system clipboard when
// the page may (navigator.clipboard); reading it back is asynchronous and
// asks the user, so text() gives what this page last put there.
#include <emscripten.h>

#include "runtime/DebugOutput.h"
#include "runtime/system/Clipboard.h"

namespace runtime {
namespace {

EM_JS(int, gulpoWriteClipboard, (const char* text), {
    if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
    navigator.clipboard.writeText(UTF8ToString(text)).catch(function(e) {
        console.log("Cannot set the clipboard: " + e);
    });
    return 1;
});

std::string& lastText() {
    static std::string text;
    return text;
}

}  // namespace

bool Clipboard::setText(const std::string& text) {
    lastText() = text;
    if (!gulpoWriteClipboard(text.c_str())) {
        DebugOutput::write("No system clipboard in this page: the text is kept for this page only");
    }
    return true;
}

std::string Clipboard::text() { return lastText(); }

}  // namespace runtime

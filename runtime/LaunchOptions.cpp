/*
 * Turns the command line into a LaunchOptions value and holds the help text. The argc/argv parse
 * hands its words to the vector parse, which walks them once, left to right, and sends structured
 * values through the small parsers above it. Those report only success or failure; the walk words
 * the error and stops at the first malformed option. A caller therefore gets either a complete set
 * of options or nullopt with a message.
 */
#include "runtime/LaunchOptions.h"

#include <charconv>

#include "runtime/gpu/GpuContext.h"

namespace runtime {
namespace {

template <class T>
bool parseNumber(const std::string& text, T& out) {
    // from_chars skips no leading spaces, takes no plus sign, and accepts a minus only for signed
    // types. Empty or out-of-range text sets ec. The check on `end` refuses trailing characters:
    // "12x" stops at the x, though `out` already holds 12 by then.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// The GPU context refuses larger back buffers, and the window's is its size.
constexpr int kLargestWindow = GpuContext::MAX_BACK_BUFFER;

bool parseSize(const std::string& text, int& w, int& h) {
    auto x = text.find('x');
    if (x == std::string::npos) return false;
    // "800x600" splits at index 3 into 800 and 600. A second x, as in "800x600x2", ends up in the
    // height text and fails there. The width may already be overwritten when this returns false.
    return parseNumber(text.substr(0, x), w) && parseNumber(text.substr(x + 1), h) && w > 0 && h > 0 &&
           w <= kLargestWindow && h <= kLargestWindow;
}

// Frames are counted from 1: a frame 0 would never come.
bool parseScreenshot(const std::string& text, Screenshot& shot) {
    auto colon = text.find(':');
    // The first colon splits, so the file name may hold more of them: "5:a:b.png" is frame 5, file
    // "a:b.png". "5:" is refused for its empty name.
    if (colon == std::string::npos || colon + 1 >= text.size()) return false;
    shot.file = text.substr(colon + 1);
    return parseNumber(text.substr(0, colon), shot.frame) && shot.frame >= 1;
}

// "FRAME[,FRAME...]", each from 1.
bool parseFrameList(const std::string& text, std::vector<uint64_t>& frames) {
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        uint64_t frame = 0;
        // Without a further comma the count is huge and substr cuts it at the end of the text.
        // "3,7" yields 3, then 7; "3," leaves an empty last piece, which parseNumber refuses.
        if (!parseNumber(text.substr(start, comma - start), frame) || frame < 1) return false;
        frames.push_back(frame);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

}  // namespace

std::optional<LaunchOptions> LaunchOptions::parse(int argc, const char* const* argv, std::string& error) {
    std::vector<std::string> args;
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parse(args, error);
}

std::optional<LaunchOptions> LaunchOptions::parse(const std::vector<std::string>& args, std::string& error) {
    LaunchOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word as the value, whatever it looks like, and moves `i` past it so that
        // the loop does not read it as an option. `a` still refers to the option's own word.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--virtual-time") {
            o.virtualTime = true;
        } else if (a == "--no-render-thread") {
            o.renderThread = false;
        } else if (a == "--touch") {
            o.touch = true;
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            // 0 is accepted but negatives are not, so the default -1 (no limit) cannot be typed.
            if (!parseNumber(v, o.frames) || o.frames < 0) {
                error = "--frames expects a frame count, got '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--random-seed") {
            if (!value(v)) return std::nullopt;
            // Parsed into a plain integer first, so the optional is set only on success; while it
            // is empty, NativeApp::start() keeps the random device's seed.
            uint64_t seed = 0;
            if (!parseNumber(v, seed)) {
                error = "--random-seed expects a whole number, got '" + v + "'";
                return std::nullopt;
            }
            o.randomSeed = seed;
        } else if (a == "--window") {
            if (!value(v)) return std::nullopt;
            if (!parseSize(v, o.windowWidth, o.windowHeight)) {
                error =
                    "--window expects WIDTHxHEIGHT, each 1 to " + std::to_string(kLargestWindow) + ", got '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--log") {
            if (!value(o.logFile)) return std::nullopt;
        } else if (a == "--input") {
            if (!value(o.inputFile)) return std::nullopt;
        } else if (a == "--record") {
            if (!value(o.recordFile)) return std::nullopt;
        } else if (a == "--store-dir") {
            if (!value(o.storeDir)) return std::nullopt;
        } else if (a == "--screenshot") {
            if (!value(v)) return std::nullopt;
            Screenshot shot;
            if (!parseScreenshot(v, shot)) {
                error = "--screenshot expects FRAME:FILE.png with a frame from 1 up, got '" + v + "'";
                return std::nullopt;
            }
            o.screenshots.push_back(shot);
        } else if (a == "--lose-context") {
            if (!value(v)) return std::nullopt;
            // Frames are appended, so a repeated option adds to the list, whereas a repeated
            // single-valued option overwrites the earlier value.
            if (!parseFrameList(v, o.loseContextFrames)) {
                error = "--lose-context expects FRAME[,FRAME...] with frames from 1, got '" + v + "'";
                return std::nullopt;
            }
        } else {
            // Misspelt options land here too, in their original order, without an error.
            o.appArguments.push_back(a);
        }
    }
    return o;
}

// The limit and default size below are literal text, so a change to kLargestWindow or the field
// defaults must be repeated here.
const char* LaunchOptions::usage() {
    return "Options:\n"
           "  --help, -h             print these options and exit\n"
           "  --version              print the version and exit\n"
           "  --headless             no visible window (offscreen GL) and no audio device\n"
           "  --frames N             exit after N frames\n"
           "  --virtual-time         the clock advances exactly one frame per frame\n"
           "  --random-seed N        make the unseeded random source reproducible\n"
           "  --window WxH           window size in pixels, at most 8192 a side (default 1024x768)\n"
           "  --log FILE             also write the log to FILE\n"
           "  --input FILE           play pointer and key events from a script\n"
           "  --touch                report a touch device, so that touches are followed\n"
           "  --record FILE          write every input event, with its frame, as an --input script\n"
           "  --screenshot N:FILE    write frame N (from 1) as PNG (repeatable)\n"
           "  --store-dir DIR        keep the local store in DIR\n"
           "  --lose-context N[,N..] lose the GPU context right after frame N (debugging recovery)\n"
           "  --no-render-thread     issue GL calls on the main thread, not on a render thread\n";
}

}  // namespace runtime

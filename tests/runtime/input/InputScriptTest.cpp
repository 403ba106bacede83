// --input scripts: parsing, reporting of bad lines, and playback through
// the same path as real input.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/NativeApp.h"
#include "runtime/image/ImageDecoder.h"
#include "runtime/image/PngWriter.h"
#include "runtime/input/Input.h"
#include "runtime/input/InputScript.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/input/TouchEvent.h"
#include "tests/support/TestSupport.h"

using namespace runtime;

// Scripts are parsed from text or files, then played by calling play with a frame number by hand,
// while listeners, the captured log and the stage size show what came of it. The tests share the
// one NativeApp, so each that adds listeners removes them before it ends, and a window made
// earlier is used again. Two further tests cover the mapping from key codes to characters and the
// writing of a bitmap as PNG and back.
TEST(InputScript, ReportsMalformedLinesWithTheirNumbersAndKeepsTheRest) {
    testsupport::DebugCapture capture;
    InputScript script = InputScript::parse(
        "# a comment\n"
        "3 down 10 20\n"
        "2 move 1.5 2   # trailing comment\n"
        "x down 1 2\n"
        "0 up 1 2\n"
        "4 jump 1 2\n"
        "5 down 1\n"
        "6 key 300\n"
        "7 key 65 ab\n"
        "8 touch-begin 5 5 2\n"
        "9 key 13\n"
        "10 resize 0 480\n"
        "11 resize 640 8193\n"
        "12 resize 640\n"
        "13 fullscreen maybe\n"
        "\n",
        "s.txt");
    ASSERT_EQ(script.steps().size(), 4u);
    EXPECT_EQ(script.steps()[0].frame, 2u);  // sorted by frame
    EXPECT_EQ(script.steps()[1].kind, InputScript::Kind::DOWN);
    EXPECT_EQ(script.steps()[2].id, 2);
    // The line "9 key 13" names no character, so the parser supplies one itself.
    EXPECT_EQ(script.steps()[3].charCode, 13u);
    for (int line : {4, 5, 6, 7, 8, 9, 12, 13, 14, 15}) {
        EXPECT_TRUE(capture.contains("s.txt line " + std::to_string(line) + ": ")) << line;
    }
    // One report for each bad line and none for the comments or the blank line; this is counted
    // before the loads below add their own.
    EXPECT_EQ(capture.lines().size(), 10u);
    // A file that cannot be read gives an empty script and a log line, not an exception.
    InputScript missing = InputScript::load("/nonexistent/script.txt");
    EXPECT_TRUE(missing.steps().empty());
    EXPECT_TRUE(capture.contains("Cannot read the input script /nonexistent/script.txt"));
    // A folder is not a script either, and says so.
    InputScript folder = InputScript::load(std::filesystem::temp_directory_path().string());
    EXPECT_TRUE(folder.steps().empty());
    EXPECT_TRUE(capture.contains("Cannot read the input script " + std::filesystem::temp_directory_path().string() +
                                 " (Cannot read"))
        << capture.all();
}

TEST(InputScript, PlaysItsFrameThroughTheRuntimeEvents) {
    std::string log;
    // The listeners are kept in variables because the same objects are needed to remove them at
    // the end.
    auto onMouse = makeListenerFor<MouseEvent>([&](MouseEvent& e) {
        log += e.type() + "(" + std::to_string(int(e.stageX)) + "," + std::to_string(int(e.stageY)) +
               (e.buttonDown ? ",held" : "") + ") ";
    });
    auto onKey = makeListenerFor<KeyboardEvent>([&](KeyboardEvent& e) {
        log += e.type() + "(" + std::to_string(e.keyCode) + "," + std::to_string(e.charCode) + ") ";
    });
    NativeApp& app = NativeApp::get();
    for (const char* t : {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::MOUSE_MOVE})
        app.addEventListener(t, onMouse);
    for (const char* t : {KeyboardEvent::KEY_DOWN, KeyboardEvent::KEY_UP}) app.addEventListener(t, onKey);
    InputScript script = InputScript::parse("1 down 4 5\n1 move 6 7\n2 up 6 7\n2 key 65\n2 keydown 192 ~\n");
    script.play(1);
    // Only the steps of frame 1 have played. The move reports the button as held because the down
    // before it in the same frame left it so.
    EXPECT_EQ(log, "mouseDown(4,5,held) mouseMove(6,7,held) ");
    log.clear();
    script.play(2);
    // Key 65 without a character gets 97, the lower-case 'a', and is released at once. The keydown
    // line gives its own character, '~' or 126, and has no release.
    EXPECT_EQ(log, "mouseUp(6,7) keyDown(65,97) keyUp(65,97) keyDown(192,126) ");
    // The listeners write to a local string by reference, and the app outlives this test, so
    // leaving them in place would let later events write to a dead string.
    for (const char* t : {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::MOUSE_MOVE})
        app.removeEventListener(t, onMouse);
    for (const char* t : {KeyboardEvent::KEY_DOWN, KeyboardEvent::KEY_UP}) app.removeEventListener(t, onKey);
}

// Touch lines where nothing follows touches (a machine without a touch
// device) are said once, not silently dropped; heard ones are not reported.
TEST(InputScript, SaysOnceWhenItsTouchLinesReachNothing) {
    testsupport::DebugCapture capture;
    InputScript unheard = InputScript::parse("3 touch-begin 5 5\n3 touch-end 5 5\n4 touch-begin 5 5\n", "t.txt");
    // Frames 3 and 4 both hold touches, yet one line is expected: the report is made once for the
    // script, and names its first touch frame.
    for (uint64_t frame : {3, 4}) unheard.play(frame);
    EXPECT_EQ(capture.lines().size(), 1u) << capture.all();
    EXPECT_TRUE(capture.contains("t.txt: the touch lines from frame 3 reach nothing")) << capture.all();
    EXPECT_TRUE(capture.contains("--touch")) << capture.all();

    int touches = 0;
    auto onTouch = makeListener([&](Event&) { ++touches; });
    NativeApp& app = NativeApp::get();
    for (const char* t : {TouchEvent::TOUCH_BEGIN, TouchEvent::TOUCH_MOVE, TouchEvent::TOUCH_END})
        app.addEventListener(t, onTouch);
    InputScript heard = InputScript::parse("1 touch-begin 5 5\n1 touch-move 6 5\n1 touch-end 6 5\n", "h.txt");
    heard.play(1);
    EXPECT_EQ(touches, 3);
    // The capture still holds the report about t.txt, so the check looks for this script's name,
    // not for an empty log.
    EXPECT_FALSE(capture.contains("h.txt")) << capture.all();
    for (const char* t : {TouchEvent::TOUCH_BEGIN, TouchEvent::TOUCH_MOVE, TouchEvent::TOUCH_END})
        app.removeEventListener(t, onTouch);
}

// Resizes and fullscreen switches go to the window; "fullscreen" names a
// state, so asking for the state the window is in changes nothing.
TEST(InputScript, ResizesAndFullscreenSwitchesReachTheWindow) {
    NativeApp& app = NativeApp::get();
    // The lambda runs only when no window exists yet; it starts a headless one of 64 by 48, a size
    // the first resize then changes.
    ASSERT_TRUE(app.hasWindow() || [&] {
        LaunchOptions options;
        options.headless = true;
        options.windowWidth = 64;
        options.windowHeight = 48;
        return app.start(options, "script test");
    }());
    int resizes = 0;
    auto onResize = makeListener([&](Event&) { ++resizes; });
    app.addEventListener(NativeApp::RESIZE, onResize);
    InputScript script = InputScript::parse("1 resize 80 60\n2 fullscreen off\n3 resize 80 60\n4 resize 72 40\n");
    script.play(1);
    EXPECT_EQ(app.stageWidth(), 80);
    EXPECT_EQ(app.stageHeight(), 60);
    script.play(2);
    script.play(3);
    EXPECT_FALSE(app.fullscreen());
    // Of the first three frames only the first sends RESIZE: the window is already out of
    // fullscreen on frame 2 and already 80 by 60 on frame 3.
    EXPECT_EQ(resizes, 1);
    script.play(4);
    EXPECT_EQ(app.stageWidth(), 72);
    EXPECT_EQ(app.stageHeight(), 40);
    EXPECT_EQ(resizes, 2);
    app.removeEventListener(NativeApp::RESIZE, onResize);
}

// Shift selects the second character of a key, as 49 gives '!' with it. Codes with no character,
// such as 38 and 40, give 0.
TEST(Input, KeyCodesAndCharacters) {
    struct Case {
        uint32_t key;
        bool shift;
        uint32_t ch;
    };
    const Case cases[] = {{65, false, 'a'}, {65, true, 'A'},   {48, false, '0'}, {49, true, '!'}, {13, false, 13},
                          {9, false, 9},    {192, false, '`'}, {38, false, 0},   {40, false, 0},  {189, true, '_'}};
    for (const Case& c : cases) EXPECT_EQ(Input::charCodeOfKey(c.key, c.shift), c.ch) << c.key;
}

TEST(PngWriter, RoundTripsStraightColours) {
    BitmapData bitmap(3, 2, true, 0);
    bitmap.setPixel32(0, 0, 0xFFFF0000);
    // Bitmaps hold premultiplied colour, so red 0x33 (51) at alpha 0x80 (128) becomes 51 * 128 /
    // 255 = 25.6, kept as a whole number. Dividing the alpha out again gives about 50 or 52, hence
    // the tolerance of 2 below.
    bitmap.setPixel32(1, 0, BitmapData::premultiply(0x80336699));
    bitmap.setPixel32(2, 1, 0xFF00FF00);
    std::vector<uint8_t> png = PngWriter::encode(bitmap);
    ASSERT_FALSE(png.empty());
    BitmapDataPtr back = ImageDecoder::decode(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getPixel32(0, 0), 0xFFFF0000u);
    EXPECT_EQ(back->getPixel32(2, 1), 0xFF00FF00u);
    // A pixel that was never set must come back fully transparent.
    EXPECT_EQ(back->getPixel32(0, 1), 0u);
    const uint32_t mixed = back->getPixelUnmultiplied(1, 0);
    EXPECT_EQ(mixed >> 24, 0x80u);
    EXPECT_NEAR(int((mixed >> 16) & 0xFF), 0x33, 2);
    std::string error;
    // A failed write is told by the return value and the message, not by an exception.
    EXPECT_FALSE(PngWriter::write(bitmap, "/nonexistent/dir/x.png", &error));
    EXPECT_FALSE(error.empty());
}

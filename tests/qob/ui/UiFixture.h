#pragma once
// A test fixture for widgets on the application's display list: a clock
// the test moves, frames that drive the runtime's timers, and pointer and
// key input routed by the stage.

#include <gtest/gtest.h>

#include "qob/ui/StyleManager.h"
#include "runtime/NativeApp.h"
#include "runtime/display/Stage.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/input/MouseEvent.h"
#include "tests/support/TestSupport.h"

namespace uitest {

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        app.setTimeSource([this] { return nowMs; });
        stage.removeChildren();
        stage.setFocus(nullptr);
        qob::StyleManager::init();
    }
    void TearDown() override {
        stage.removeChildren();
        stage.setFocus(nullptr);
        app.setTimeSource(nullptr);
    }

    // Moves the clock in frames of `step` ms.
    void advance(int ms, int step = 10) {
        for (int t = 0; t < ms; t += step) {
            nowMs += step;
            app.runFrame();
        }
    }
    void frame() { app.runFrame(); }
    void mouse(const char* type, double x, double y, bool buttonDown) {
        runtime::MouseEvent e(type, true, x, y);
        e.buttonDown = buttonDown;
        stage.handleMouse(e);
    }
    void press(double x, double y) { mouse(runtime::MouseEvent::MOUSE_DOWN, x, y, true); }
    void release(double x, double y) { mouse(runtime::MouseEvent::MOUSE_UP, x, y, false); }
    void moveTo(double x, double y, bool down) { mouse(runtime::MouseEvent::MOUSE_MOVE, x, y, down); }
    void key(uint32_t keyCode, uint32_t charCode = 0) {
        runtime::KeyboardEvent e(runtime::KeyboardEvent::KEY_DOWN, charCode, keyCode);
        stage.handleKey(e);
    }
    void type(const std::string& text) {
        for (char c : text) key(static_cast<uint32_t>(c >= 'a' && c <= 'z' ? c - 32 : c), static_cast<uint32_t>(c));
    }

    runtime::NativeApp& app = runtime::NativeApp::get();
    runtime::Stage& stage = app.stage();
    int nowMs = 1000;
};

}  // namespace uitest

#pragma once
// A headless 64x64 window with a ready stage, a controllable clock, and
// helpers to feed input and read pixels.

#include <gtest/gtest.h>

#include <memory>

#include "kivo/display/KivoQuad.h"
#include "kivo/display/KivoStage.h"
#include "runtime/NativeApp.h"
#include "runtime/input/Input.h"
#include "tests/runtime/gpu/HeadlessGpu.h"

namespace kivotest {

class StageFixture : public ::testing::Test {
protected:
    void SetUp() override { makeStage(0); }
    void TearDown() override {
        stage.reset();
        runtime::NativeApp::get().setTimeSource(nullptr);
        runtime::Input::get().setMaxTouchPoints(-1);
    }
    // touchPoints > 0 pretends to be a touch device.
    void makeStage(int touchPoints) {
        stage.reset();
        gputest::startHeadless(64, 64);
        runtime::Input::get().setMaxTouchPoints(touchPoints);
        runtime::NativeApp::get().setTimeSource([this] { return now; });
        stage = kivo::KivoStage::create(runtime::NativeApp::get(), [this](const auto& c) { ready = c; });
        runtime::NativeApp::get().runFrame();
        ASSERT_TRUE(ready);
    }
    // One frame as a game runs it: routing at its start, then the draw
    // (which also refreshes the transforms the next routing tests against).
    void frame() {
        runtime::NativeApp::get().runFrame();
        stage->draw();
    }
    uint32_t pixel(int x, int y) { return stage->screenCapture()->getPixel32(x, y); }
    kivo::KivoQuadPtr quad(double x, double y, uint32_t w, uint32_t h, uint32_t color,
                           kivo::KivoObjectContainer* parent = nullptr) {
        auto q = std::make_shared<kivo::KivoQuad>(w, h, color);
        q->setX(x);
        q->setY(y);
        (parent ? parent : stage.get())->addChild(q);
        stage->draw();
        return q;
    }

    int now = 1000;
    std::shared_ptr<kivo::KivoStage> stage;
    kivo::KivoStage::ContextPtr ready;
};

}  // namespace kivotest

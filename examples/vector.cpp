// vector: the vector display list, drawn with cairo on top of the GPU
// layers. Shapes with fills, strokes, curves and a gradient; a sprite whose
// transform and colour transform reach its children; a text field with a
// format; a shape that follows the mouse. No GPU stage is needed for it.
//
//   vector --headless --frames 5 --screenshot 5:vector.png
#include <memory>
#include <string>
#include <vector>

#include "qob/AppBase.h"
#include "runtime/NativeApp.h"
#include "runtime/ProgramMain.h"
#include "runtime/display/ColorTransform.h"
#include "runtime/display/Matrix.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"
#include "runtime/display/TextFormat.h"

namespace {

class VectorExample : public qob::AppBase {
public:
    void appInitialized(const std::vector<std::string>&) override {
        runtime::Stage& stage = runtime::NativeApp::get().stage();
        auto background = std::make_shared<runtime::Shape>();
        background->graphics().beginFill(0xF4EEDC);
        background->graphics().drawRect(0, 0, stage.stageWidth(), stage.stageHeight());
        background->graphics().endFill();
        stage.addChild(background);

        // Fills and strokes.
        auto shapes = std::make_shared<runtime::Shape>();
        runtime::Graphics& g = shapes->graphics();
        g.lineStyle(6, 0x202020);
        g.beginFill(0xE53935);
        g.drawCircle(120, 140, 80);
        g.endFill();
        g.beginFill(0x1E88E5);
        g.drawRoundRect(240, 60, 180, 160, 40, 40);
        g.endFill();
        g.lineStyle(10, 0x43A047);
        g.moveTo(460, 200);
        g.curveTo(540, 20, 620, 200);  // a quadratic curve
        g.cubicCurveTo(660, 300, 760, 40, 820, 200);
        g.lineStyle();
        runtime::Matrix box;
        box.createGradientBox(120, 160, 3.14159265 / 2, 860, 60);  // top to bottom
        g.beginGradientFill(runtime::GradientType::LINEAR, {0xFDD835, 0x8E24AA}, {1, 1}, {0, 255}, box);
        g.drawRect(860, 60, 120, 160);
        g.endFill();
        stage.addChild(shapes);

        // A sprite: its rotation, scale and colour transform apply to its children.
        auto group = std::make_shared<runtime::Sprite>();
        group->setX(300);
        group->setY(420);
        group->setRotation(-12);
        group->setScaleX(1.4);
        runtime::ColorTransform tint;
        tint.redMultiplier = 0.5;
        tint.greenOffset = 60;
        group->setColorTransform(tint);
        for (int i = 0; i < 4; ++i) {
            auto petal = std::make_shared<runtime::Shape>();
            petal->graphics().beginFill(0xFB8C00);
            petal->graphics().drawEllipse(-20, -70, 40, 70);
            petal->graphics().endFill();
            petal->setRotation(i * 90);
            group->addChild(petal);
        }
        stage.addChild(group);

        // A text field with a format, set and measured with Pango.
        auto label = std::make_shared<runtime::TextField>();
        runtime::TextFormat format;
        format.font = "DejaVu Sans";
        format.size = 36;
        format.color = 0x202020;
        format.bold = true;
        label->setDefaultTextFormat(format);
        label->setAutoSize(runtime::TextFieldAutoSize::LEFT);
        label->setText("The vector display list");
        label->setX(520);
        label->setY(400);
        stage.addChild(label);
    }
};

}  // namespace

int main(int argc, char** argv) { return runtime::runProgram<VectorExample>(argc, argv, "vector"); }

// Curve conversion, fitting and centring, colour transforms and the text
// dumps of the display list.

#include <gtest/gtest.h>

#include <cmath>

#include "qob/graphic/GraphicUtil.h"
#include "runtime/NativeApp.h"
#include "runtime/display/DisplayRasterizer.h"
#include "runtime/display/Stage.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"

using qob::GraphicUtil;
using runtime::Point;

namespace {
// The rectangle's offset lies in the drawing, while the shape's own position stays 0. Tests of
// fitting, centring and dumps rely on this difference between bounds and position.
std::shared_ptr<runtime::Shape> box(double x, double y, double w, double h, const char* name = "") {
    auto s = std::make_shared<runtime::Shape>();
    s->graphics().beginFill(0xFF0000);
    s->graphics().drawRect(x, y, w, h);
    s->setName(name);
    return s;
}
}  // namespace

TEST(GraphicUtil, CubicToQuadraticSplitsUnlessControlsNearlyMeet) {
    // The controls lie 0.5 apart on both axes, close enough for a single quadratic whose control
    // is their midpoint, (10.25, 10.25).
    auto near = GraphicUtil::cubicToQuadraticSplines({0, 0}, {10, 10}, {10.5, 10.5}, {20, 0});
    ASSERT_EQ(near.size(), 3u);
    EXPECT_EQ(near[1], (Point{10.25, 10.25}));
    EXPECT_EQ(near[2], (Point{20, 0}));

    // A gap of 1 in x is already enough to split. Four curves share their joining anchors, which
    // makes 4 * 2 + 1 = 9 points.
    auto apart = GraphicUtil::cubicToQuadraticSplines({0, 0}, {10, 10}, {11, 10.5}, {20, 0});
    ASSERT_EQ(apart.size(), 9u);

    // A symmetric curve: a1 (0,0), c1 (0,16), c2 (16,16), a2 (16,0).
    auto s = GraphicUtil::cubicToQuadraticSplines({0, 0}, {0, 16}, {16, 16}, {16, 0});
    ASSERT_EQ(s.size(), 9u);
    // Even entries are anchors and odd ones controls. The middle anchor is the cubic at its
    // halfway point: x = (3 * 16 + 16) / 8 = 8 and y = (3 * 16 + 3 * 16) / 8 = 12. The anchor
    // (2.5, 9) is the midpoint of the controls (0, 6) and (5, 12), so the pieces meet without a
    // corner.
    const Point expected[] = {{0, 0}, {0, 6}, {2.5, 9}, {5, 12}, {8, 12}, {11, 12}, {13.5, 9}, {16, 6}, {16, 0}};
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(s[i].x, expected[i].x, 1e-12) << i;
        EXPECT_NEAR(s[i].y, expected[i].y, 1e-12) << i;
    }
}

TEST(GraphicUtil, EllipticalArcs) {
    auto full = GraphicUtil::ellipticalArcToQuadraticSplines(50, 40, 20, 10);
    // A full turn is eight curves, 8 * 2 + 1 points, starting at angle 0, which is x = 50 + 20 =
    // 70.
    ASSERT_EQ(full.size(), 17u);
    EXPECT_NEAR(full.front().x, full.back().x, 1e-9);
    EXPECT_NEAR(full.front().y, full.back().y, 1e-9);
    EXPECT_NEAR(full[0].x, 70, 1e-12);
    // Controls are skipped by the step of 2, since they lie off the ellipse.
    for (size_t i = 0; i < full.size(); i += 2) {  // anchors lie on the ellipse
        double u = (full[i].x - 50) / 20, v = (full[i].y - 40) / 10;
        EXPECT_NEAR(u * u + v * v, 1, 1e-9) << i;
    }

    // A quarter turn anticlockwise: one curve, ending at the top.
    auto quarter = GraphicUtil::ellipticalArcToQuadraticSplines(0, 0, 10, 10, 0, -M_PI / 2, false);
    // Five points, 2 * 2 + 1, and y grows downwards, so the top is at -10.
    ASSERT_EQ(quarter.size(), 5u);
    EXPECT_NEAR(quarter.back().x, 0, 1e-9);
    EXPECT_NEAR(quarter.back().y, -10, 1e-9);

    // A broken step does not ask for endless curves.
    EXPECT_EQ(GraphicUtil::ellipticalArcToQuadraticSplines(0, 0, 1, 1, 0, 0, true, 0).size(), 17u);
}

TEST(GraphicUtil, TargetColorTransformTintsTowardTheColour) {
    // The colour sits in the upper 24 bits and the strength in the lowest byte, unlike the pixels
    // read below, which have alpha on top. 0x80 gives t = 128 / 255, so channels keep 1 - t of
    // their value, and red gains 255 * t = 128.
    runtime::ColorTransform ct = GraphicUtil::makeTargetColorTransform(0xFF000080);
    double t = 128 / 255.0;
    EXPECT_DOUBLE_EQ(ct.redMultiplier, 1 - t);
    EXPECT_DOUBLE_EQ(ct.greenMultiplier, 1 - t);
    EXPECT_DOUBLE_EQ(ct.blueMultiplier, 1 - t);
    EXPECT_DOUBLE_EQ(ct.redOffset, 128);
    EXPECT_DOUBLE_EQ(ct.greenOffset, 0);
    EXPECT_DOUBLE_EQ(ct.alphaMultiplier, 1);
    EXPECT_DOUBLE_EQ(ct.alphaOffset, 0);
    EXPECT_EQ(GraphicUtil::cloneColorTransform(ct), ct);

    // White drawn through it: red stays full, green and blue about halve.
    auto shape = box(0, 0, 4, 4);
    // Removes the red fill made by box(), as the arithmetic below needs white.
    shape->graphics().clear();
    shape->graphics().beginFill(0xFFFFFF);
    shape->graphics().drawRect(0, 0, 4, 4);
    runtime::BitmapData target(4, 4, true, 0);
    runtime::DisplayRasterizer::draw(target, *shape, runtime::Matrix(), &ct);
    uint32_t p = target.getPixel32(1, 1);
    // Red is 255 * (127 / 255) + 128 = 255; green and blue get no offset and stay at 127. The
    // tolerance covers rounding in the rasterizer.
    EXPECT_EQ(p >> 16 & 0xFF, 255u);
    EXPECT_NEAR(static_cast<double>(p >> 8 & 0xFF), 127, 1);
    EXPECT_NEAR(static_cast<double>(p & 0xFF), 127, 1);
}

TEST(GraphicUtil, FitToRangeScalesByContentOverRange) {
    auto shape = box(10, 20, 50, 25);
    shape->setScaleX(3);
    GraphicUtil::fitToRangeX(*shape, 100, 200);  // s = 50 / 100
    EXPECT_DOUBLE_EQ(shape->scaleX(), 0.5);
    EXPECT_DOUBLE_EQ(shape->scaleY(), 0.5);
    // The scale is taken from the unscaled width of 50, so the earlier factor of 3 plays no part.
    // The content's left edge, 10 * 0.5 = 5, is then moved to the start of the range: 100 - 5 =
    // 95.
    EXPECT_DOUBLE_EQ(shape->x(), 95);
    GraphicUtil::fitToRangeY(*shape, 0, 100);  // s = 25 / 100
    EXPECT_DOUBLE_EQ(shape->scaleY(), 0.25);
    // The same rule on the other axis: the top edge is 20 * 0.25 = 5, so y = 0 - 5.
    EXPECT_DOUBLE_EQ(shape->y(), -5);
}

TEST(GraphicUtil, CenteringInTheParent) {
    auto parent = std::make_shared<runtime::Sprite>();
    parent->addChild(box(0, 0, 100, 60));
    auto child = box(0, 0, 20, 10);
    child->setX(70);
    child->setY(5);
    parent->addChild(child);
    // The child lies inside the 100 by 60 box and does not widen the parent's bounds, so the
    // result is (100 - 20) / 2 = 40 and (60 - 10) / 2 = 25.
    GraphicUtil::center(*child);
    EXPECT_DOUBLE_EQ(child->x(), 40);
    EXPECT_DOUBLE_EQ(child->y(), 25);

    // The centre goes to the given coordinate, without regard to the parent's size: 0 - 20 / 2 =
    // -10.
    GraphicUtil::centerOnX(*child, 0);
    EXPECT_DOUBLE_EQ(child->x(), -10);
    GraphicUtil::centerOnY(*child, 100);
    EXPECT_DOUBLE_EQ(child->y(), 95);
    GraphicUtil::centerY(*child);  // the parent's bounds now include the child
    // The child at 95 to 105 stretches the parent to 0 to 105. Their centres are 100 and 52.5, so
    // the child moves up by 47.5.
    EXPECT_DOUBLE_EQ(child->y(), 95 + ((0 + 105) - (95 + 105)) / 2.0);

    auto orphan = box(0, 0, 10, 10);
    orphan->setX(7);
    // Without a parent there is nothing to centre in, and the position is left alone.
    GraphicUtil::center(*orphan);
    EXPECT_DOUBLE_EQ(orphan->x(), 7);
}

TEST(GraphicUtil, LineSideAndFlippedMatrices) {
    qob::Vector2D a(0, 0), b(10, 0);
    EXPECT_GT(GraphicUtil::getLineSide(a, b, qob::Vector2D(5, 3)), 0);
    EXPECT_LT(GraphicUtil::getLineSide(a, b, qob::Vector2D(5, -3)), 0);
    // The point lies beyond b but on the same infinite line, so the result is still 0.
    EXPECT_EQ(GraphicUtil::getLineSide(a, b, qob::Vector2D(20, 0)), 0);
    EXPECT_TRUE(GraphicUtil::isMatrixFlipped(runtime::Matrix(-1, 0, 0, 1, 0, 0)));
    // Mirroring both axes is a half turn with determinant 1; a single mirrored axis gives -1 and
    // counts as flipped.
    EXPECT_FALSE(GraphicUtil::isMatrixFlipped(runtime::Matrix(-1, 0, 0, -1, 0, 0)));
}

TEST(GraphicUtil, FindByNameAndDumps) {
    auto root = std::make_shared<runtime::Sprite>();
    root->setName("root");
    auto inner = std::make_shared<runtime::Sprite>();
    inner->setName("inner");
    inner->addChild(box(0, 0, 5, 5, "deep"));
    root->addChild(inner);
    root->addChild(box(1, 2, 3, 4, "leaf"));
    // The search goes down into nested containers and returns the address of the object in the
    // tree, not a copy.
    EXPECT_EQ(GraphicUtil::findDisplayObjectByName(*root, "deep"), &inner->getChildAt(0));
    EXPECT_EQ(GraphicUtil::findDisplayObjectByName(*root, "leaf"), &root->getChildAt(1));
    EXPECT_EQ(GraphicUtil::findDisplayObjectByName(*root, "none"), nullptr);

    // The figures are the bounds of the drawing; the shape's own position is 0, 0.
    EXPECT_EQ(GraphicUtil::getDisplayObjectDescription(root->getChildAt(1)),
              "[object Shape] \"leaf\" (x=1, y=2, w=3, h=4)");

    auto pair = std::make_shared<runtime::Sprite>();
    pair->addChild(box(0, 0, 2, 2, "a"));
    pair->addChild(box(0, 0, 1, 1, "b"));
    EXPECT_EQ(GraphicUtil::debugDisplayList(*pair),
              "[object Sprite] \"\" (x=0, y=0, w=2, h=2) 2 children:\n"
              " [object Shape] \"a\" (x=0, y=0, w=2, h=2)\n"
              " [object Shape] \"b\" (x=0, y=0, w=1, h=1)\n");
    // The indent grows by one space per level, so a grandchild of the root has two.
    EXPECT_NE(GraphicUtil::debugDisplayList(*root).find("\n  [object Shape] \"deep\""), std::string::npos);
}

TEST(GraphicUtil, ProbeNamesTheTopmostObjectAndItsAncestors) {
    // The stage belongs to the shared application, so the panel must be taken off again at the end
    // or later tests would find it.
    runtime::Stage& stage = runtime::NativeApp::get().stage();
    auto panel = std::make_shared<runtime::Sprite>();
    panel->setName("panel");
    panel->addChild(box(0, 0, 50, 50, "under"));
    panel->addChild(box(10, 10, 10, 10, "over"));
    stage.addChild(panel);

    // Both boxes cover (15, 15), and the child added later lies on top. At (40, 40) there is just
    // the larger one.
    EXPECT_EQ(GraphicUtil::findDisplayObjectAtPoint(15, 15), &panel->getChildAt(1));
    EXPECT_EQ(GraphicUtil::findDisplayObjectAtPoint(40, 40), &panel->getChildAt(0));
    EXPECT_EQ(GraphicUtil::findDisplayObjectAtPoint(400, 400), nullptr);
    std::string probe = GraphicUtil::probeDisplayList(15, 15);
    // The probe lists the object that was hit first, then its ancestors as far as the stage.
    EXPECT_EQ(probe.substr(0, probe.find('\n')), "[object Shape] \"over\" (x=10, y=10, w=10, h=10)");
    EXPECT_NE(probe.find("\n[object Sprite] \"panel\""), std::string::npos);
    EXPECT_NE(probe.find("\n[object Stage]"), std::string::npos);
    // A miss gives empty text, where the finder returns null.
    EXPECT_EQ(GraphicUtil::probeDisplayList(400, 400), "");
    stage.removeChild(*panel);
}

// Pixels of rendered command lists, bounds, hits and the command list read back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "runtime/display/DisplayRasterizer.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "tests/support/TestSupport.h"

using namespace runtime;

namespace {

// Renders the shape into a fresh transparent bitmap.
BitmapData draw(Shape& s, int w = 100, int h = 100, StageQuality q = StageQuality::HIGH) {
    // Transparent and filled with 0, so a pixel that nothing was drawn on reads back as exactly 0.
    BitmapData b(w, h, true, 0);
    DisplayRasterizer::draw(b, s, Matrix(), nullptr, true, q);
    return b;
}

// Pixels are laid out as ARGB: shift 24 is alpha, 16 red, 8 green and 0 blue. For 0xFF0080E4 a
// shift of 8 gives 0x80.
int channel(uint32_t px, int shift) { return (px >> shift) & 0xFF; }

}  // namespace

TEST(GraphicsRender, SolidFillAndStrokeLandWhereDrawn) {
    Shape s;
    s.graphics().beginFill(0xFF0000, 1);
    s.graphics().lineStyle(4, 0x0000FF);
    s.graphics().drawRect(20, 20, 40, 40);
    s.graphics().endFill();
    BitmapData b = draw(s);
    EXPECT_EQ(b.getPixel32(40, 40), 0xFFFF0000u);  // inside the fill
    EXPECT_EQ(b.getPixel32(20, 40), 0xFF0000FFu);  // on the stroke, drawn over the fill
    EXPECT_EQ(b.getPixel32(5, 5), 0u);
    EXPECT_EQ(b.getPixel32(63, 40), 0u);  // stroke is 4 wide: 18..22 and 58..62
}

TEST(GraphicsRender, HalfAlphaFillIsPremultiplied) {
    Shape s;
    s.graphics().beginFill(0x00FF00, 0.5);
    s.graphics().drawRect(0, 0, 10, 10);
    BitmapData b = draw(s, 10, 10);
    uint32_t px = b.getPixel32(5, 5);
    // Half of 255 is 127.5, so 128 with a tolerance of 1 allows rounding either way. Green reads
    // about 128 as well, and not 255, because the colour is stored multiplied by its alpha.
    EXPECT_NEAR(channel(px, 24), 128, 1);
    EXPECT_NEAR(channel(px, 8), 128, 1);
    EXPECT_EQ(channel(px, 16), 0);
}

TEST(GraphicsRender, LinearGradientRunsAcrossItsBoxAndPads) {
    Shape s;
    Matrix m;
    // Stretches the gradient over x from 0 to 100, so x = 50 is an even mix, about 127 of red and
    // of blue.
    m.createGradientBox(100, 10);
    s.graphics().beginGradientFill(GradientType::LINEAR, {0xFF0000, 0x0000FF}, {1, 1}, {0, 255}, m);
    s.graphics().drawRect(0, 0, 100, 10);
    BitmapData b = draw(s, 100, 10);
    EXPECT_GT(channel(b.getPixel32(1, 5), 16), 240);
    EXPECT_GT(channel(b.getPixel32(98, 5), 0), 240);
    EXPECT_NEAR(channel(b.getPixel32(50, 5), 16), 127, 6);
    EXPECT_NEAR(channel(b.getPixel32(50, 5), 0), 127, 6);

    // Drawn twice as wide, the pad spread holds the end colours beyond the box; repeat starts over.
    for (auto [spread, expectRedAt150] : {std::pair{SpreadMethod::PAD, false}, {SpreadMethod::REPEAT, true}}) {
        Shape w;
        w.graphics().beginGradientFill(GradientType::LINEAR, {0xFF0000, 0x0000FF}, {1, 1}, {0, 255}, m, spread);
        w.graphics().drawRect(0, 0, 200, 10);
        BitmapData wb = draw(w, 200, 10);
        // Pixel 102 lies just past the box. With repeat it is about 2.5% into a second run, where
        // red is still near 249; with pad it keeps the blue end colour and has no red.
        EXPECT_EQ(channel(wb.getPixel32(102, 5), 16) > 200, expectRedAt150);
    }
}

TEST(GraphicsRender, RadialGradientFocalPointMovesTheCentre) {
    Matrix m;
    m.createGradientBox(100, 100);
    Shape centred, shifted;
    centred.graphics().beginGradientFill(GradientType::RADIAL, {0xFFFFFF, 0x000000}, {1, 1}, {0, 255}, m);
    centred.graphics().drawRect(0, 0, 100, 100);
    shifted.graphics().beginGradientFill(GradientType::RADIAL, {0xFFFFFF, 0x000000}, {1, 1}, {0, 255}, m,
                                         SpreadMethod::PAD, InterpolationMethod::RGB, 0.8);
    shifted.graphics().drawRect(0, 0, 100, 100);
    BitmapData c = draw(centred), f = draw(shifted);
    EXPECT_GT(channel(c.getPixel32(50, 50), 16), 240);
    // The circle has radius 50 around (50, 50). Pixel 90 is about 40.5 away, 81% of the way to
    // black, which leaves roughly 48.
    EXPECT_LT(channel(c.getPixel32(90, 50), 16), 60);
    // A focal ratio of 0.8 moves the bright spot by 0.8 * 50 = 40, to x = 90, so pixel 89 is
    // almost at its middle.
    EXPECT_GT(channel(f.getPixel32(89, 50), 16), 200);  // the bright spot moved right
}

TEST(GraphicsRender, WindingRuleDecidesTheHole) {
    // Two nested squares drawn the same way round: even-odd leaves a hole, non-zero fills it.
    std::vector<int> cmds = {1, 2, 2, 2, 2, 1, 2, 2, 2, 2};
    // Command 1 moves and 2 draws a line, and both take one x, y pair: ten commands use these
    // twenty numbers. The outer square runs from 0 to 60, the inner one from 20 to 40.
    std::vector<double> data = {0, 0, 60, 0, 60, 60, 0, 60, 0, 0, 20, 20, 40, 20, 40, 40, 20, 40, 20, 20};
    for (auto [winding, holeFilled] : {std::pair{PathWinding::EVEN_ODD, false}, {PathWinding::NON_ZERO, true}}) {
        Shape s;
        // Black is enough here, since an opaque black pixel reads as 0xFF000000 and so differs
        // from the untouched 0.
        s.graphics().beginFill(0x000000);
        s.graphics().drawPath(cmds, data, winding);
        BitmapData b = draw(s, 60, 60);
        // The centre is enclosed twice. Two is even, so even-odd leaves it out, but it is not
        // zero, so non-zero fills it. Pixel (10, 10) is enclosed once and is filled under both
        // rules.
        EXPECT_EQ(b.getPixel32(30, 30) != 0, holeFilled);
        EXPECT_NE(b.getPixel32(10, 10), 0u);
        // Hit testing must follow the same winding rule as drawing, or a click could land on a
        // hole.
        EXPECT_EQ(s.graphics().hitTest(30, 30), holeFilled);
    }
}

TEST(GraphicsRender, TrianglesFillAndCull) {
    // One clockwise and one anticlockwise triangle (screen space, y down).
    std::vector<double> v = {0, 0, 40, 0, 0, 40, 60, 60, 100, 60, 60, 100};
    // The second triangle takes its corners in the order 3, 5, 4, that is (60, 60), (60, 100),
    // (100, 60), which turns it the opposite way to the first.
    std::vector<int> cw = {0, 1, 2}, both = {0, 1, 2, 3, 5, 4};
    for (auto [culling, first, second] : {std::tuple{TriangleCulling::NONE, true, true},
                                          {TriangleCulling::POSITIVE, false, true},
                                          {TriangleCulling::NEGATIVE, true, false}}) {
        Shape s;
        s.graphics().beginFill(0x00FF00);
        s.graphics().drawTriangles(v, both, {}, culling);
        BitmapData b = draw(s);
        // (10, 10) lies in the first triangle and (70, 70) in the second, so the two pixels tell
        // which one was culled. POSITIVE drops the clockwise one, NEGATIVE the other.
        EXPECT_EQ(b.getPixel32(10, 10) != 0, first) << static_cast<int>(culling);
        EXPECT_EQ(b.getPixel32(70, 70) != 0, second) << static_cast<int>(culling);
    }
}

TEST(GraphicsRender, ScaleModeNoneKeepsDevicePixelWidth) {
    auto strokeWidthAtScale = [](LineScaleMode mode) {
        Shape s;
        s.graphics().lineStyle(2, 0xFFFFFF, 1, false, mode, CapsStyle::NONE);
        s.graphics().moveTo(0, 10);
        s.graphics().lineTo(20, 10);
        BitmapData b(100, 100, true, 0);
        // Four times larger: the line at y = 10 lands on y = 40 and reaches x = 80, so column 40
        // crosses its middle, away from the ends.
        Matrix m(4, 0, 0, 4, 0, 0);
        DisplayRasterizer::draw(b, s, m);
        int n = 0;
        // Shifts to the alpha first, then compares, and adds 1 for each row more than half
        // covered. A width of 2 scaled by 4 gives 8 rows; with NONE it stays at 2.
        for (int y = 0; y < 100; ++y) n += b.getPixel32(40, y) >> 24 > 128;
        return n;
    };
    EXPECT_EQ(strokeWidthAtScale(LineScaleMode::NORMAL), 8);
    EXPECT_EQ(strokeWidthAtScale(LineScaleMode::NONE), 2);
}

TEST(GraphicsRender, BoundsWithAndWithoutStrokes) {
    Shape s;
    s.graphics().lineStyle(10, 0);
    s.graphics().drawCircle(50, 50, 20);
    // getRect leaves the stroke out and getBounds takes it in. The circle spans 30 to 70; half of
    // the 10 wide stroke lies outside it, which gives 25 to 75.
    Rectangle r = s.getRect(&s), b = s.getBounds(&s);
    EXPECT_NEAR(r.x, 30, 1e-6);
    EXPECT_NEAR(r.width, 40, 1e-6);
    EXPECT_NEAR(b.x, 25, 1e-6);
    EXPECT_NEAR(b.width, 50, 1e-6);
    // A quadratic curve's bounds reach its extreme, not its control point.
    Shape c;
    c.graphics().moveTo(0, 0);
    c.graphics().curveTo(50, 100, 100, 0);
    // The curve is highest at its midpoint, where y is 2 * 0.5 * 0.5 * 100 = 50, half the height
    // of the control point.
    EXPECT_NEAR(c.getRect(&c).height, 50, 1e-6);
}

TEST(GraphicsRender, CommandListReadsBackAndClears) {
    Shape s;
    s.graphics().beginFill(0x123456, 0.25);
    s.graphics().moveTo(1, 2);
    s.graphics().lineTo(3, 4);
    s.graphics().endFill();
    auto data = s.graphics().readGraphicsData();
    // Three entries come back for four calls, because the move and the line are joined into one
    // path between the fill and its end.
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0].kind, GraphicsCommand::Kind::SOLID_FILL);
    EXPECT_EQ(data[0].color, 0x123456u);
    EXPECT_EQ(data[1].commands, (std::vector<int>{1, 2}));
    EXPECT_EQ(data[1].data, (std::vector<double>{1, 2, 3, 4}));
    s.graphics().clear();
    EXPECT_TRUE(s.graphics().readGraphicsData().empty());
}

TEST(GraphicsRender, MalformedPathsAreCutAndLogged) {
    // Created first, so that it catches what the malformed calls log.
    testsupport::DebugCapture log;
    Shape s;
    s.graphics().beginFill(0);
    s.graphics().drawPath({1, 2, 9, 2}, {0, 0, 10, 10, 5, 5});
    // Three commands need six numbers and only three are given.
    s.graphics().drawPath({1, 2, 2}, {0, 0, 10});
    // Six numbers make three corners, so the valid indices are 0 to 2 and 7 is refused.
    s.graphics().drawTriangles({0, 0, 1, 1, 2, 0}, {0, 1, 7});
    EXPECT_TRUE(log.contains("unknown path command 9"));
    EXPECT_TRUE(log.contains("too few coordinates"));
    EXPECT_TRUE(log.contains("out of range"));
    // Entry 0 is the fill and entry 1 the first path, which keeps the two commands before the
    // unknown 9 and drops the valid one after it.
    EXPECT_EQ(s.graphics().readGraphicsData()[1].commands, (std::vector<int>{1, 2}));
    draw(s);  // still draws
}

TEST(GraphicsRender, ColourTransformAndCachedDrawing) {
    auto shape = std::make_shared<Shape>();
    shape->graphics().beginFill(0x808080);
    shape->graphics().drawRect(0, 0, 10, 10);
    ColorTransform ct;
    ct.redMultiplier = 0;
    ct.blueOffset = 100;
    shape->setColorTransform(ct);
    Sprite holder;
    holder.addChild(shape);
    holder.setCacheAsBitmap(true);
    BitmapData b(10, 10, true, 0);
    DisplayRasterizer::draw(b, holder);
    // Red is 0x80 * 0 = 0, green stays 0x80, and blue is 128 + 100 = 228, which is 0xE4.
    EXPECT_EQ(b.getPixel32(5, 5), 0xFF0080E4u);
    // Changing a child drops the cached picture of its ancestors.
    shape->setColorTransform(ColorTransform());
    // A fresh bitmap, so the colour read below can come from this second drawing alone.
    BitmapData again(10, 10, true, 0);
    DisplayRasterizer::draw(again, holder);
    EXPECT_EQ(again.getPixel32(5, 5), 0xFF808080u);
}

TEST(GraphicsRender, ReplayedCommandsDrawLikeTheOriginal) {
    Shape original;
    original.graphics().beginFill(0xFF0000, 1);
    original.graphics().lineStyle(4, 0x0000FF);
    original.graphics().drawRect(20, 20, 40, 40);
    original.graphics().endFill();
    original.graphics().lineStyle(6, 0);
    // Both stops are the same green, so the stroke has one known colour wherever it is sampled,
    // while still going through the gradient commands.
    original.graphics().lineGradientStyle(GradientType::LINEAR, {0x00FF00, 0x00FF00}, {1, 1}, {0, 255});
    original.graphics().moveTo(70, 10);
    original.graphics().lineTo(70, 90);
    original.graphics().lineStyle();
    original.graphics().beginFill(0x00FFFF);
    original.graphics().drawTriangles({80, 80, 99, 80, 99, 99});

    Shape copy;
    copy.graphics().drawGraphicsData(original.graphics().readGraphicsData());
    EXPECT_EQ(copy.graphics().commands().size(), original.graphics().commands().size());
    BitmapData a = draw(original), b = draw(copy);
    // One point for each thing drawn: the fill, its stroke, the gradient line, the triangle, and
    // last an empty spot.
    for (auto [x, y] : {std::pair{40, 40}, {20, 40}, {70, 50}, {95, 85}, {5, 5}})
        EXPECT_EQ(b.getPixel32(x, y), a.getPixel32(x, y)) << x << "," << y;
    // Fixed colours as well, since two drawings that both lost the line or the triangle would
    // still match each other.
    EXPECT_EQ(b.getPixel32(70, 50), 0xFF00FF00u);
    EXPECT_EQ(b.getPixel32(95, 85), 0xFF00FFFFu);
}

// A matrix that cannot be inverted (zero scale, or no number at all, as a
// damaged file can give) puts the drawing context in an error state: the
// strokes and bitmaps drawn after it leave nothing allocated behind, which
// the sanitizer build's leak check sees (each stroke used to leak a pattern).
TEST(GraphicsRender, AMatrixThatCannotBeInvertedLeaksNothing) {
    Sprite holder;
    auto shape = std::make_shared<Shape>();
    shape->graphics().lineStyle(3, 0x00FF00);
    shape->graphics().moveTo(10, 10);
    shape->graphics().lineTo(60, 60);
    holder.addChild(shape);
    const double nan = std::nan("");
    // The third matrix has finite, nonzero scales but a determinant of 1 * 1 - 1 * 1 = 0: it maps
    // every point to x = y, so it cannot be inverted either.
    for (const Matrix& m : {Matrix(0, 0, 0, 0, 5, 5), Matrix(nan, 0, 0, 1, 0, 0), Matrix(1, 1, 1, 1, 0, 0)}) {
        BitmapData b(80, 80, true, 0);
        DisplayRasterizer::draw(b, holder, m);
        // Drawn into the same target after the stroke, so bitmap drawing meets the bad matrix too.
        // Its opaque red would show up in the pixel check below.
        BitmapData source(4, 4, true, 0xFFFF0000);
        DisplayRasterizer::draw(b, source, m);
        // Nothing lands where the line would have been drawn.
        EXPECT_EQ(b.getPixel32(35, 35), 0u);
    }
}

/*
 * Exercises the helpers that act on display objects: fitting text to a box, rotating about the
 * parent's origin, drawing simple shapes and switching bitmap caching. Each test builds its own
 * objects and reads the effect back through their public state, such as text format, bounds or
 * matrix.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "qob/QOBUtil.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/Shape.h"
#include "runtime/display/TextField.h"

using qob::QOBUtil;
using runtime::TextField;
using runtime::TextFormat;

namespace {

// Builds a text field at size 40, the starting point that the shrinking tests compare against.
// Word wrap follows multiline, so a single-line field can only fit by getting narrower text.
std::shared_ptr<TextField> field(double width, double height, bool multiline) {
    auto f = std::make_shared<TextField>();
    f->setBoxWidth(width);
    f->setBoxHeight(height);
    f->setMultiline(multiline);
    f->setWordWrap(multiline);
    f->setDefaultTextFormat(TextFormat("Arial", 40, 0x000000));
    f->setText("x");
    return f;
}

TEST(QOBUtilDisplay, SetTextShrinksAWideLineInOneStep) {
    auto f = field(120, 60, false);
    QOBUtil::setText(*f, "A rather long line of text");
    // A missing size reads as 0 here and fails the lower bound below, so it cannot pass as a
    // shrunk one.
    double size = f->getTextFormat().size.value_or(0);
    EXPECT_LT(size, 40);
    EXPECT_GT(size, 5);
    // One proportional step brings it close to the width.
    EXPECT_LE(f->textWidth(), 120 + 0.1 * 120);
}

TEST(QOBUtilDisplay, SetTextLowersTheSizeUntilTheLinesFit) {
    auto f = field(200, 80, true);
    QOBUtil::setText(*f, "one two three four five six seven eight nine ten eleven twelve");
    // A maximum scroll position of 1 means that no line lies below the visible box.
    EXPECT_EQ(f->maxScrollV(), 1);
    EXPECT_LT(f->getTextFormat().size.value_or(40), 40);
    auto fits = field(400, 200, true);
    QOBUtil::setText(*fits, "short");
    EXPECT_EQ(fits->getTextFormat().size.value_or(0), 40);  // nothing to shrink
}

TEST(QOBUtilDisplay, PrecisionRotateTurnsThePositionAboutTheParentOrigin) {
    runtime::Shape s;
    s.setX(10);
    QOBUtil::precisionRotate(s, M_PI / 2);
    EXPECT_NEAR(s.x(), 0, 1e-9);
    EXPECT_NEAR(s.y(), 10, 1e-9);
    // For a quarter turn b is sin(90°) = 1, which shows that the object itself turned and not only
    // its position.
    EXPECT_NEAR(s.transformMatrix().b, 1, 1e-9);
}

TEST(QOBUtilDisplay, CalibrationPointAndEllipseBounds) {
    auto point = QOBUtil::makeCalibrationPoint(5);
    auto b = point->graphics().bounds(false);
    EXPECT_DOUBLE_EQ(b.x, -5);
    EXPECT_DOUBLE_EQ(b.width, 10);
    runtime::Shape s;
    s.graphics().beginFill(0xFF0000);
    // The arguments are a centre and two radii: 50 - 20 and 40 - 10 both give 30, and the sizes
    // are twice the radii.
    QOBUtil::drawEllipse(s.graphics(), 50, 40, 20, 10);
    auto e = s.graphics().bounds(false);
    EXPECT_DOUBLE_EQ(e.x, 30);
    EXPECT_DOUBLE_EQ(e.y, 30);
    EXPECT_DOUBLE_EQ(e.width, 40);
    EXPECT_DOUBLE_EQ(e.height, 20);
}

TEST(QOBUtilDisplay, CachedDisplayTogglesCachingAndItsMatrix) {
    runtime::Shape s;
    QOBUtil::setCachedDisplay(s, true);
    EXPECT_TRUE(s.cacheAsBitmap());
    EXPECT_TRUE(s.cacheAsBitmapMatrix().has_value());
    QOBUtil::setCachedDisplay(s, false);
    EXPECT_FALSE(s.cacheAsBitmap());
    EXPECT_FALSE(s.cacheAsBitmapMatrix().has_value());
}

}  // namespace

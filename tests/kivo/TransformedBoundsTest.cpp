// The bounds of a transformed rectangle: one routine behind both the
// display list's matrix and the engine's, checked against worked values.
#include <gtest/gtest.h>

#include <cmath>

#include "kivo/KivoUtils.h"
#include "kivo/Matrix3D.h"
#include "runtime/display/Matrix.h"

namespace {

void expectNear(const runtime::Rectangle& got, const runtime::Rectangle& want) {
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
    EXPECT_NEAR(got.width, want.width, 1e-9);
    EXPECT_NEAR(got.height, want.height, 1e-9);
}

}  // namespace

TEST(TransformedBounds, BothMatricesGiveTheCoveredBox) {
    const double half = std::sqrt(50.0);  // a 10-pixel square turned by 45 degrees reaches this far
    struct Case {
        const char* what;
        runtime::Rectangle rect;
        runtime::Matrix matrix;
        kivo::Matrix3D matrix3D;
        runtime::Rectangle bounds;
    };
    const Case cases[] = {
        {"identity", {10, 20, 30, 40}, runtime::Matrix(), kivo::Matrix3D(), {10, 20, 30, 40}},
        {"mirrored and stretched",
         {10, 20, 30, 40},
         runtime::Matrix(-2, 0, 0, 1, 0, 0),
         kivo::Matrix3D::scale(-2, 1),
         {-80, 20, 60, 40}},
        {"quarter turn",
         {10, 20, 30, 40},
         runtime::Matrix(0, 1, -1, 0, 0, 0),
         kivo::Matrix3D::rotationZ(90),
         {-60, 10, 40, 30}},
        {"eighth turn",
         {0, 0, 10, 10},
         runtime::Matrix(std::sqrt(0.5), std::sqrt(0.5), -std::sqrt(0.5), std::sqrt(0.5), 0, 0),
         kivo::Matrix3D::rotationZ(45),
         {-half, 0, 2 * half, 2 * half}},
        {"moved",
         {10, 20, 30, 40},
         runtime::Matrix(1, 0, 0, 1, 5, -5),
         kivo::Matrix3D::translation(5, -5),
         {15, 15, 30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectNear(c.matrix.transformRect(c.rect), c.bounds);
        expectNear(kivo::KivoUtils::transformRect(c.matrix3D, c.rect), c.bounds);
    }
    // A shear has no engine counterpart here; the display list's matrix covers it.
    expectNear(runtime::Matrix(1, 0, 0.5, 1, 0, 0).transformRect({10, 20, 30, 40}), {20, 20, 50, 40});
}

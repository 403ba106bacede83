/*
 * Checks the arithmetic of plane vectors, keeping operations that return a new vector apart from
 * those that change the receiver. normalize() does both: it rescales in place and returns the old
 * length.
 */
#include "qob/Vector2D.h"

#include <gtest/gtest.h>

#include <cmath>

using qob::Vector2D;

TEST(Vector2D, NormalizeReturnsTheFormerLength) {
    Vector2D v(3, 4);
    EXPECT_EQ(v.normalize(), 5);
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    EXPECT_DOUBLE_EQ(v.y, 0.8);
    Vector2D zero;
    EXPECT_EQ(zero.normalize(), 0);
    // Dividing by a length of zero leaves NaN in both components, so the returned 0 is the sign
    // that no direction exists.
    EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y));
}

TEST(Vector2D, NewVectorsAndInPlaceOperations) {
    Vector2D a(1, 2), b(4, -2);
    Vector2D sum = a.add(b), diff = a.subtract(b), mid = a.interpolateTo(b, 0.5);
    EXPECT_TRUE(sum.equals(Vector2D(5, 0)));
    EXPECT_TRUE(diff.equals(Vector2D(-3, 4)));
    EXPECT_TRUE(mid.equals(Vector2D(2.5, 0)));
    EXPECT_TRUE(a.equals(Vector2D(1, 2)));  // untouched

    a.incrementBy(b);
    EXPECT_TRUE(a.equals(Vector2D(5, 0)));
    a.decrementBy(b);
    // Taking b away gives back (1, 2), which times 3 is (3, 6).
    a.scaleBy(3);
    EXPECT_TRUE(a.equals(Vector2D(3, 6)));
    a.negate();
    EXPECT_TRUE(a.equals(Vector2D(-3, -6)));
    // The vectors are perpendicular: 1 * 4 + 2 * -2 = 0.
    EXPECT_EQ(Vector2D(1, 2).dotProduct(b), 0);
    EXPECT_EQ(Vector2D(3, 4).lengthSquared(), 25);
    EXPECT_EQ(Vector2D::distance(Vector2D(1, 1), Vector2D(4, 5)), 5);
    EXPECT_EQ(Vector2D::distanceSqr(Vector2D(1, 1), Vector2D(4, 5)), 25);
}

TEST(Vector2D, AnglesAreNotNormalised) {
    EXPECT_DOUBLE_EQ(Vector2D(0, 1).angleOf(), M_PI / 2);
    EXPECT_DOUBLE_EQ(Vector2D::angleBetween(Vector2D::XAXIS, Vector2D::YAXIS), M_PI / 2);
    // atan2(-1, -1) - atan2(1, -1) = -3pi/4 - 3pi/4.
    EXPECT_DOUBLE_EQ(Vector2D::angleBetween(Vector2D(-1, 1), Vector2D(-1, -1)), -1.5 * M_PI);
}

TEST(Vector2D, NearEqualsIsStrict) {
    Vector2D a(1, 1);
    // The axes are judged separately. Both differ by 0.4, within 0.5, though the straight distance
    // is about 0.57.
    EXPECT_TRUE(a.nearEquals(Vector2D(1.4, 0.6), 0.5));
    // A difference of exactly 0.5 on one axis is already too much.
    EXPECT_FALSE(a.nearEquals(Vector2D(1.5, 1), 0.5));
    EXPECT_FALSE(a.nearEquals(Vector2D(1, 0.5), 0.5));
    EXPECT_FALSE(a.equals(Vector2D(1, 1.0000001)));
}

TEST(Vector2D, ConversionsAndText) {
    Vector2D v(1.5, -2);
    EXPECT_EQ(v.toPoint(), (runtime::Point{1.5, -2}));
    EXPECT_EQ(v.toVector3D(), (runtime::Vector3D{1.5, -2, 0, 0}));
    EXPECT_EQ(v.toString(), "Vector2D(1.5,-2)");
    EXPECT_EQ(Vector2D(0.1, 1e21).toString(), "Vector2D(0.1,1e+21)");
    Vector2D c = v.clone();
    c.x = 9;
    EXPECT_EQ(v.x, 1.5);
    EXPECT_EQ(c.y, -2);
}

// The visible part of a texture's rectangle: clear margins are found, one
// texel of filtering reach is kept, and texels just outside the rectangle
// (a neighbour on the page) keep that side whole.
#include <gtest/gtest.h>

#include <vector>

#include "kivo/texture/VisibleArea.h"

using kivo::VisibleArea;

namespace {

// The rectangle's x, y, width and height are in page texels, while expected holds fractions of the
// rectangle itself. Texel (5, 3) in the rectangle at (2, 1) is local (3, 2); with one texel of
// reach on each side the area runs from 2/8 to 5/8 across and from 1/6 to 4/6 down.
struct Case {
    const char* what;
    std::vector<int> lit;  // x, y pairs of non-clear texels on a 12x8 page
    uint32_t texel;
    int x, y, width, height;
    VisibleArea expected;
};

}  // namespace

TEST(VisibleArea, FindsTheClearMarginsOfARectangle) {
    const Case cases[] = {
        {"nothing lit", {}, 0, 2, 1, 8, 6, {0, 0, 0, 0}},
        {"one texel in the middle, grown by one", {5, 3}, 0xFF102030, 2, 1, 8, 6, {2 / 8.f, 1 / 6.f, 5 / 8.f, 4 / 6.f}},
        {"a colour with no alpha still counts", {9, 6}, 0x00FF0000, 2, 1, 8, 6, {6 / 8.f, 4 / 6.f, 1, 1}},
        {"corners lit: the whole rectangle", {2, 1, 9, 6}, 0xFF102030, 2, 1, 8, 6, {0, 0, 1, 1}},
        {"a lit neighbour to the left keeps that edge",
         {1, 3, 5, 3},
         0xFF102030,
         2,
         1,
         8,
         6,
         {0, 1 / 6.f, 5 / 8.f, 4 / 6.f}},
        {"a lit neighbour two texels away does not",
         {0, 3, 6, 3},
         0xFF102030,
         2,
         1,
         8,
         6,
         {3 / 8.f, 1 / 6.f, 6 / 8.f, 4 / 6.f}},
        {"at the page's edge", {0, 0}, 0x01000000, 0, 0, 4, 4, {0, 0, 2 / 4.f, 2 / 4.f}},
        {"past the page's edge, sampling repeats a lit edge",
         {11, 7},
         0xFF102030,
         8,
         4,
         8,
         8,
         {2 / 8.f, 2 / 8.f, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> page(12 * 8, 0);
        // An empty list leaves the page clear. Comparing i + 1 with size() avoids the wrap-around
        // that size() - 1 would give there.
        for (size_t i = 0; i + 1 < c.lit.size(); i += 2) {
            // Texels are stored row by row, so (5, 3) is index 3 * 12 + 5 = 41.
            page[static_cast<size_t>(c.lit[i + 1] * 12 + c.lit[i])] = c.texel;
        }
        const VisibleArea a = VisibleArea::of(page.data(), 12, 8, c.x, c.y, c.width, c.height);
        EXPECT_FLOAT_EQ(a.left, c.expected.left);
        EXPECT_FLOAT_EQ(a.top, c.expected.top);
        EXPECT_FLOAT_EQ(a.right, c.expected.right);
        EXPECT_FLOAT_EQ(a.bottom, c.expected.bottom);
        EXPECT_EQ(a.empty(), c.lit.empty());
    }
}

// No pixels, a rectangle wholly off the page and a zero width give nothing to scan. The page is
// all clear, so whole() also tells these cases apart from a scanned clear rectangle, which is
// empty.
TEST(VisibleArea, WithoutPixelsOrOutsideThePageTheWholeRectangleIsKept) {
    std::vector<uint32_t> page(4 * 4, 0);
    EXPECT_TRUE(VisibleArea::of(nullptr, 4, 4, 0, 0, 4, 4).whole());
    EXPECT_TRUE(VisibleArea::of(page.data(), 4, 4, 9, 9, 2, 2).whole());
    EXPECT_TRUE(VisibleArea::of(page.data(), 4, 4, 0, 0, 0, 4).whole());
}

// The rectangle packer of the asset builder: placements never overlap and
// stay inside their page, pages are the smallest power of two that holds
// the set, overflow spills onto more pages, and packing repeats exactly.
#include <gtest/gtest.h>

#include <random>

#include "RectPacker.h"

using swgpack::PackPlace;
using swgpack::PackSize;
using swgpack::RectPacker;

namespace {

// A fixed seed gives the same sizes on each run with the same standard library, so a failure can
// be repeated. Sides run from 1 to maxSide inclusive, and braces evaluate in order, so the width
// is drawn before the height.
std::vector<PackSize> randomSizes(unsigned seed, int count, int maxSide) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> side(1, maxSide);
    std::vector<PackSize> out;
    for (int i = 0; i < count; ++i) out.push_back({side(rng), side(rng)});
    return out;
}

// v & (v - 1) clears the lowest set bit, which leaves zero only if it was the sole one: 64 & 63 is
// 0, but 96 & 95 is 64. Zero would pass that test and is excluded first.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// places and binOf run parallel to sizes: rectangle i lies at places[i] in bins[binOf[i]]. Each
// pair is compared once, which is quadratic but cheap for a few hundred rectangles.
void expectDisjointInside(const std::vector<PackSize>& sizes, const std::vector<PackPlace>& places,
                          const std::vector<int>& binOf, const std::vector<PackSize>& bins) {
    for (size_t i = 0; i < sizes.size(); ++i) {
        const PackSize bin = bins[binOf[i]];
        EXPECT_GE(places[i].x, 0);
        EXPECT_GE(places[i].y, 0);
        EXPECT_LE(places[i].x + sizes[i].width, bin.width) << i;
        EXPECT_LE(places[i].y + sizes[i].height, bin.height) << i;
        for (size_t j = i + 1; j < sizes.size(); ++j) {
            // Rectangles on different pages may have the same coordinates.
            if (binOf[i] != binOf[j]) continue;
            // Two rectangles are apart if one ends at or before the start of the other along
            // either axis. Touching is allowed: one 8 wide at x = 0 and another at x = 8 satisfy 0
            // + 8 <= 8.
            const bool apart =
                places[i].x + sizes[i].width <= places[j].x || places[j].x + sizes[j].width <= places[i].x ||
                places[i].y + sizes[i].height <= places[j].y || places[j].y + sizes[j].height <= places[i].y;
            EXPECT_TRUE(apart) << i << " overlaps " << j;
        }
    }
}

}  // namespace

TEST(RectPacker, SmallestBinHoldsEverythingWithoutOverlap) {
    struct Case {
        unsigned seed;
        int count, maxSide;
    };
    for (const Case& c : {Case{1, 1, 50}, Case{2, 30, 60}, Case{3, 120, 24}, Case{4, 12, 300}}) {
        SCOPED_TRACE(c.seed);
        const std::vector<PackSize> sizes = randomSizes(c.seed, c.count, c.maxSide);
        auto bin = RectPacker::packSmallestBin(sizes, 2048);
        ASSERT_TRUE(bin);
        EXPECT_TRUE(isPowerOfTwo(bin->width) && isPowerOfTwo(bin->height));
        // There is only one bin here, so each rectangle is assigned to index 0.
        expectDisjointInside(sizes, bin->places, std::vector<int>(sizes.size(), 0), {{bin->width, bin->height}});
        // The sum of the areas is a lower bound for the page, whatever the arrangement; a smaller
        // page could not hold them without overlap.
        long area = 0;
        for (const PackSize& s : sizes) area += long(s.width) * s.height;
        EXPECT_GE(long(bin->width) * bin->height, area);
        // Packing the same input again must give the same positions, since a build can repeat byte
        // for byte only if its page layouts do.
        auto again = RectPacker::packSmallestBin(sizes, 2048);
        ASSERT_TRUE(again);
        for (size_t i = 0; i < sizes.size(); ++i) {
            EXPECT_EQ(again->places[i].x, bin->places[i].x);
            EXPECT_EQ(again->places[i].y, bin->places[i].y);
        }
    }
}

TEST(RectPacker, ExactFitsAndRefusals) {
    // Four 8x8 squares fill 16x16 exactly.
    auto four = RectPacker::packSmallestBin({{8, 8}, {8, 8}, {8, 8}, {8, 8}}, 64);
    ASSERT_TRUE(four);
    // Four times 64 is 256 pixels, so there is no slack: the packer may not waste a single pixel.
    EXPECT_EQ(four->width * four->height, 256);
    // The areas would fit, 3200 of 4096 pixels, but two squares of 40 need 80 along one axis.
    // Packing into a single bin reports this with an empty result.
    EXPECT_FALSE(RectPacker::packSmallestBin({{40, 40}, {40, 40}}, 64));
    // A side of 65 fits no page of 64, so opening more pages cannot help and an exception is the
    // only way out.
    EXPECT_THROW(RectPacker::packBins({{65, 1}}, 64), std::runtime_error);
    // Used directly, the packer takes a size that is not a power of two. Once the whole area is
    // taken, even a single pixel is refused.
    RectPacker packer(10, 10);
    EXPECT_TRUE(packer.insert(10, 10));
    EXPECT_FALSE(packer.insert(1, 1));
}

TEST(RectPacker, OverflowSpillsOntoMorePages) {
    const std::vector<PackSize> sizes = randomSizes(7, 200, 40);
    RectPacker::MultiBin bins = RectPacker::packBins(sizes, 128);
    // 200 rectangles with sides averaging about 20 cover roughly 84,000 pixels, while a page of
    // 128 by 128 has 16,384, so one page cannot be enough.
    EXPECT_GT(bins.bins.size(), 1u);
    for (const PackSize& b : bins.bins) EXPECT_TRUE(isPowerOfTwo(b.width) && isPowerOfTwo(b.height) && b.width <= 128);
    // Each rectangle must have been given a page; a negative index would mean that it was left
    // out.
    for (int b : bins.binOf) EXPECT_GE(b, 0);
    expectDisjointInside(sizes, bins.placeOf, bins.binOf, bins.bins);
}

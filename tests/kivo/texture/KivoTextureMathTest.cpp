// Sizing arithmetic of pages and textures: scale modes, power-of-two sizes,
// even divisors, texture rectangles, slices and colour vectors.
#include <gtest/gtest.h>

#include "kivo/KivoUtils.h"
#include "kivo/texture/KivoTexturePage.h"
#include "runtime/image/BitmapData.h"
#include "tests/support/TestSupport.h"

using namespace kivo;

namespace {

// Puts the process-wide ScreenPixelDensity back when a test ends, also after an early return from
// a failed ASSERT. page() overwrites that static, so later tests would otherwise inherit the last
// value used.
struct DensityGuard {
    double saved = KivoUtils::ScreenPixelDensity;
    ~DensityGuard() { KivoUtils::ScreenPixelDensity = saved; }
};

// The density is set before the page is built, because the page's scale depends on it, and it
// stays set after the return. The bitmap is just 4 x 4 pixels; the sizes the tests expect follow
// from bounds.
KivoTexturePagePtr page(double screen, double source, uint32_t mode, double preScaled = 1,
                        Rectangle bounds = {0, 0, 100, 60}) {
    KivoUtils::ScreenPixelDensity = screen;
    return std::make_shared<KivoTexturePage>(std::make_shared<runtime::BitmapData>(4, 4), bounds, true, source, nullptr,
                                             mode, preScaled);
}

TEST(KivoTextureMath, ScaleModes) {
    DensityGuard guard;
    // The scalar starts from screen / source, capped at 1: 1 / 2 gives 0.5, 2 / 1 gives 1. EVEN
    // rounds up to a halved step (0.4 to 0.5, 0.2 to 0.25), HALF gives 0.5 or 1 here and NONE
    // stays at 1. PRESCALED takes the preScaled argument instead, so density 0.3 still gives 1.
    struct Case {
        double screen, source;
        uint32_t mode;
        double preScaled, expected;
    } cases[] = {
        {2, 1, KivoTexturePage::SCALE_ANY, 1, 1},           {0.4, 1, KivoTexturePage::SCALE_ANY, 1, 0.4},
        {0.4, 1, KivoTexturePage::SCALE_EVEN, 1, 0.5},      {0.4, 1, KivoTexturePage::SCALE_HALF, 1, 0.5},
        {0.4, 1, KivoTexturePage::SCALE_NONE, 1, 1},        {0.7, 1, KivoTexturePage::SCALE_HALF, 1, 1},
        {0.2, 1, KivoTexturePage::SCALE_EVEN, 1, 0.25},     {1, 2, KivoTexturePage::SCALE_ANY, 1, 0.5},
        {1, 1, KivoTexturePage::SCALE_PRESCALED, 0.5, 0.5}, {0.3, 1, KivoTexturePage::SCALE_PRESCALED, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen << "/" << c.source << " mode " << c.mode);
        EXPECT_DOUBLE_EQ(page(c.screen, c.source, c.mode, c.preScaled)->PixelScalar, c.expected);
    }
    auto p = page(0.4, 1, KivoTexturePage::SCALE_ANY);  // 100 x 0.4 = 40 -> 64, 60 x 0.4 = 24 -> 32
    EXPECT_EQ(p->PixelWidth, 64u);
    EXPECT_EQ(p->PixelHeight, 32u);
}

TEST(KivoTextureMath, PowersOfTwoAndDivisors) {
    // The fraction is dropped before rounding up, so 64.9 counts as 64 and stays there, while 65.5
    // counts as 65 and becomes 128. Results lie between 1 and 2048, even for larger inputs.
    const std::pair<double, uint32_t> powers[] = {{0, 1},      {1, 1},      {2, 2},     {3, 4},       {100, 128},
                                                  {128, 128},  {65.5, 128}, {64.9, 64}, {2048, 2048}, {2049, 2048},
                                                  {1e6, 2048}, {-3, 2048}};  // -3 wraps to a huge uint
    for (auto [n, p] : powers) EXPECT_EQ(KivoUtils::getNextPowerOfTwo(n), p) << n;
    // Rounds up to the nearest of 1, 1/2, 1/4, 1/8 and so on: 0.3 gives 0.5 and 0.1 gives 0.125.
    // Values above 1 give 1; zero and negative values give 0.
    const std::pair<double, double> divisors[] = {{0.3, 0.5}, {0.25, 0.25}, {0.6, 1}, {0.5, 0.5}, {0.1, 0.125},
                                                  {0, 0},     {-1, 0},      {1, 1},   {7, 1}};
    for (auto [n, d] : divisors) EXPECT_DOUBLE_EQ(KivoUtils::evenDivisor(n), d) << n;
}

TEST(KivoTextureMath, TextureRectangles) {
    DensityGuard guard;
    // x 10, width 21, PixelScalar 0.5, density 1: PixelX 5, PixelWidth 11, Width 22.
    auto half = page(0.5, 1, KivoTexturePage::SCALE_ANY, 1, {0, 0, 64, 64});
    // Edges are scaled first, the near one rounded down and the far one up, and the size is their
    // difference. For y that is 3 x 0.5 = 1.5 to 1 and 11 x 0.5 = 5.5 to 6, so 5 pixels, or 10
    // logical units after dividing by 0.5.
    auto t = half->add("a", 10, 3, 21, 8, -7, 5);
    EXPECT_EQ(t->PixelX, 5);
    EXPECT_EQ(t->PixelWidth, 11);
    EXPECT_EQ(t->Width, 22u);
    EXPECT_EQ(t->PixelY, 1);
    EXPECT_EQ(t->PixelHeight, 5);  // ceil(5.5) - 1
    EXPECT_EQ(t->Height, 10u);
    // The page is 64 x 0.5 = 32 pixels wide, so the edges 5 and 16 become fractions of 32.
    EXPECT_DOUBLE_EQ(t->MinU, 5.0 / 32);
    EXPECT_DOUBLE_EQ(t->MaxU, 16.0 / 32);
    EXPECT_DOUBLE_EQ(t->MaxV, 6.0 / 32);
    EXPECT_EQ(t->OffsetX, -7);
    // Density 2: logical sizes and offsets halve (offsets truncated toward zero).
    auto dense = page(4, 2, KivoTexturePage::SCALE_ANY, 1, {0, 0, 64, 64});
    // Screen 4 over source 2 is capped at 1, so all 21 pixels are kept, while the logical width is
    // 21 / 2 cut to 10.
    auto d = dense->add("d", 0, 0, 21, 10, -7, 5);
    EXPECT_EQ(d->PixelWidth, 21);
    EXPECT_EQ(d->Width, 10u);
    EXPECT_EQ(d->OffsetX, -3);
    EXPECT_EQ(d->OffsetY, 2);
}

TEST(KivoTextureMath, SlotsSlicesAndLookups) {
    DensityGuard guard;
    auto p = page(1, 2, KivoTexturePage::SCALE_NONE, 1, {0, 0, 128, 128});
    p->add("first", 0, 0, 8, 8);
    auto framed = p->add("frame", 10, 20, 100, 40, 0, 0, Rectangle{20, 10, 60, 21});
    // A texture slot spans 6 indices and "first" holds slot 0. The frame and its nine slices take
    // ten more slots, hence Capacity 11.
    EXPECT_EQ(framed->TriangleIndex, 6);
    EXPECT_EQ(p->Capacity, 11);
    for (int i = 0; i < 9; ++i) {
        // Slices are registered on the page under the parent's name plus a suffix, and the lookup
        // must give the very object listed in SliceTextures.
        auto slice = p->find("frame_slice" + std::to_string(i));
        ASSERT_TRUE(slice) << i;
        EXPECT_EQ(slice->TriangleIndex, 12 + 6 * i);
        EXPECT_EQ(slice.get(), framed->SliceTextures[static_cast<size_t>(i)]);
    }
    // Row by row: column widths 20, 60, 20 and row heights 10, 21, 9 (source pixels, density 2).
    EXPECT_EQ(framed->SliceTextures[4]->PixelX, 30);
    // Slice 4 starts at 10 + 20 = 30. Slice 8 starts at 10 + 20 + 60 = 90 and 20 + 10 + 21 = 51,
    // and its 20 source pixels make a logical width of 10.
    EXPECT_EQ(framed->SliceTextures[4]->PixelWidth, 60);
    EXPECT_EQ(framed->SliceTextures[8]->PixelX, 90);
    EXPECT_EQ(framed->SliceTextures[8]->PixelY, 51);
    EXPECT_EQ(framed->SliceTextures[8]->PixelHeight, 9);
    EXPECT_EQ(framed->SliceTextures[8]->Width, 10u);
    EXPECT_EQ(*framed->SliceRect, (Rectangle{10, 5, 30, 10}));  // floor(value / 2)
    // Replacing a name keeps the old slot allocated.
    auto again = p->add("first", 0, 0, 4, 4);
    // Slots 0 to 10 are taken, so the replacement gets slot 11, at index 11 x 6 = 66.
    EXPECT_EQ(again->TriangleIndex, 66);
    EXPECT_EQ(p->Capacity, 12);
    // A texture handed out keeps its page alive.
    std::weak_ptr<KivoTexturePage> weak = p;
    p.reset();
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(again->Page->find("first"), again);
    // Both textures must be let go before the page may expire.
    again.reset();
    framed.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(KivoTextureMath, LoggedFailuresAndColourVectors) {
    // The capture has to exist before the calls below, whose log lines it checks.
    testsupport::DebugCapture log;
    auto p = page(1, 1, 0);
    EXPECT_EQ(p->get("nope"), nullptr);
    EXPECT_TRUE(log.contains("Missing texture: nope"));
    KivoTexturePage empty(nullptr, {0, 0, 8, 8}, true, 1);
    EXPECT_TRUE(log.contains("Tried to make texture page from null source"));
    EXPECT_EQ(KivoTexture::fromAnything(nullptr, {0, 0, 4, 4}), nullptr);
    EXPECT_TRUE(log.contains("Tried to make texture from null source"));
    EXPECT_EQ(KivoTexture::fromDisplayObject(nullptr), nullptr);
    EXPECT_TRUE(log.contains("Tried to make texture from null display object"));
    EXPECT_EQ(KivoTexturePage::fromDisplayObject(nullptr), nullptr);
    EXPECT_TRUE(log.contains("Tried to make texture page from null display object"));
    std::array<double, 4> v{};
    KivoUtils::colorToVec(0xFF000080, v);
    // The bytes run red, green, blue, alpha from the top, and each is divided by 255.
    EXPECT_EQ(v, (std::array<double, 4>{1, 0, 0, 128 / 255.0}));
}

}  // namespace

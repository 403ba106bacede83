#include <gtest/gtest.h>

#include "gulpo/GulpoGame.h"
#include "kivo/KivoUtils.h"

using gulpo::GulpoGame;

// Worked figures, not the formulas again: each row is a stage size and the
// DPI the runtime reports, with what the game must make of them. A reported
// 72 is replaced through the height table (1536: 264, 768: 132, 640: 326,
// 320: 163, otherwise kept).
TEST(GulpoGameMetrics, LogicalScreenDensityAndDpiFollowTheStage) {
    struct Case {
        int w, h;
        double reported;
        int logicalWidth;
        double density, dpiUsed, effectiveDpi, sizeFactor, centerOffset;
    } cases[] = {
        {1024, 768, 72, 1024, 1, 132, 132, 1, 0},
        {2048, 1536, 72, 1024, 2, 264, 132, 1, 0},
        {800, 600, 72, 1024, 0.78125, 72, 92.16, 0.6981818181818182, 0},     // no table entry for 600
        {1280, 720, 96, 1365, 0.9375, 96, 76.8, 0.5818181818181818, 170.5},  // wider than 4:3
        {1136, 640, 72, 1363, 0.8333333333333334, 326, 293.8591549295775, 2.226205719163466, 169.5},
        {480, 320, 72, 1152, 0.4166666666666667, 163, 347.7333333333333, 2.634343434343434, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.reported);
        const double used = GulpoGame::applyScreenMetrics(c.w, c.h, c.reported);
        EXPECT_EQ(GulpoGame::LogicalScreenHeight, 768);
        EXPECT_EQ(GulpoGame::LogicalScreenWidth, c.logicalWidth);
        EXPECT_NEAR(kivo::KivoUtils::ScreenPixelDensity, c.density, 1e-12);
        EXPECT_EQ(used, c.dpiUsed);
        EXPECT_NEAR(GulpoGame::ScreenDPI, c.effectiveDpi, 1e-9);
        EXPECT_NEAR(GulpoGame::ScreenSizeFactor, c.sizeFactor, 1e-12);
        EXPECT_EQ(GulpoGame::CenterScreenOffset, c.centerOffset);
    }
}

#include <gtest/gtest.h>

#include "gulpo/GulpoGame.h"
#include "kivo/KivoUtils.h"

using gulpo::GulpoGame;

TEST(GulpoGameMetrics, LogicalScreenDensityAndDpiFollowTheStage) {
    struct Case {
        int w, h;
        double reported;
        int logicalWidth;
        double density, dpiUsed, effectiveDpi;
    } cases[] = {
        {1024, 768, 72, 1024, 1, 132, 132},
        {2048, 1536, 72, 1024, 2, 264, 132},
        {800, 600, 72, 1024, 600 / 768.0, 72, 1024 / (800 / 72.0)},
        {1280, 720, 96, 1365, 720 / 768.0, 96, 1024 / (1280 / 96.0)},
    };
    for (const auto& c : cases) {
        double used = GulpoGame::applyScreenMetrics(c.w, c.h, c.reported);
        EXPECT_EQ(GulpoGame::LogicalScreenHeight, 768);
        EXPECT_EQ(GulpoGame::LogicalScreenWidth, c.logicalWidth) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(kivo::KivoUtils::ScreenPixelDensity, c.density);
        EXPECT_DOUBLE_EQ(used, c.dpiUsed);
        EXPECT_DOUBLE_EQ(GulpoGame::ScreenDPI, c.effectiveDpi);
        EXPECT_DOUBLE_EQ(GulpoGame::ScreenSizeFactor, c.effectiveDpi / 132);
        EXPECT_DOUBLE_EQ(GulpoGame::CenterScreenOffset, (c.logicalWidth - 1024) / 2.0);
    }
    // A stage wider than 4:3 centres the 1024-wide design area.
    EXPECT_GT(GulpoGame::CenterScreenOffset, 0);
}

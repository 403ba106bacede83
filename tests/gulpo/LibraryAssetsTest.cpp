// The game's one fallback for what its asset library lacks: a plain
// placeholder over the box the names table gives, and one warning for each
// missing resource.

#include <gtest/gtest.h>

#include <string>

#include "gulpo/assets/LibraryAssets.h"
#include "kivo/KivoLibrary.h"
#include "kivo/display/KivoQuad.h"
#include "qob/Log.h"
#include "qob/Time.h"

namespace {

using gulpo::AssetNames::Box;

// The placeholder's one grey rectangle, checked against `box`.
void expectPlaceholder(const kivo::KivoObjectPtr& picture, const Box& box, const std::string& what) {
    // A null or differently typed picture gives a null pointer here. The ASSERT then leaves only
    // this helper, and the calling test goes on to its next resource.
    auto* holder = dynamic_cast<kivo::KivoObjectContainer*>(picture.get());
    ASSERT_TRUE(holder) << what;
    ASSERT_EQ(holder->numChildren(), 1) << what;
    auto* quad = dynamic_cast<kivo::KivoQuad*>(holder->getChildAt(0).get());
    ASSERT_TRUE(quad) << what;
    EXPECT_EQ(quad->x(), box.x) << what;
    EXPECT_EQ(quad->y(), box.y) << what;
    // The size comes from the quad's own bounds, while its place was checked above through x and
    // y.
    const auto bounds = quad->getLocalBounds();
    ASSERT_TRUE(bounds) << what;
    EXPECT_EQ(bounds->width, box.width) << what;
    EXPECT_EQ(bounds->height, box.height) << what;
}

TEST(LibraryAssets, WhatTheLibraryLacksIsAPlaceholderOfItsBoxAndOneWarning) {
    // With the library registered the assets could be real ones, and nothing below would test the
    // fallback.
    ASSERT_FALSE(kivo::KivoLibrary::find(gulpo::AssetNames::LibraryKey));
    std::string log;
    // The hook holds a reference to the local log, so it has to be cleared before this test ends.
    qob::Log::LogHook = [&log](int, const std::string& message) { log += message + "\n"; };
    qob::Time clock;
    gulpo::LibraryAssets assets;
    namespace names = gulpo::AssetNames;
    // The second round asks for the same resources again, which must give the same results but add
    // no further warnings. Effects and fonts have no placeholder: they come back empty.
    for (int twice = 0; twice < 2; ++twice) {
        expectPlaceholder(assets.image(names::Rock), names::Rock.Covers, "rock");
        expectPlaceholder(assets.image(names::PauseButton), names::PauseButton.Covers, "pause button");
        expectPlaceholder(assets.anim(names::Shark, clock), names::Shark.Covers, "shark");
        EXPECT_FALSE(assets.effect(names::Bubbles));
        EXPECT_FALSE(assets.font(names::MunchieFont));
    }
    // The screens find their pieces by name: a missing picture of theirs is empty.
    auto dialog = assets.pauseDialog();
    // The cast is to a reference, so a Dialog of another type throws instead of giving null.
    EXPECT_EQ(dynamic_cast<kivo::KivoObjectContainer&>(*dialog.Dialog).numChildren(), 0);
    EXPECT_FALSE(dialog.MenuButton);
    qob::Log::LogHook = nullptr;

    for (const char* line : {"Missing texture: base.rock (the game goes on without it)",
                             "Missing texture: base.pause (the game goes on without it)",
                             "Missing animation: Shark (the game goes on without it)",
                             "Missing particle effect: Bubbles (the game goes on without it)",
                             "Missing font: chalkboardse-bold63 (the game goes on without it)",
                             "Missing animation: PauseDialog (the game goes on without it)"}) {
        const auto at = log.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << log;
        // If the line was not found at all, at + 1 wraps round to 0 and this search finds nothing
        // either, so only the check above fails.
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << line << " logged twice";
    }
}

}  // namespace

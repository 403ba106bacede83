// The sea: seeded scenery that repeats per level, the coins spread over the
// containers, rams that knock one coin loose, coins flown to a button, and
// the waves and sunbeams that swell and wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "gulpo/Sea.h"
#include "qob/SeededRand.h"
#include "qob/Time.h"

using gulpo::CoinContainer;
using gulpo::CoinContainerPtr;
using gulpo::Sea;
using kivo::KivoObjectContainer;
using kivo::KivoObjectPtr;

namespace {

// Plain objects named after what they stand for.
class PlainParts : public gulpo::SceneryParts {
public:
    std::shared_ptr<kivo::KivoImage> sunbeam() override { return image("sunbeam"); }
    std::shared_ptr<kivo::KivoImage> surfaceGradient() override { return image("gradient"); }
    KivoObjectPtr wave() override { return named(std::make_shared<KivoObjectContainer>(), "wave"); }
    KivoObjectPtr rock() override { return named(std::make_shared<kivo::KivoObject>(), "rock"); }
    // The three slots are listed in Slots and are also children of Body, so a coin put into a slot
    // belongs to the displayed body. Body's ID carries the animation name, which populate() later
    // records as the thing's kind.
    CoinContainerPtr container(const std::string& animation) override {
        auto container = std::make_shared<CoinContainer>();
        auto body = std::make_shared<KivoObjectContainer>();
        body->ID = animation;
        for (auto& slot : container->Slots) {
            slot = std::make_shared<KivoObjectContainer>();
            body->addChild(slot);
        }
        container->Body = body;
        return container;
    }
    KivoObjectPtr coin() override { return named(std::make_shared<kivo::KivoObject>(), "coin"); }

private:
    // Built with nullptr in place of a picture; the tests read only the ID, position, alpha and
    // rotation.
    static std::shared_ptr<kivo::KivoImage> image(const char* id) {
        auto img = std::make_shared<kivo::KivoImage>(nullptr);
        img->ID = id;
        return img;
    }
    static KivoObjectPtr named(KivoObjectPtr object, const char* id) {
        object->ID = id;
        return object;
    }
};

// What a player sees of a level's scenery: every thing with its kind, place
// and shade, and the coins of each container slot by slot.
using Thing = std::tuple<std::string, double, double, double>;
// The defaulted comparison is exact, doubles included, so a repeated level must match without any
// tolerance.
struct Layout {
    std::vector<Thing> things;
    std::vector<std::array<int, 3>> coins;
    bool operator==(const Layout&) const = default;
};

class SeaTest : public ::testing::Test {
protected:
    // Gives each test a new application clock, the one the coin flight test steps through
    // Singleton.
    void SetUp() override { qob::Time::init(); }

    // Seeds the generator with the level number and reads the result back as a Layout. The same
    // sea is filled again on every call, so the fixed count of things checked later also shows
    // that nothing of the previous level stays behind.
    Layout populate(int32_t level, int32_t width = 1024) {
        qob::SeededRand rand(level);
        sea.populateScenery(std::make_shared<KivoObjectContainer>(), rand, width);
        Layout layout;
        for (int i = 0; i < sea.Scenery->numChildren(); ++i) {
            auto thing = sea.Scenery->getChildAt(i);
            std::string kind = thing->ID;
            // Two children mark a coral standing on its rock, and the second child names the kind.
            // A bare container body has three children, its slots, and keeps its own ID.
            if (auto holder = std::dynamic_pointer_cast<KivoObjectContainer>(thing); holder && holder->numChildren() == 2)
                kind = holder->getChildAt(1)->ID;  // a coral on its rock
            layout.things.emplace_back(kind, thing->x(), thing->y(), thing->ColorMultRed);
        }
        for (const auto& container : sea.CoinContainers) {
            std::array<int, 3> slots{};
            for (int s = 0; s < 3; ++s) slots[s] = container->Slots[s]->numChildren();
            layout.coins.push_back(slots);
        }
        return layout;
    }

    // Makes containers that are not attached to any parent; the tests assign them to
    // sea.CoinContainers themselves, bypassing populateScenery.
    std::vector<CoinContainerPtr> containers(int n) {
        std::vector<CoinContainerPtr> list;
        for (int i = 0; i < n; ++i) list.push_back(parts->container("scenery.Piling"));
        return list;
    }

    // Declaration order matters: sea is built from field, parts and gameClock, so they must come
    // before it, and they are destroyed after it.
    KivoObjectContainer field;
    std::shared_ptr<PlainParts> parts = std::make_shared<PlainParts>();
    qob::Time gameClock;
    Sea sea{field, parts, &gameClock};
};

int total(const std::array<int, 3>& slots) { return slots[0] + slots[1] + slots[2]; }

}  // namespace

TEST_F(SeaTest, EachLevelAlwaysGetsTheSameSceneryAndCoins) {
    std::vector<Layout> first;
    // All the levels are filled once before any is repeated, so every repeat comes after other
    // levels and would reveal state carried over between them.
    for (int32_t level = 0; level < 18; ++level) first.push_back(populate(level));
    for (int32_t level = 0; level < 18; ++level) {
        const auto again = populate(level);
        EXPECT_EQ(again.things, first[level].things) << "level " << level;
        EXPECT_EQ(again.coins, first[level].coins) << "level " << level;
        const auto& layout = first[level];
        // A back row of 15 things every 70 pixels and a front row of 16 in between.
        ASSERT_EQ(layout.things.size(), 31u);
        for (size_t i = 0; i < 31; ++i) {
            const auto& [kind, x, y, shade] = layout.things[i];
            const bool back = i < 15;
            // The back row runs from 0 to 980 and the front row from -35 to 1015, so each front
            // thing is centred between two back positions, give or take the 10 pixels allowed
            // below.
            const double pos = back ? 70.0 * i : -35 + 70.0 * (i - 15);
            EXPECT_GE(x, pos - 10);
            EXPECT_LE(x, pos + 10);
            EXPECT_GE(y, back ? 770 : 850);
            EXPECT_LE(y, back ? 920 : 950);
            EXPECT_DOUBLE_EQ(shade, back ? 0.8 : 1);
        }
        int coins = 0;
        for (const auto& slots : layout.coins) coins += total(slots);
        // A level may end up without any container, and then no coin is placed; otherwise the
        // slots must add up to the full 30.
        EXPECT_EQ(coins, layout.coins.empty() ? 0 : 30);
        EXPECT_EQ(sea.CoinsRemaining, 30);
    }
    // Guards against a layout that repeats merely because the seed has no effect.
    EXPECT_NE(first[0], first[1]);
}

TEST_F(SeaTest, CoinsAreSpreadEvenlyWithTheRemainderOnTheFirstContainer) {
    struct Case {
        int containers;
        int firstCoins;
        int otherCoins;
        size_t kept;  // containers left in the set
    };
    // With 14 containers, 30 / 14 gives 2 each and a remainder of 2, so the first holds 4. With 31
    // the share is 0 for the first and one coin for each of the other 30. With 40 the set is cut
    // to 31 and then filled the same way.
    for (const Case c : {Case{15, 2, 2, 15}, Case{14, 4, 2, 14}, Case{10, 3, 3, 10}, Case{1, 30, 0, 1},
                         Case{31, 0, 1, 31}, Case{40, 0, 1, 31}}) {
        sea.CoinContainers = containers(c.containers);
        qob::SeededRand rand(3);
        sea.distributeCoins(rand);
        ASSERT_EQ(sea.CoinContainers.size(), c.kept) << c.containers;
        int placed = 0;
        for (size_t i = 0; i < c.kept; ++i) {
            const auto coins = static_cast<int>(Sea::coinsIn(*sea.CoinContainers[i]).size());
            EXPECT_EQ(coins, i == 0 ? c.firstCoins : c.otherCoins) << c.containers << " #" << i;
            placed += coins;
        }
        EXPECT_EQ(placed, 30) << c.containers;
        EXPECT_EQ(sea.CoinsRemaining, 30);
    }
}

TEST_F(SeaTest, ThreeCoinsInOneContainerFillItsThreeSlots) {
    // 30 coins over 10 containers is 3 each with no remainder, so the first container is no
    // exception here.
    sea.CoinContainers = containers(10);
    qob::SeededRand rand(5);
    sea.distributeCoins(rand);
    for (const auto& container : sea.CoinContainers) {
        std::vector<double> offsets;
        for (const auto& slot : container->Slots) {
            ASSERT_EQ(slot->numChildren(), 1);
            offsets.push_back(slot->getChildAt(0)->y());
        }
        // Sorted because the test does not care which slot holds the lower coin, only that there
        // is exactly one.
        std::sort(offsets.begin(), offsets.end());
        EXPECT_EQ(offsets, (std::vector<double>{0, 0, 1}));  // the third coin sits one pixel lower
    }
}

TEST_F(SeaTest, ARamLosesExactlyOneCoinUntilTheContainerIsEmpty) {
    sea.CoinContainers = containers(15);  // two coins each
    qob::SeededRand seeded(1);
    sea.distributeCoins(seeded);
    // Holds its own pointer, so the container stays alive after the second ram takes it out of the
    // set.
    auto rammed = sea.CoinContainers[4];
    const int before = field.numChildren();

    sea.knockContainer(rammed, seeded);
    EXPECT_EQ(sea.CoinsRemaining, 29);
    EXPECT_EQ(Sea::coinsIn(*rammed).size(), 1u);
    EXPECT_EQ(field.numChildren(), before + 1);  // the coin falls in front of everything
    EXPECT_EQ(field.getChildAt(before)->ID, "coin");
    EXPECT_EQ(sea.CoinContainers.size(), 15u);

    sea.knockContainer(rammed, seeded);  // its last coin: it leaves the set
    EXPECT_EQ(sea.CoinsRemaining, 28);
    EXPECT_EQ(sea.CoinContainers.size(), 14u);

    auto empty = parts->container("scenery.Coral1");
    // A container without coins: the ram removes it from the set, back from 15 to 14, and leaves
    // the coin count alone.
    sea.CoinContainers.push_back(empty);
    sea.knockContainer(empty, seeded);
    EXPECT_EQ(sea.CoinsRemaining, 28);
    EXPECT_EQ(sea.CoinContainers.size(), 14u);
    // The count kept by the sea agrees with the coins actually lying in containers: 14 times 2.
    EXPECT_EQ(sea.coinsInPlace(), 28);
}

TEST_F(SeaTest, TheNearestContainerIsMeasuredOnTheStageAndTiesGoToTheFirst) {
    // With no containers there is no nearest one, and the result is null.
    EXPECT_FALSE(sea.findNearestCoinContainer(0, 0));
    auto scenery = std::make_shared<KivoObjectContainer>();
    // The shift puts the bodies at 100, 300 and 500 on the stage while their own x stays 0, 200
    // and 400.
    scenery->setX(100);
    field.addChild(scenery);
    sea.CoinContainers = containers(3);
    const double xs[] = {0, 200, 400};
    for (int i = 0; i < 3; ++i) {
        sea.CoinContainers[i]->Body->setX(xs[i]);
        sea.CoinContainers[i]->Body->setY(800);
        scenery->addChild(sea.CoinContainers[i]->Body);
    }
    // Measured by their own x, 400 would be nearer to 320 than 200 is and the third would win. On
    // the stage the second, at 300, is only 20 away across.
    EXPECT_EQ(sea.findNearestCoinContainer(320, 680), sea.CoinContainers[1]);  // at 300 on the stage
    EXPECT_EQ(sea.findNearestCoinContainer(400, 800), sea.CoinContainers[1]);  // halfway: the first of the two
    EXPECT_EQ(sea.findNearestCoinContainer(9000, 0), sea.CoinContainers[2]);
}

TEST_F(SeaTest, ThirtyCoinsFlyOneEveryTwentiethOfASecond) {
    sea.CoinContainers = containers(15);
    qob::SeededRand rand(2);
    sea.distributeCoins(rand);
    // 30 coins over 1.5 s gives one every 0.05 s, which is 3 frames at 60 per second.
    sea.collectCoins(500, 250, 1.5, rand);
    std::vector<int> collectedAt{0};  // frame of each collection
    int inPlace = sea.coinsInPlace();
    EXPECT_EQ(inPlace, 29);  // the first at once
    for (int frame = 1; frame <= 100; ++frame) {
        qob::Time::Singleton->frameUpdate();
        // Adds one entry for each missing coin, so two coins leaving in the same frame are both
        // recorded.
        for (int now = sea.coinsInPlace(); inPlace > now; --inPlace) collectedAt.push_back(frame);
    }
    ASSERT_EQ(collectedAt.size(), 30u);
    // Coin k is due at k / 20 s: the frame that reaches it (3 frames per coin), never more than one late.
    for (int k = 0; k < 30; ++k) {
        EXPECT_GE(collectedAt[k], 3 * k) << k;
        EXPECT_LE(collectedAt[k], 3 * k + 1) << k;
    }
    EXPECT_LE(collectedAt.back(), 90);  // all within 1.5 s
    sea.CoinContainers.clear();
    sea.collectCoins(0, 0, 1.5, rand);  // nothing to collect
}

TEST_F(SeaTest, WavesAndSunbeamsSwellWrapAndTilt) {
    sea.addDecorations(1024);
    ASSERT_EQ(sea.Sunbeams.size(), 20u);
    ASSERT_EQ(sea.Waves.size(), 20u);
    // Back to front: sunbeams, the surface band, its gradient, the waves.
    ASSERT_EQ(field.numChildren(), 42);
    // Indices 0 to 19 are sunbeams, 20 the band, 21 the gradient and 22 to 41 the waves.
    EXPECT_EQ(field.getChildAt(0)->ID, "sunbeam");
    EXPECT_EQ(field.getChildAt(21)->ID, "gradient");
    EXPECT_EQ(field.getChildAt(21)->y(), 60);
    EXPECT_EQ(field.getChildAt(41)->ID, "wave");
    for (const auto& wave : sea.Waves) EXPECT_EQ(wave.Anim->y(), 60);
    for (const auto& beam : sea.Sunbeams) EXPECT_EQ(beam.Image->y(), 58);

    struct Case {
        double phase, delta;
        double wavePhase, waveScale;  // the wave after one step
        double beamPhase, beamAlpha, beamRotation;
    };
    // A wave's phase moves by the full delta and wraps at 1: 0.9 + 0.2 becomes 0.1. Its height
    // rises to 1 at phase 0.5 and falls again, so 0.25 and 0.75 both give 0.5. A sunbeam moves at
    // half that rate: 0.25 + 0.5 / 2 = 0.5, with alpha 0.6 and rotation 5. In the last two cases
    // it reaches exactly 1 and starts again from 0.
    for (const Case c : {Case{0, 0.25, 0.25, 0.5, 0.125, 0.15, 1.25}, Case{0.25, 0.5, 0.75, 0.5, 0.5, 0.6, 5},
                         Case{0.9, 0.2, 0.1, 0.2, 0, 0, 0}, Case{0.5, 1.0, 0.5, 1, 0, 0, 0}}) {
        for (auto& w : sea.Waves) w.Phase = c.phase;
        for (auto& b : sea.Sunbeams) b.Phase = c.phase;
        // A position outside the range waves are placed in, so any jump on wrapping is certain to
        // be noticed.
        sea.Waves[0].Anim->setX(5000);
        sea.updateDecorations(c.delta);
        const auto& wave = sea.Waves[0];
        const auto& beam = sea.Sunbeams[0];
        EXPECT_NEAR(wave.Phase, c.wavePhase, 1e-12) << c.phase;
        EXPECT_NEAR(wave.Anim->scaleY(), c.waveScale, 1e-12) << c.phase;
        EXPECT_EQ(wave.Anim->x() == 5000, c.phase + c.delta < 1) << "a wrapped wave jumps elsewhere";
        EXPECT_NEAR(beam.Phase, c.beamPhase, 1e-12) << c.phase;
        EXPECT_NEAR(beam.Image->alpha, c.beamAlpha, 1e-12) << c.phase;
        EXPECT_NEAR(beam.Image->rotation(), c.beamRotation, 1e-12) << c.phase;
    }
    for (const auto& wave : sea.Waves) {
        // The last case wrapped every wave, so the first has also left 5000 and is back within 10
        // pixels of the screen's edges.
        EXPECT_GE(wave.Anim->x(), -10);
        EXPECT_LT(wave.Anim->x(), 1034);
    }
}

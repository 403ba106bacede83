/*
 * Lays out and animates the sea: waves and sunbeams that cycle through phases, two rows of
 * scenery, and the coins placed in it. updateDecorations advances what addDecorations created.
 * populateScenery collects the coin containers through chooseThing and then fills them;
 * knockContainer and collectCoins later move coins from the containers' slots into Field.
 * CoinContainers is the state these methods share, and knockContainer drops a container from it
 * when the last coin goes. Decorations draw on QOBUtil's random numbers, scenery and coins on the
 * SeededRand passed in.
 */
#include "gulpo/Sea.h"

#include <algorithm>

#include "gulpo/Sounds.h"
#include "kivo/display/KivoQuad.h"
#include "qob/QOBUtil.h"
#include "qob/SeededRand.h"
#include "qob/Time.h"
#include "qob/easing/EaseAny.h"
#include "qob/easing/Easers.h"

namespace gulpo {

namespace {

constexpr double SUNBEAM_TOP = 58;
constexpr double BACK_ROW_SHADE = 0.8;
constexpr double CORAL_ON_ROCK = -154;

// Rises from 0 to 1 over the first half of the phase and falls back over the second.
double swell(double phase) { return phase < 0.5 ? 2 * phase : 1 - (phase - 0.5) * 2; }

}  // namespace

// knockContainer runs its eases on gameClock, while collectCoins uses qob::Time::Singleton, so
// collecting does not depend on the game clock.
Sea::Sea(kivo::KivoObjectContainer& field, std::shared_ptr<SceneryParts> parts, qob::Time* gameClock)
    : Field(field), Parts(std::move(parts)), GameClock(gameClock) {}

// ---- permanent decorations --------------------------------------------------

void Sea::addDecorations(int32_t width) {
    Width = width;
    // The product is truncated to a whole number, so a narrow field can get no beams at all.
    const auto count = static_cast<size_t>(width * SunbeamDensity);
    for (size_t i = 0; i < count; ++i) {
        // A random starting phase keeps the beams from swelling in step; the waves below do the
        // same.
        Sunbeam beam{Parts->sunbeam(), qob::QOBUtil::randFloat(1)};
        beam.Image->setX(qob::QOBUtil::randRangeFloat(-10, width + 10));
        beam.Image->setY(SUNBEAM_TOP);
        beam.Image->setScaleY(1.5);
        Field.addChild(beam.Image);
        Sunbeams.push_back(std::move(beam));
    }

    Field.addChild(std::make_shared<kivo::KivoQuad>(width, static_cast<uint32_t>(SurfaceHeight), SurfaceColor));

    auto gradient = Parts->surfaceGradient();
    gradient->setY(SurfaceHeight);
    const auto& texture = gradient->texture();
    // Stretches the gradient over the whole field: a texture 64 wide on a field of 1280 gets scale
    // 20. Without a texture or with zero width the scale is left alone, which also avoids dividing
    // by zero.
    if (texture && texture->Width > 0) gradient->setScaleX(static_cast<double>(width) / texture->Width);
    Field.addChild(gradient);

    const auto waves = static_cast<size_t>(width * WaveDensity);
    for (size_t i = 0; i < waves; ++i) {
        Wave wave{Parts->wave(), qob::QOBUtil::randFloat(1)};
        wave.Anim->setX(qob::QOBUtil::randRangeFloat(-10, width + 10));
        wave.Anim->setY(SurfaceHeight);
        Field.addChild(wave.Anim);
        Waves.push_back(std::move(wave));
    }
}

void Sea::scatter(kivo::KivoObject& object, double& phase, int32_t width) {
    // Brings the phase back below 1 and moves the object once per completed cycle: 2.3 gives two
    // moves and ends near 0.3. swell() is 0 at both ends of a cycle, so the jump happens while the
    // object is flat or transparent.
    while (phase >= 1) {
        object.setX(qob::QOBUtil::randRangeFloat(-10, width + 10));
        phase -= 1;
    }
}

void Sea::updateDecorations(double delta) {
    for (auto& wave : Waves) {
        wave.Phase += delta * WaveSpeed;
        scatter(*wave.Anim, wave.Phase, Width);
        wave.Anim->setScaleY(swell(wave.Phase));
    }
    for (auto& beam : Sunbeams) {
        beam.Phase += delta * SunbeamSpeed;
        scatter(*beam.Image, beam.Phase, Width);
        // Opacity peaks at 0.6 in mid-cycle, while the rotation grows over the whole cycle and
        // starts again from 0 when the phase wraps.
        beam.Image->alpha = 0.6 * swell(beam.Phase);
        beam.Image->setRotation(beam.Phase * SunbeamAngle);
    }
}

// ---- a level's scenery ------------------------------------------------------

kivo::KivoObjectPtr Sea::chooseThing(qob::SeededRand& rand) {
    // One draw decides the kind: half are plain rocks, and a sixth each are pilings, first corals
    // and second corals. For example, 0.6 gives a piling and 0.7 a "scenery.Coral1".
    const double r = rand.random();
    if (r < 0.5) return Parts->rock();
    if (r < 2.0 / 3) {
        auto piling = Parts->container("scenery.Piling");
        CoinContainers.push_back(piling);
        return piling->Body;
    }
    // Coral stands on a rock, so both go into one holder that is placed as a unit. Only the coral
    // is recorded as a coin container.
    auto holder = std::make_shared<kivo::KivoObjectContainer>();
    holder->addChild(Parts->rock());
    auto coral = Parts->container(r < 5.0 / 6 ? "scenery.Coral1" : "scenery.Coral2");
    coral->Body->setY(CORAL_ON_ROCK);
    holder->addChild(coral->Body);
    CoinContainers.push_back(coral);
    return holder;
}

void Sea::populateScenery(const std::shared_ptr<kivo::KivoObjectContainer>& scenery, qob::SeededRand& rand,
                          int32_t width) {
    Scenery = scenery;
    CoinContainers.clear();
    // The back row is added first, so the front row follows it in child order. The order of the
    // random draws is part of the layout: an added or moved draw changes everything placed after
    // it for the same seed.
    for (int32_t pos = 0; pos < width; pos += 70) {
        auto thing = chooseThing(rand);
        thing->setShade(BACK_ROW_SHADE);
        Scenery->addChild(thing);
        thing->setX(pos + rand.randRange(-10, 10));
        thing->setY(rand.randRange(770, 920));
    }
    // Starting at -35, half a step, staggers this row against the back one. At width 1400 the back
    // row has 20 things and this one 21.
    for (int32_t pos = -35; pos < width; pos += 70) {
        auto thing = chooseThing(rand);
        Scenery->addChild(thing);
        thing->setX(pos + rand.randRange(-10, 10));
        thing->setY(rand.randRange(850, 950));
    }
    // Has to come last, since it shares the coins among the containers both rows have recorded.
    distributeCoins(rand);
}

void Sea::distributeCoins(qob::SeededRand& rand) {
    CoinsRemaining = StartingCoins;
    const auto count = static_cast<int32_t>(CoinContainers.size());
    if (count == 0) return;
    // With 30 coins and 8 containers each gets 3, and the first also takes the remaining 6, so 9
    // in all. The minimum of 1 matters when containers outnumber coins and the division gives 0.
    const int32_t perContainer = std::max(1, StartingCoins / count);
    const int32_t remainder = StartingCoins - perContainer * count;
    int32_t coinsLeft = StartingCoins;
    bool first = true;
    const auto handled = CoinContainers;  // containers without coins leave the set on the way
    for (const auto& container : handled) {
        if (coinsLeft == 0) {
            removeContainer(container.get());
            continue;
        }
        // 1, 2 or 3; the generator's largest output gives 4, which starts at slot 1.
        int32_t slot = rand.randRange(1, 4);
        if (slot > 3) slot = 1;
        const int32_t coins = perContainer + (first ? remainder : 0);
        first = false;
        for (int32_t k = 0; k < coins && coinsLeft > 0; ++k) {
            auto coin = Parts->coin();
            coin->setY(k == 0 ? 0 : k - 1);
            container->Slots[slot - 1]->addChild(coin);
            // Slots are numbered from 1 and used in turn: 1, 2, 3, then 1 again.
            slot = slot % 3 + 1;
            --coinsLeft;
        }
    }
}

// ---- coins ------------------------------------------------------------------

std::vector<kivo::KivoObjectPtr> Sea::coinsIn(const CoinContainer& container) {
    // Gathers the coins into a separate list, so callers can shuffle it or move coins to another
    // parent without disturbing the loop over the slots.
    std::vector<kivo::KivoObjectPtr> coins;
    for (const auto& slot : container.Slots) {
        if (!slot) continue;
        for (int i = 0; i < slot->numChildren(); ++i) coins.push_back(slot->getChildAt(i));
    }
    return coins;
}

int32_t Sea::coinsInPlace() const {
    size_t total = 0;
    for (const auto& container : CoinContainers) total += coinsIn(*container).size();
    return static_cast<int32_t>(total);
}

void Sea::removeContainer(const CoinContainer* container) {
    std::erase_if(CoinContainers, [container](const CoinContainerPtr& c) { return c.get() == container; });
}

CoinContainerPtr Sea::findNearestCoinContainer(double xpos, double ypos) const {
    CoinContainerPtr nearest;
    double best = 0;
    for (const auto& container : CoinContainers) {
        const auto origin = container->Body->localToGlobal();
        const double dx = origin.x - xpos, dy = origin.y - ypos;
        // Squared distance is enough for comparing, so no root is taken. On a tie the earlier
        // container wins, and with no containers the result is null.
        const double distance = dx * dx + dy * dy;
        if (!nearest || distance < best) {
            nearest = container;
            best = distance;
        }
    }
    return nearest;
}

void Sea::knockContainer(const CoinContainerPtr& container, qob::SeededRand& rand) {
    if (!container) return;
    // Starts before the coins are looked at, so an empty container still reacts to the knock.
    GameClock->ease(container->Body, qob::Easers::sine4decay, 0.5)->add("rotation", 0, 30);
    auto coins = coinsIn(*container);
    if (coins.empty()) {
        removeContainer(container.get());
        return;
    }
    --CoinsRemaining;
    Sounds::play(Sounds::Coin);
    rand.arrayShuffle(coins);
    auto coin = Field.adoptChild(coins.front());
    GameClock->ease(coin, qob::Easers::linear, 1, qob::EaseAny::REMOVE)
        ->add("y", coin->y(), coin->y() + 200)
        ->add("rotation", coin->rotation(), 600);
    // The list was gathered before the coin was moved to Field, so a size of 1 means that was the
    // last one.
    if (coins.size() == 1) removeContainer(container.get());
}

void Sea::collectCoins(double destX, double destY, double collectTime, qob::SeededRand& rand) {
    auto coins = std::make_shared<std::vector<kivo::KivoObjectPtr>>();
    for (const auto& container : CoinContainers) {
        auto held = coinsIn(*container);
        coins->insert(coins->end(), held.begin(), held.end());
    }
    if (coins->empty()) return;
    // Spreads the starts over collectTime: 30 coins in 1.5 seconds start 0.05 apart. The empty
    // check above keeps this from dividing by zero.
    const double interval = collectTime / static_cast<double>(coins->size());
    rand.arrayShuffle(*coins);
    const double start = qob::Time::Singleton ? qob::Time::Singleton->CurrTime : 0;
    collectOne(std::move(coins), destX, destY, start, interval, 0);
}

void Sea::collectOne(std::shared_ptr<std::vector<kivo::KivoObjectPtr>> coins, double destX, double destY,
                     double start, double interval, int collected) {
    Sounds::play(Sounds::Coin);
    // Takes from the back of the shuffled list, which is shared by the whole chain of calls and
    // shrinks by one each time. The list must not be empty here; collectCoins and the check before
    // rescheduling see to that.
    auto coin = Field.adoptChild(coins->back());
    coins->pop_back();
    qob::EaseAny::start(coin, qob::Easers::accel, 0.3, qob::EaseAny::REMOVE)
        ->add("x", coin->x(), destX)
        ->add("y", coin->y(), destY);
    auto* clock = qob::Time::Singleton;
    if (coins->empty() || !clock) return;
    // Each coin is due a whole number of intervals after the first, so the
    // clock's rounding to frames never adds up over thirty coins.
    const int next = collected + 1;
    auto call = std::make_shared<std::function<void()>>(
        [this, coins, destX, destY, start, interval, next] { collectOne(coins, destX, destY, start, interval, next); });
    // A coin that is already overdue gets a delay of 0, not a negative one.
    clock->callAfter(call, std::max(0.0, start + next * interval - clock->CurrTime));
}

}  // namespace gulpo

// The play field's sea: the permanent decorations (surface band, gradient,
// waves and sunbeams), each level's seeded scenery along the floor, and the
// coins spread over the pilings and corals.

#include <cmath>
#include <limits>

#include "gulpo/assets/Sounds.h"
#include "gulpo/play/Gameplay.h"
#include "kivo/display/KivoQuad.h"
#include "qob/QOBUtil.h"
#include "qob/easing/Easers.h"

namespace gulpo {

using qob::Easers;

namespace {

// Rises from 0 to 1 over the first half of the phase and sinks back.
double triangle(double phase) { return phase < 0.5 ? 2 * phase : 1 - (phase - 0.5) * 2; }

// Somewhere along a screen `width` wide, or a little beyond its edges.
double randomX(int32_t width) { return qob::QOBUtil::randRangeFloat(-10, width + 10); }

}  // namespace

// ---- permanent decorations -------------------------------------------------------------

void Gameplay::createDecorations() {
    const double w = Screen.Width;
    const int count = static_cast<int>(w * SunbeamDensity);
    Sunbeams.clear();
    for (int i = 0; i < count; ++i) {
        // A random starting phase keeps the beams out of step with one another.
        Sunbeam beam{Assets->image(AssetNames::Sunbeam), qob::QOBUtil::randFloat(1)};
        beam.Image->setX(randomX(Screen.Width));
        beam.Image->setY(SurfaceHeight - 2);
        beam.Image->setScaleY(1.5);
        addChild(beam.Image);
        Sunbeams.push_back(beam);
    }

    // The band is added after the sunbeams, so it is drawn over their upper ends, which start 2
    // pixels above its lower edge.
    addChild(
        std::make_shared<kivo::KivoQuad>(static_cast<uint32_t>(w), static_cast<uint32_t>(SurfaceHeight), 0x33CCFF));

    auto gradient = Assets->image(AssetNames::SurfaceGradient);
    gradient->setY(SurfaceHeight);
    const auto bounds = gradient->getLocalBounds();
    // Stretches the picture to the full screen width: a gradient 4 wide on a screen 800 wide gets
    // a scale of 200. With no bounds or a zero width it is treated as 1 wide, which also avoids
    // dividing by zero.
    gradient->setScaleX(bounds && bounds->width > 0 ? w / bounds->width : w);
    addChild(gradient);

    Waves.clear();
    for (int i = 0; i < static_cast<int>(w * WaveDensity); ++i) {
        Wave wave{Assets->anim(AssetNames::Wave, *OwnClock), qob::QOBUtil::randFloat(1)};
        wave.Anim->setX(randomX(Screen.Width));
        wave.Anim->setY(SurfaceHeight);
        addChild(wave.Anim);
        Waves.push_back(wave);
    }
}

// Each wave and beam runs its own phase from 0 to 1 and jumps to a new random place when the phase
// wraps. The triangle is 0 at both ends of the phase, so a wave is flat and a beam fully
// transparent around the jump, and it is hardly seen. The loops, rather than a single test, bring
// the phase back below 1 even after a very long frame.
void Gameplay::updateDecorations(double d) {
    for (auto& wave : Waves) {
        wave.Phase += d * WaveSpeed;
        while (wave.Phase >= 1) {
            wave.Anim->setX(randomX(Screen.Width));
            wave.Phase -= 1;
        }
        wave.Anim->setScaleY(triangle(wave.Phase));
    }
    for (auto& beam : Sunbeams) {
        beam.Phase += d * SunbeamSpeed;
        while (beam.Phase >= 1) {
            beam.Image->setX(randomX(Screen.Width));
            beam.Phase -= 1;
        }
        // Opacity peaks at 0.6 in mid-phase; at phase 0.25 it is 0.6 * 0.5 = 0.3. The rotation
        // grows through the whole phase and starts again at 0 while the beam is invisible.
        beam.Image->alpha = 0.6 * triangle(beam.Phase);
        beam.Image->setRotation(beam.Phase * SunbeamAngle);
    }
}

// ---- scenery and coins -----------------------------------------------------------------

kivo::KivoObjectPtr Gameplay::chooseSceneryThing() {
    // One draw decides the kind: below 1/2 a bare rock, up to 2/3 a piling, up to 5/6 a rock with
    // the first coral, above that the second coral. So 0.6 gives a piling and 0.75 the first
    // coral.
    const double r = Rand->random();
    if (r < 0.5) return Assets->image(AssetNames::Rock);
    if (r < 2.0 / 3) {
        auto piling = Assets->anim(AssetNames::Piling, *OwnClock);
        CoinContainers.push_back(piling);
        return piling;
    }
    auto holder = std::make_shared<kivo::KivoObjectContainer>();
    holder->addChild(Assets->image(AssetNames::Rock));
    auto coral = Assets->anim(r < 5.0 / 6 ? AssetNames::Coral1 : AssetNames::Coral2, *OwnClock);
    coral->setY(-154);
    holder->addChild(coral);
    // The coral is listed, not the holder that is returned, because the coin slots are looked up
    // as parts of the listed object. A listed container may therefore sit one level deeper than
    // the scenery's direct children.
    CoinContainers.push_back(coral);
    return holder;
}

// Lays out the two rows, then deals the coins. Everything random here comes from Rand, so adding,
// dropping or reordering a draw changes the layout that a given seed produces.
void Gameplay::populateScenery() {
    CoinContainers.clear();
    const double w = Screen.Width;
    // The back row goes in first and is shaded, so the front row is drawn over it.
    for (double pos = 0; pos < w; pos += 70) {
        auto thing = chooseSceneryThing();
        thing->setShade(0.8);
        Scenery->addChild(thing);
        thing->setX(pos + Rand->randRange(-10, 10));
        thing->setY(Rand->randRange(770, 920));
    }
    // The front row starts half a step to the left, which puts its things over the gaps of the
    // back row.
    for (double pos = -35; pos < w; pos += 70) {
        auto thing = chooseSceneryThing();
        Scenery->addChild(thing);
        thing->setX(pos + Rand->randRange(-10, 10));
        thing->setY(Rand->randRange(850, 950));
    }

    const int count = static_cast<int>(CoinContainers.size());
    CoinsRemaining = StartingCoins;
    if (count == 0) return;
    // An even share for each container, with what the division leaves over going to the first. For
    // example, 20 coins over 6 containers make 3 each and 2 over: the first gets 5, the others 3.
    const int perContainer = std::max(1, StartingCoins / count);
    int remainder = StartingCoins - perContainer * count;
    int coinsLeft = StartingCoins;
    for (size_t i = 0; i < CoinContainers.size();) {
        auto& container = *CoinContainers[i];
        if (coinsLeft == 0) {
            // Containers reached after the coins have run out leave the list. The index stays put,
            // because the next container moves into the freed place.
            CoinContainers.erase(CoinContainers.begin() + static_cast<long>(i));
            continue;
        }
        // The largest output of the generator gives 4; there is no fourth slot, so it means 3.
        int slot = std::min(Rand->randRange(1, 4), 3);
        const int coins = perContainer + remainder;
        remainder = 0;
        for (int k = 0; k < coins && coinsLeft > 0; ++k) {
            auto coin = Assets->image(AssetNames::Coin);
            coin->setY(k == 0 ? 0 : k - 1);
            if (auto holder = GameAssets::part(container, "coin" + std::to_string(slot)))
                if (auto* slotContainer = dynamic_cast<kivo::KivoObjectContainer*>(holder.get()))
                    slotContainer->addChild(coin);
            // Goes round the three slots: starting at 2, the coins go to 2, 3, 1, 2 and so on.
            slot = slot % 3 + 1;
            --coinsLeft;
        }
        ++i;
    }
}

// Gathers the coins still hanging in a container, slot by slot, passing over slots it lacks. The
// coins stay where they are; a caller that takes one must move it to another parent, or it will be
// found again next time.
std::vector<kivo::KivoObjectPtr> Gameplay::coinsOf(kivo::KivoObjectContainer& container) {
    std::vector<kivo::KivoObjectPtr> coins;
    for (const char* name : {"coin1", "coin2", "coin3"}) {
        auto slot = GameAssets::part(container, name);
        auto* holder = dynamic_cast<kivo::KivoObjectContainer*>(slot.get());
        if (!holder) continue;
        for (int i = 0; i < holder->numChildren(); ++i) coins.push_back(holder->getChildAt(i));
    }
    return coins;
}

// The position is given in the play field's own coordinates, so each container's origin is
// converted to them first. Comparing squared distances gives the same winner without a root. On a
// tie the earlier container wins, and the result is null when the list is empty.
kivo::KivoObjectContainerPtr Gameplay::findNearestCoinContainer(double xpos, double ypos) {
    kivo::KivoObjectContainerPtr nearest;
    double best = std::numeric_limits<double>::infinity();
    for (const auto& container : CoinContainers) {
        const kivo::Point p = globalToLocal(container->localToGlobal());
        const double distance = (p.x - xpos) * (p.x - xpos) + (p.y - ypos) * (p.y - ypos);
        if (distance < best) {
            best = distance;
            nearest = container;
        }
    }
    return nearest;
}

void Gameplay::knockContainer(const kivo::KivoObjectContainerPtr& container) {
    OwnClock->ease(container, Easers::sine4decay, 0.5)->add("rotation", 0, 30);
    auto coins = coinsOf(*container);
    auto leave = [this, &container] {
        auto it = std::find(CoinContainers.begin(), CoinContainers.end(), container);
        if (it != CoinContainers.end()) CoinContainers.erase(it);
    };
    if (coins.empty()) {
        leave();
        return;
    }
    --CoinsRemaining;
    Sounds::play(Sounds::Coin);
    // Shuffling and then taking the front picks a random coin.
    Rand->arrayShuffle(coins);
    auto coin = coins.front();
    // The coin changes parent before the ease reads its position, since coordinates are relative
    // to the parent.
    adoptChild(coin);
    OwnClock->ease(coin, Easers::linear, 1, qob::EaseAny::REMOVE)
        ->add("y", coin->y(), coin->y() + 200)
        ->add("rotation", coin->rotation(), 600);
    // The coins were counted before this one was taken, so a size of 1 means the container is now
    // empty and must no longer be found as a target.
    if (coins.size() == 1) leave();
}

void Gameplay::collectCoins(double destX, double destY, double collectTime) {
    auto coins = std::make_shared<std::vector<kivo::KivoObjectPtr>>();
    for (const auto& container : CoinContainers) {
        auto held = coinsOf(*container);
        coins->insert(coins->end(), held.begin(), held.end());
    }
    // Leaving here keeps the division below from having a zero divisor and ensures that
    // collectOneCoin starts with at least one coin.
    if (coins->empty()) return;
    // The first coin flies at once, the others one interval apart: 10 coins in 2 seconds leave
    // every 0.2 seconds, the last at 1.8.
    const double interval = collectTime / static_cast<double>(coins->size());
    Rand->arrayShuffle(*coins);
    collectOneCoin(coins, destX, destY, interval);
}

// Sends off the last coin of the shared list and queues itself for the next one until the list is
// empty. The list must not be empty on entry. It runs on the global clock, not on the play field's
// own.
void Gameplay::collectOneCoin(std::shared_ptr<std::vector<kivo::KivoObjectPtr>> coins, double destX, double destY,
                              double interval) {
    Sounds::play(Sounds::Coin);
    auto coin = coins->back();
    coins->pop_back();
    adoptChild(coin);
    qob::Time::Singleton->ease(coin, Easers::accel, 0.3, qob::EaseAny::REMOVE)
        ->add("x", coin->x(), destX)
        ->add("y", coin->y(), destY);
    if (coins->empty()) return;
    // The queued call holds the coin list but only a weak pointer to the play field, so it neither
    // keeps the field alive nor touches it once it is gone.
    std::weak_ptr<Gameplay> weak = weak_from_this();
    qob::Time::Singleton->callAfter(qob::makeCallback([weak, coins, destX, destY, interval] {
                                        if (auto game = weak.lock())
                                            game->collectOneCoin(coins, destX, destY, interval);
                                    }),
                                    interval);
}

}  // namespace gulpo

#pragma once
// The sea of the play field and its coins. Two kinds of decoration: the
// permanent ones (the surface band and its gradient, waves on the surface
// line, sunbeams hanging from it), which swell, fade and tilt on their own,
// and the scenery of a level: two rows of rocks, pilings and corals along the
// floor, laid out by the level's seeded generator so that a level always looks
// the same. Pilings and corals hold the level's 30 coins; a ram knocks one
// loose for good, and those left at the end fly to the level's button.
//
// The play field owns one Sea and calls it in its own order: decorations
// once, their animation every game-clock update, the scenery at each level
// start, and the coin operations when the shark rams or the level ends.

#include <memory>
#include <vector>

#include "gulpo/CoinContainer.h"
#include "gulpo/SceneryParts.h"
#include "kivo/display/KivoImage.h"
#include "kivo/display/KivoObjectContainer.h"

namespace qob {
class SeededRand;
class Time;
}  // namespace qob

namespace gulpo {

class Sea {
public:
    static constexpr double SurfaceHeight = 60;
    static constexpr double WaveDensity = 0.02;
    static constexpr double WaveSpeed = 1;
    static constexpr double SunbeamDensity = 0.02;
    static constexpr double SunbeamSpeed = 0.5;
    static constexpr double SunbeamAngle = 10;
    static constexpr int32_t StartingCoins = 30;
    static constexpr uint32_t SurfaceColor = 0x33CCFF;

    struct Sunbeam {
        std::shared_ptr<kivo::KivoImage> Image;
        double Phase = 0;
    };
    struct Wave {
        kivo::KivoObjectPtr Anim;
        double Phase = 0;
    };

    // `field` is the play field the sea draws into and whose game clock
    // `gameClock` drives the wobbles and falling coins.
    Sea(kivo::KivoObjectContainer& field, std::shared_ptr<SceneryParts> parts, qob::Time* gameClock);

    std::vector<Sunbeam> Sunbeams;
    std::vector<Wave> Waves;
    std::shared_ptr<kivo::KivoObjectContainer> Scenery;
    // The containers that may still hold coins, in the order they were laid out.
    std::vector<CoinContainerPtr> CoinContainers;
    int32_t CoinsRemaining = StartingCoins;

    // Sunbeams, surface band, gradient and waves, added to the field in that
    // order across `width` logical pixels (unseeded positions and phases).
    void addDecorations(int32_t width);
    // One game-clock step of the waves and sunbeams.
    void updateDecorations(double delta);

    // Lays out the level's two rows into `scenery` and spreads the coins,
    // drawing every number from `rand` in a fixed order.
    void populateScenery(const std::shared_ptr<kivo::KivoObjectContainer>& scenery, qob::SeededRand& rand,
                         int32_t width);
    // Spreads 30 coins over the containers; containers that get none leave the set.
    void distributeCoins(qob::SeededRand& rand);

    // The container whose origin on the stage lies nearest to the point; none when none is left.
    CoinContainerPtr findNearestCoinContainer(double xpos, double ypos) const;
    // The rammed container wobbles and loses one coin, which falls out of it.
    void knockContainer(const CoinContainerPtr& container, qob::SeededRand& rand);
    // Flies every coin still in place to the point within `collectTime` seconds (application clock).
    void collectCoins(double destX, double destY, double collectTime, qob::SeededRand& rand);

    // Every coin still in the slots of one container, slot by slot.
    static std::vector<kivo::KivoObjectPtr> coinsIn(const CoinContainer& container);
    int32_t coinsInPlace() const;

private:
    kivo::KivoObjectPtr chooseThing(qob::SeededRand& rand);
    void removeContainer(const CoinContainer* container);
    void collectOne(std::shared_ptr<std::vector<kivo::KivoObjectPtr>> coins, double destX, double destY,
                    double start, double interval, int collected);
    void scatter(kivo::KivoObject& object, double& phase, int32_t width);

    kivo::KivoObjectContainer& Field;
    std::shared_ptr<SceneryParts> Parts;
    qob::Time* GameClock;
    int32_t Width = 1024;
};

}  // namespace gulpo

#pragma once
// A seeded random player for the real game (GulpoGame), for long soak runs.
//
// It plays only through the runtime's input (runtime::Input: the path real
// mouse, touch and key events take, so --record writes what it did) at
// window positions read from the scene graph, one input event per frame.
// Most of the time it plays with a purpose: on the title screen it presses
// the lowest level it has not finished yet (a random unlocked one once all
// are done); in play it waits for the wish, grabs the wanted munchie and
// drags it onto the shark. Mixed in, at random: taps and drags across the
// whole screen, touches, wrong items fed to the shark, pause and resume (by
// the pause button or Escape), back to the menu, key presses, window
// resizes, and taps during screen transitions and the reward.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "gulpo/progress/SaveData.h"
#include "kivo/Matrix3D.h"

namespace kivo {
class KivoObject;
}
namespace gulpo {
class Gameplay;
}

namespace gulposoak {

class SoakPlayer {
public:
    // A calm player (`calm` true) plays with a purpose only: it finishes
    // levels in order and pauses each level once, halfway, for a second and
    // a half, with no random input at all (for scripts that must reach the
    // game's screens in a known order).
    explicit SoakPlayer(uint64_t seed, bool calm = false);

    // Decides and sends this frame's input; run it as a NativeApp frame-start hook.
    void frame();

    using LevelCounts = std::array<int, gulpo::SaveData::NumLevels>;
    const LevelCounts& levelsStarted() const { return started_; }
    const LevelCounts& levelsCompleted() const { return completed_; }
    int levelsEverCompleted() const;
    // Called when a level has been completed (the reward starts), with the level.
    std::function<void(int)> onLevelCompleted;
    // Called with what just showed: "title", "play <level>", "eaten", "pause",
    // "resume", "menu", "reward <level>", "resize <w>x<h>", "resize back".
    std::function<void(const std::string&)> onMoment;

    // What the player did, by kind.
    struct Counts {
        int64_t feeds = 0;    // wanted munchies dragged onto the shark
        int64_t eaten = 0;    // items the play field counted as eaten
        int64_t wrong = 0;    // other munchies dragged onto the shark on purpose
        int64_t taps = 0;     // random presses
        int64_t drags = 0;    // random drags across the screen
        int64_t touches = 0;  // random touch strokes
        int64_t keys = 0;     // random key presses
        int64_t pauses = 0;   // pause button or Escape
        int64_t resumes = 0;  // the dialog's resume button
        int64_t menus = 0;    // the dialog's menu button
        int64_t resizes = 0;  // window size changes
        int64_t levelPresses = 0;
    };
    const Counts& counts() const { return counts_; }
    // Where an object of the game (its origin, the centre of its bounds) shows in the window.
    static kivo::Point windowOrigin(kivo::KivoObject& object);
    static kivo::Point windowCentre(kivo::KivoObject& object);

    // The longest run of frames spent in a level without an item eaten.
    int64_t longestStall() const { return longestStall_; }

private:
    using Step = std::function<void()>;

    void hookScreens();
    void observe();
    void decide();
    void onTitle();
    void onPauseDialog();
    void onPlay();
    bool feed(bool right);
    static int lettersHalf(gulpo::Gameplay& game);

    // Input, queued one event per frame.
    void tap(const kivo::Point& p);
    void dragTo(std::function<kivo::Point()> from, std::function<kivo::Point()> to, int moves);
    void randomDrag();
    void randomTouch();
    void randomKey();
    void pressKey(uint32_t keyCode);
    void randomResize();
    void restoreSize();

    kivo::Point randomPoint();
    bool chance(double p);
    int between(int lo, int hi);

    void moment(const std::string& what) {
        if (onMoment) onMoment(what);
    }

    std::mt19937_64 rng_;
    bool calm_ = false;
    bool pausedThisLevel_ = false;
    std::deque<Step> steps_;
    int64_t frame_ = 0;
    int64_t wait_ = 0;
    bool hooked_ = false;
    bool wasRunning_ = false;
    const void* title_ = nullptr;  // the title screen last seen
    int64_t titleSince_ = 0;
    bool rewardPending_ = false;
    const void* dialog_ = nullptr;
    int64_t dialogSince_ = 0;
    int lettersLeft_ = 0;
    int64_t lastProgress_ = 0;
    int64_t longestStall_ = 0;
    bool resized_ = false;
    int64_t resizedUntil_ = 0;
    LevelCounts started_{};
    LevelCounts completed_{};
    Counts counts_;
};

}  // namespace gulposoak

/*
 * Drives the shark through a cycle of wishing, eating and, when no letters are left, a final
 * frenzy. setHunger fetches a wish from the play field, shows and speaks it; eat clears it and
 * queues either the next wish or the frenzy a second later. Per-frame work in update covers only
 * patrol, mouth and bubble placement, while lunges, spins and fades are eases whose end callbacks
 * start the next step. HungryFor, Moving and FinalFrenzy tie these together: late callbacks test
 * them, or a weak pointer, before acting.
 */
#include "gulpo/play/Shark.h"

#include <algorithm>
#include <cmath>

#include "gulpo/assets/Sounds.h"
#include "gulpo/play/Gameplay.h"
#include "kivo/display/KivoEmitter.h"
#include "qob/QOBUtil.h"
#include "qob/easing/Easers.h"

namespace gulpo {

using qob::Easers;

namespace {

double roundHalfUp(double v) { return std::floor(v + 0.5); }

}  // namespace

Shark::Shark(Gameplay& game) : Game(game), Clock(game.clock()) {
    GameAssets& assets = game.assets();
    SharkImageHolder = std::make_shared<kivo::KivoObjectContainer>();
    addChild(SharkImageHolder);
    SharkImage = assets.anim(AssetNames::Shark, Clock);
    SharkImage->setX(-PictureBehind);
    SharkImageHolder->addChild(SharkImage);

    ThoughtBubble = assets.anim(AssetNames::ThoughtBubble, Clock);
    ThoughtBubble->visible = false;
    addChild(ThoughtBubble);
    HungerText = GameAssets::part(*ThoughtBubble, "ThoughtLetter");

    HeadOpen = GameAssets::part(*SharkImage, "head_open");
    HeadClosed = GameAssets::part(*SharkImage, "head_closed");
    Fin = GameAssets::part(*SharkImage, "fin");
    Tail = GameAssets::part(*SharkImage, "tail");
    if (HeadOpen) HeadOpen->visible = false;

    if (auto crumbs = assets.effect(AssetNames::LetterChunks))
        ChunkEffect = std::make_shared<kivo::KivoEmitter>(crumbs, 0, &Clock);

    // The fin and the tail pulse for the shark's whole life.
    if (Fin) Clock.ease(Fin, Easers::sine, 1.6)->add("scaleY", 1, 0.8)->setLoops(0);
    if (Tail) Clock.ease(Tail, Easers::sine, 1.2)->add("scaleX", 1, 0.8)->setLoops(0);

    // These calls are kept as members because cancelling one needs the same callback that was
    // queued.
    RemindCall = qob::makeCallback([this] { remind(); });
    FadeCall = qob::makeCallback([this] { fadeThoughtBubble(); });
    SetHungerCall = qob::makeCallback([this] { setHunger(); });
    EatEverythingCall = qob::makeCallback([this] { eatEverything(); });
}

Shark::~Shark() {
    // The four callbacks capture a bare this, so none may stay queued on the clock, which can
    // outlive the shark.
    for (const auto& call : {RemindCall, FadeCall, SetHungerCall, EatEverythingCall}) Clock.cancelCall(call);
}

// The exact x is kept in RealX and only the rounded one is shown. Otherwise slow patrol steps of
// less than half a pixel would be rounded away each frame.
void Shark::setPos(double xpos, double ypos) {
    RealX = xpos;
    setX(roundHalfUp(RealX));
    setY(roundHalfUp(ypos));
}

void Shark::update(double deltaTime) {
    if (!FinalFrenzy && Moving) patrol(deltaTime);
    if (BitingTimer > 0) animateMouth(deltaTime);
    keepBubbleOnScreen();
}

void Shark::keepBubbleOnScreen() {
    if (!ThoughtBubble->visible) return;
    // Its whole size, whatever its pop-in scale now: the place does not jitter while it grows.
    const auto box = ThoughtBubble->getLocalBounds();
    if (!box) return;
    const double w = Game.screen().Width;
    // The two limits are the bubble offsets that put its left or right edge exactly on the margin.
    // With a box from -100 to 100 and the shark at x 50, the lowest is 8 + 100 - 50 = 58, so the
    // bubble moves 58 to the right and its left edge lands on 8. If the bubble is too wide for
    // both limits, the left edge wins.
    const double lowest = BubbleMargin - box->left() - x();
    const double highest = w - BubbleMargin - box->right() - x();
    ThoughtBubble->setX(highest < lowest ? lowest : std::clamp(0.0, lowest, highest));
}

void Shark::patrol(double d) {
    RealX += Speed * d;
    setX(roundHalfUp(RealX));
    const double w = Game.screen().Width;
    // The heading is part of the test, so a shark that is still within 20 of the edge after
    // turning does not turn again on the next frame.
    if ((Speed > 0 && RealX >= w - 20) || (Speed < 0 && RealX <= 20)) {
        const double from = SharkImageHolder->scaleX();
        Clock.ease(SharkImageHolder, Easers::accelDeccel, 0.3)->add("scaleX", from, -from);
        Speed = -Speed;
    }
}

void Shark::animateMouth(double d) {
    // The timer counts whole milliseconds while the step is in seconds; the fraction is cut off.
    BitingTimer = static_cast<int32_t>(BitingTimer - d * 1000);
    if (BitingTimer <= 0) {
        BitingTimer = 0;
        setMouth(false);
    } else {
        // The mouth changes every 96 milliseconds: at 984 left, 984 / 96 is 10, even, so it is
        // open; at 900 it is 9 and the mouth is closed.
        setMouth((BitingTimer / 96) % 2 == 0);
    }
}

void Shark::setMouth(bool open) {
    if (HeadOpen) HeadOpen->visible = open;
    if (HeadClosed) HeadClosed->visible = !open;
}

bool Shark::mouthOpen() const { return HeadOpen && HeadOpen->visible; }

// Starts a new wish and its reminders. When the play field has none to give, the text is emptied,
// nothing is spoken, and the queued reminder ends without queuing another.
void Shark::setHunger() {
    HungryFor = Game.getNextHunger();
    HungerRevealed = false;
    GameAssets::setText(HungerText.get(), HungryFor.value_or(""));
    showThoughtBubble();
    speakHunger();
    Game.hungerChanged();
    Clock.callAfter(RemindCall, REMIND_TIME);
}

void Shark::showThoughtBubble() {
    // Recorded even when bubbles are switched off, so that setShowThoughtBubble can bring the
    // bubble up in the middle of a wish.
    ThoughtBubbleShowing = true;
    if (ShowThoughtBubble == BUBBLE_NONE) return;
    ThoughtBubble->visible = true;
    if (ShowThoughtBubble == BUBBLE_SHORT) Clock.callAfter(FadeCall, BUBBLE_SHOW_TIME);
    Clock.ease(ThoughtBubble, Easers::elastic, 0.5)->add("scaleX", 0, 1)->add("scaleY", 0, 1);
}

void Shark::fadeThoughtBubble() {
    // A running fade has lowered the alpha already and is not restarted.
    if (!ThoughtBubble->visible || ThoughtBubble->alpha != 1) return;
    Clock
        .ease(ThoughtBubble, Easers::linear, 0.2,
              [](const std::shared_ptr<qob::Tweenable>& t) {
                  auto* bubble = static_cast<kivo::KivoObject*>(t.get());
                  // Hidden first, then made opaque again, so the next bubble starts at full alpha
                  // and can itself be faded.
                  bubble->visible = false;
                  bubble->alpha = 1;
              })
        ->add("alpha", 1, 0);
}

void Shark::setShowThoughtBubble(int show) {
    if (show == ShowThoughtBubble) return;
    Clock.cancelCall(FadeCall);
    ShowThoughtBubble = show;
    // Only the permanent setting brings back the bubble of a current wish; the short one waits for
    // the next wish.
    ThoughtBubble->visible = show == BUBBLE_ALWAYS && ThoughtBubbleShowing;
}

void Shark::speakHunger() {
    if (!HungryFor) return;
    std::weak_ptr<Shark> weak = weak_from_this();
    Sounds::play(Sounds::HungryFor, [weak] {
        auto shark = weak.lock();
        // The wish is read again when the first sound ends. If it was eaten meanwhile nothing is
        // named, and if it was replaced the new one is.
        if (!shark || !shark->HungryFor) return;
        shark->HungerRevealed = true;
        Sounds::play(Sounds::munchieName(*shark->HungryFor));
    });
}

void Shark::remind() {
    if (!HungryFor) return;  // the level has ended; reminders end with it
    Clock.callAfter(RemindCall, REMIND_TIME);
    speakHunger();
}

void Shark::eat(const MunchiePtr& munchie, int lettersLeft) {
    qob::Time& clock = Clock;
    clock.cancelCall(RemindCall);
    ThoughtBubbleShowing = false;
    ThoughtBubble->visible = false;
    // Index 0 puts the item behind the shark picture, and as a child of the holder it takes part
    // in the holder's turns and spins.
    SharkImageHolder->adoptChild(munchie, 0);
    HungryFor.reset();
    clock.callAfter(lettersLeft > 0 ? SetHungerCall : EatEverythingCall, 1);
    if (auto bubbles = Game.assets().effect(AssetNames::Bubbles))
        addChild(std::make_shared<kivo::KivoEmitter>(bubbles, 1, &clock));

    const double r = qob::QOBUtil::randFloat(1);
    // One draw picks the effect: 5 percent give 2, the next 15 give 4, the next 20 give 3 and the
    // remaining 60 give 1. A draw of 0.1 thus gives 4.
    eatWithEffect(r < 0.05 ? 2 : r < 0.2 ? 4 : r < 0.4 ? 3 : 1, munchie);
}

void Shark::eatWithEffect(int effect, const MunchiePtr& munchie) {
    qob::Time& clock = Clock;
    // This effect holds the mouth open for half a second and swallows afterwards, so it does not
    // start the biting timer, which would make the mouth flap.
    if (effect == 4) {
        munchie->setX(0);
        munchie->setY(0);
        setMouth(true);
        std::weak_ptr<Shark> weak = weak_from_this();
        clock.callAfter(qob::makeCallback([weak, munchie] {
                            auto shark = weak.lock();
                            if (!shark) return;
                            // The item is removed only if it still hangs on this shark's holder;
                            // something else may have taken it during the wait.
                            if (munchie->parent() == shark->SharkImageHolder.get()) munchie->removeFromParent();
                            shark->setMouth(false);
                            shark->startChunks();
                            Sounds::play(Sounds::Bite);
                        }),
                        0.5);
        return;
    }
    munchie->setY(0);
    // Effects 1, 2 and 3 share this slide behind the picture; 2 adds a full spin and 3 a nudge
    // along x.
    clock.ease(munchie, Easers::linear, 0.5, qob::EaseAny::REMOVE)
        ->add("scaleY", 1, 0.8)
        ->add("x", munchie->x(), munchie->x() - 100);
    BitingTimer = 1000;
    startChunks();
    if (!Sounds::EatNoises.empty())
        Sounds::play(Sounds::EatNoises[qob::QOBUtil::randUint(static_cast<uint32_t>(Sounds::EatNoises.size()))]);
    if (effect == 2) clock.ease(SharkImageHolder, Easers::linear, 0.5)->add("rotation", 0, -360);
    if (effect == 3) clock.ease(SharkImageHolder, Easers::sine4, 0.5)->add("x", 0, 20);
}

void Shark::startChunks() {
    if (!ChunkEffect) return;
    if (ChunkEffect->parent() != this) addChild(ChunkEffect);
    ChunkEffect->start(0.5);
}

// Rams the nearest coin container and returns to the starting place, or just complains when no
// container is left. The reminder is queued when the sound ends, so the wish is spoken again soon
// after the mistake.
void Shark::wrongFood() {
    const double startX = x(), startY = y();
    auto container = Game.findNearestCoinContainer(startX, startY);
    std::weak_ptr<Shark> weak = weak_from_this();
    if (!container) {
        Sounds::play(Sounds::Yuck, [weak] {
            if (auto shark = weak.lock()) shark->Clock.callAfter(shark->RemindCall, 0.3);
        });
        return;
    }
    Sounds::play(Sounds::Yuck, [weak] {
        Sounds::play(Sounds::Oops);
        if (auto shark = weak.lock()) shark->Clock.callAfter(shark->RemindCall, 1);
    });
    // Patrol would overwrite x on every frame, so it stops until the way back is finished. RealX
    // is left alone during the ram, and patrol carries on from it.
    Moving = false;
    // The container may be nested in other objects, so its place is converted to the play field's
    // coordinates, in which the shark moves.
    const kivo::Point target = Game.globalToLocal(container->localToGlobal());
    Clock
        .ease(self(), Easers::accel, 0.3,
              [weak, container, startX, startY](const std::shared_ptr<qob::Tweenable>&) {
                  auto shark = weak.lock();
                  if (!shark) return;
                  shark->Game.knockContainer(container);
                  shark->Clock
                      .ease(shark, Easers::accelDeccel, 0.3,
                            [weak](const std::shared_ptr<qob::Tweenable>&) {
                                if (auto s = weak.lock()) s->Moving = true;
                            })
                      ->add("x", shark->x(), startX)
                      ->add("y", shark->y(), startY);
              })
        ->add("x", startX, target.x)
        ->add("y", startY, target.y);
}

void Shark::eatEverything() {
    Game.stop();
    // Set before the sound starts, so patrol stops at once, and cleanup can call the frenzy off by
    // clearing it while the sound plays.
    FinalFrenzy = true;
    std::weak_ptr<Shark> weak = weak_from_this();
    Sounds::play(Sounds::HungryFor, [weak] {
        auto shark = weak.lock();
        if (!shark || !shark->FinalFrenzy) return;  // the level was left meanwhile
        Sounds::play(Sounds::Everything);
        shark->bite();
    });
}

// Eats one random munchie per call and calls itself from the end of each lunge. With none left,
// the shark glides to (400, 680), levels out and reports the end of the game.
void Shark::bite() {
    qob::Time& clock = Clock;
    std::weak_ptr<Shark> weak = weak_from_this();
    MunchiePtr munchie = Game.getRandomMunchie();
    if (!munchie) {
        clock
            .ease(self(), Easers::accel, 0.3,
                  [weak](const std::shared_ptr<qob::Tweenable>&) {
                      auto shark = weak.lock();
                      if (!shark) return;
                      // Patrolling goes on from where the shark now is.
                      shark->setPos(400, 680);
                      shark->FinalFrenzy = false;
                      shark->Game.gameOver();
                  })
            ->add("x", x(), 400)
            ->add("y", y(), 680);
        clock.ease(self(), Easers::accel, 0.2)->add("rotation", rotation(), 0);
        return;
    }
    BitingTimer = 1000;
    // For a munchie 100 to the right and 100 below, atan2 gives 45 degrees and the shark turns to
    // -45.
    const double angle = -std::atan2(munchie->y() - y(), munchie->x() - x()) * qob::QOBUtil::TO_DEGREES;
    clock
        .ease(self(), Easers::accel, 0.3,
              [weak, munchie](const std::shared_ptr<qob::Tweenable>&) {
                  auto shark = weak.lock();
                  if (!shark) return;
                  if (auto crumbs = shark->Game.assets().effect(AssetNames::LetterChunks); crumbs && shark->parent()) {
                      auto burst = std::make_shared<kivo::KivoEmitter>(crumbs, 0.5, &shark->Clock);
                      burst->setX(munchie->x());
                      burst->setY(munchie->y());
                      shark->parent()->addChild(burst);
                  }
                  Sounds::play(Sounds::Bite);
                  // The munchie must be out of play before bite runs again, or it could be chosen
                  // a second time.
                  shark->Game.deactivateMunchie(munchie);
                  munchie->removeFromParent();
                  shark->bite();
              })
        ->add("x", x(), munchie->x())
        ->add("y", y(), munchie->y());
    clock.ease(self(), Easers::accel, 0.2)->add("rotation", rotation(), angle);
}

void Shark::cleanup() {
    // Clearing the wish also silences a spoken one in progress, since its callback finds nothing
    // to name.
    HungryFor.reset();
    // What was queued for the level does not follow the shark behind the
    // title screen: no next wish, no reminder, no frenzy.
    qob::Time& clock = Clock;
    for (const auto& call : {RemindCall, SetHungerCall, EatEverythingCall}) clock.cancelCall(call);
    if (FinalFrenzy) endFrenzy();
    if (ThoughtBubble->visible) fadeThoughtBubble();
}

void Shark::endFrenzy() {
    FinalFrenzy = false;
    // The eases go first; one still running would overwrite the rotation and position set below.
    clearEasers();  // the lunges at the munchies, whose ends would bite on
    BitingTimer = 0;
    setMouth(false);
    setRotation(0);
    // setPos also resets RealX, which the lunges do not update, so patrol does not jump back to
    // where it was before the frenzy.
    setPos(400, 680);
}

}  // namespace gulpo

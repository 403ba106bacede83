/*
 * Runs a level of the game from the slide-in of its scenery to its stars. start() loads the
 * level's settings and moves the scenery on the application clock, and realStart() then attaches
 * the touch listeners and lets munchies appear. From there the field's own clock drives update(),
 * which moves things, tests the held munchie against the shark and spawns new ones, while touches
 * only set or move DragMunchie. Play ends through cleanup(), with finishLevel() adding the result
 * if the level was won. init() must come before start(), because the shark, font and pause button
 * are made there.
 */
#include "gulpo/play/Gameplay.h"

#include <algorithm>
#include <cmath>

#include "gulpo/assets/Sounds.h"
#include "gulpo/progress/Levels.h"
#include "gulpo/progress/SaveData.h"
#include "kivo/display/KivoStage.h"
#include "kivo/events/TouchEvent.h"
#include "qob/QOBUtil.h"
#include "qob/easing/Easers.h"

namespace gulpo {

using qob::Easers;

qob::Time* Gameplay::GameTime = nullptr;
// Shared by all play fields. Delayed callbacks read it when they run, so they use the hooks
// connected at that moment.
Gameplay::ScreenHooks Gameplay::Screens;

namespace {

void call(const std::function<void()>& hook) {
    if (hook) hook();
}

}  // namespace

Gameplay::Gameplay(std::shared_ptr<GameAssets> assets, LogicalScreen screen)
    : Assets(std::move(assets)), Screen(screen) {
    // The latest field built takes over this pointer, and the destructor clears it only if it
    // still points to its own clock.
    GameTime = OwnClock.get();
    UpdateListener = qob::makeFrameListener([this](qob::TimeEvent& event) { update(event); });
    OwnClock->frameListen(UpdateListener);
    // The listeners are kept as members because removing them later needs the same objects. They
    // capture a bare `this`, so they must be detached before the field goes away.
    GrabListener = runtime::makeListener([this](runtime::Event& e) { onGrab(e); });
    DragListener = runtime::makeListener([this](runtime::Event& e) { onDrag(e); });
    ReleaseListener = runtime::makeListener([this](runtime::Event& e) { onRelease(e); });
    LeaveListener = runtime::makeListener([this](runtime::Event&) { letGo(); });
}

Gameplay::~Gameplay() {
    // Detaches the stage listeners, which would otherwise call into a destroyed field.
    stop();
    OwnClock->stopFrameListen(UpdateListener);
    if (GameTime == OwnClock.get()) GameTime = nullptr;
}

void Gameplay::init() {
    MunchieFont = Assets->font(AssetNames::MunchieFont);
    TheShark = std::make_shared<Shark>(*this);
    addChild(TheShark);
    TheShark->setPos(400, 680);
    ActiveMunchies.clear();
    MunchieTimer = 1;
    // Lies 200 above the first spawn line, so the separation rule in drawSpawnLine() does not
    // limit the first munchie.
    LastMunchiePos = -100;
    Paused = false;
    createDecorations();

    PauseButton = Assets->image(AssetNames::PauseButton);
    PauseButton->ID = "PauseButton";
    PauseButton->setX(Screen.Width - 60);
    PauseButton->setY(10);
    // Hidden until realStart(), so a level cannot be paused while its scenery is still sliding in.
    PauseButton->visible = false;
    PauseButton->addEventListener(kivo::TouchEvent::DOWN, runtime::makeListener([this](runtime::Event&) { pause(); }));
    addChild(PauseButton);
    Running = false;
}

void Gameplay::frameUpdate() {
    if (!Paused) OwnClock->frameUpdate();
}

// ---- a level ---------------------------------------------------------------------------

void Gameplay::start(int level) {
    // Seeding with the level number gives the same random sequence each time that level is
    // started.
    Rand = std::make_unique<qob::SeededRand>(level);
    CurrLevel = level;
    LevelInfo = Levels::getLevelSettings(level);
    setDifficulty(LevelInfo->Difficulty);
    // Wishes left over from the level before come from another letter set and must not be asked
    // for here.
    HungerQueue.clear();
    // The button may still show from the level before; a pause before the
    // real start would be undone by it.
    PauseButton->visible = false;
    // The callbacks below keep this number and do nothing if another start() has raised it since.
    const int generation = ++Generation;

    const double w = Screen.Width;
    if (Scenery) {
        // The old scenery slides from 0 to -w while the new one goes from w to 0, over the same
        // half second, so they move as one strip. Both use the application clock, which does not
        // depend on the field's pause state.
        qob::Time::Singleton->ease(Scenery, Easers::linear, 0.5, qob::EaseAny::REMOVE)->add("x", 0, -w);
    }
    Scenery = std::make_shared<kivo::KivoObjectContainer>();
    Scenery->ID = "Scenery";
    // Index 0 puts the scenery behind the shark, the munchies and the button.
    addChildAt(Scenery, 0);
    // A weak pointer keeps a pending tween from extending the field's life. It needs the field to
    // be owned by a shared_ptr; otherwise lock() gives null and the level does not start.
    std::weak_ptr<Gameplay> weak = weak_from_this();
    qob::Time::Singleton
        ->ease(Scenery, Easers::linear, 0.5,
               [weak, generation](const auto&) {
                   auto game = weak.lock();
                   if (game && game->Generation == generation) game->transitionDone();
               })
        ->add("x", w, 0);
    populateScenery();
}

void Gameplay::transitionDone() {
    // Level 0 first plays the drag sound and waits one more second; other levels start at once.
    // Sounds::play() runs its callback even when muted or without a sound, so level 0 still starts
    // then.
    if (CurrLevel != 0) {
        realStart();
        return;
    }
    std::weak_ptr<Gameplay> weak = weak_from_this();
    const int generation = Generation;
    Sounds::play(Sounds::Drag, [weak, generation] {
        qob::Time::Singleton->callAfter(qob::makeCallback([weak, generation] {
                                            auto game = weak.lock();
                                            if (game && game->Generation == generation) game->realStart();
                                        }),
                                        1);
    });
}

void Gameplay::realStart() {
    Running = true;
    Paused = false;
    const int setSize = static_cast<int>(LevelInfo->LetterSet->size());
    // The number of items to eat grows with the level but cannot exceed the set. With 26 letters,
    // level 2 asks for 10, level 4 for 15, level 8 for 20 and level 9 for all 26.
    const int limit = CurrLevel <= 2 ? 10 : CurrLevel <= 5 ? 15 : CurrLevel <= 8 ? 20 : setSize;
    LettersLeft = std::min(setSize, limit);
    StarsEarned = 1;
    LevelEaten = false;
    if (auto* s = stage()) {
        // Remembered so that stop() detaches from the same stage these listeners were added to,
        // whatever stage() returns by then.
        TouchStage = s;
        s->addEventListener(kivo::TouchEvent::DOWN, GrabListener);
        s->addEventListener(kivo::TouchEvent::DRAG, DragListener);
        s->addEventListener(kivo::TouchEvent::UP, ReleaseListener);
        // The pointer left the stage (or something in front took it): nothing is held any more.
        s->addEventListener(kivo::TouchEvent::OUT, LeaveListener);
    }
    PauseButton->visible = true;
    // The wish is set before the first spawn because spawnMunchie() reads it to choose the item
    // and its bubbles.
    TheShark->setHunger();
    spawnMunchie();
}

void Gameplay::stop() {
    // Clearing TouchStage makes a second call harmless, which matters as both cleanup() and the
    // destructor come here. With Running false, the munchies stand still and none appear, but the
    // shark and the sea go on.
    if (TouchStage) {
        TouchStage->removeEventListener(kivo::TouchEvent::DOWN, GrabListener);
        TouchStage->removeEventListener(kivo::TouchEvent::DRAG, DragListener);
        TouchStage->removeEventListener(kivo::TouchEvent::UP, ReleaseListener);
        TouchStage->removeEventListener(kivo::TouchEvent::OUT, LeaveListener);
        TouchStage = nullptr;
    }
    Running = false;
}

// Returns the field to its idle state but leaves CurrLevel, CoinsRemaining and LevelEaten alone,
// since finishLevel() and backToMenu() still need them.
void Gameplay::cleanup() {
    TheShark->cleanup();
    Paused = false;
    stop();
    for (const auto& munchie : ActiveMunchies) munchie->removeFromParent();
    ActiveMunchies.clear();
    DragMunchie.reset();
    // Behind the title screen there is nothing to pause.
    PauseButton->visible = false;
}

void Gameplay::gameOver() {
    cleanup();
    finishLevel();
}

void Gameplay::finishLevel() {
    LevelEaten = false;
    // 30 coins or more give three stars, 20 to 29 give two, and fewer give one. The saved status
    // is one higher than the stars, so 29 coins mean 2 stars and status 3.
    StarsEarned = CoinsRemaining >= ThreeStarCoins ? 3 : CoinsRemaining >= TwoStarCoins ? 2 : 1;
    const int status = StarsEarned + 1;
    call(Screens.showTitleScreen);
    // Copied by value because the callback runs a second later, when another level may have been
    // started or the field may be gone.
    const int level = CurrLevel, stars = StarsEarned;
    qob::Time::Singleton->callAfter(qob::makeCallback([level, stars] {
                                        if (Screens.levelCompleted) Screens.levelCompleted(level, stars);
                                    }),
                                    1);
    // Saved right away, without waiting for the delayed callback above.
    SaveData::setLevelStatus(CurrLevel, status);
}

void Gameplay::pause() {
    letGo();  // the release may come while paused, where no one hears it
    PauseButton->visible = false;
    // Stops the field's clock through frameUpdate(), so the shrinking begun by letGo() finishes
    // only after resume().
    Paused = true;
    call(Screens.dim);
    call(Screens.showPauseDialog);
}

void Gameplay::resume() {
    PauseButton->visible = true;
    Paused = false;
    call(Screens.undim);
}

void Gameplay::backToMenu() {
    // Left during the final frenzy (or the second before it): the level was
    // won, and its result counts; the frenzy itself is cut short.
    const bool won = LevelEaten;
    cleanup();
    call(Screens.undim);
    if (won) finishLevel();
    else call(Screens.showTitleScreen);
}

void Gameplay::setDifficulty(int difficulty) {
    difficulty = std::clamp(difficulty, 0, 3);
    // Equal difficulties change nothing. A first level of difficulty 0 matches the initial value,
    // so the shark keeps the bubble setting it was created with.
    if (difficulty == Difficulty) return;
    Difficulty = difficulty;
    for (const auto& munchie : ActiveMunchies) switchBubbles(*munchie);
    TheShark->setShowThoughtBubble(Difficulty <= 1   ? Shark::BUBBLE_ALWAYS
                                   : Difficulty == 2 ? Shark::BUBBLE_SHORT
                                                     : Shark::BUBBLE_NONE);
}

// ---- wishes and munchies ---------------------------------------------------------------

std::string Gameplay::getNextHunger() {
    // The shuffled set is used up before it is refilled, so each entry is asked for once per
    // round. The last wish of one round can still come first in the next.
    if (HungerQueue.empty()) {
        HungerQueue = *LevelInfo->LetterSet;
        qob::QOBUtil::arrayShuffle(HungerQueue);
    }
    std::string next = HungerQueue.back();
    HungerQueue.pop_back();
    return next;
}

void Gameplay::switchBubbles(Munchie& munchie) const {
    // Only the wished-for munchie bubbles, and only at difficulty 0, as a hint for the easiest
    // levels.
    munchie.enableBubbles(TheShark->HungryFor && munchie.Word == *TheShark->HungryFor && Difficulty == 0);
}

void Gameplay::hungerChanged() {
    // Munchies already afloat are brought in line with the new wish: lookalikes take its exact
    // character, and the bubbles move to whichever match now.
    for (const auto& munchie : ActiveMunchies) {
        const std::string shown = replaceMistakable(munchie->Word, TheShark->HungryFor);
        if (shown != munchie->Word) munchie->setWord(shown);
        switchBubbles(*munchie);
    }
}

// Turns an item that looks like the wish into the wish, so the player is not refused for a
// character they cannot tell apart. With "1" wanted, "I" becomes "1"; with "A" wanted, "I" stays.
std::string Gameplay::replaceMistakable(const std::string& munchie, const std::optional<std::string>& hungryFor) {
    if (!hungryFor) return munchie;
    static const std::vector<std::vector<std::string>> groups = {{"l", "I", "1"}, {"O", "0"}};
    for (const auto& group : groups) {
        const bool wanted = std::find(group.begin(), group.end(), *hungryFor) != group.end();
        const bool alike = std::find(group.begin(), group.end(), munchie) != group.end();
        if (wanted && alike) return *hungryFor;
    }
    return munchie;
}

MunchiePtr Gameplay::spawnMunchie() {
    const auto& shark = *TheShark;
    const auto& set = *LevelInfo->LetterSet;
    const bool wishOnScreen =
        shark.HungryFor && std::any_of(ActiveMunchies.begin(), ActiveMunchies.end(),
                                       [&](const MunchiePtr& m) { return m->Word == *shark.HungryFor; });
    // A revealed wish with no match afloat is spawned for certain, so the player does not have to
    // wait for luck. Otherwise the item is drawn at random from the set, and may still be the
    // wish.
    std::string item = shark.HungryFor && shark.HungerRevealed && !wishOnScreen
                           ? *shark.HungryFor
                           : set[qob::QOBUtil::randUint(static_cast<uint32_t>(set.size()))];
    item = replaceMistakable(item, shark.HungryFor);

    auto munchie = std::make_shared<Munchie>(item, MunchieFont, *Assets, *OwnClock);
    addChild(munchie);
    munchie->MoveRate = LevelInfo->LetterSpeed;
    munchie->BobRate = LevelInfo->LetterBobRate;
    munchie->BobLength = LevelInfo->LetterBobLength;
    if (shark.HungryFor && item == *shark.HungryFor && Difficulty == 0) munchie->enableBubbles(true);

    const double line = drawSpawnLine();
    munchie->setStartPos(-10, line);
    LastMunchiePos = line;
    ActiveMunchies.push_back(munchie);
    return munchie;
}

double Gameplay::drawSpawnLine() {
    double y = 0;
    // Draws again until the line is at least 100 from the last one: after 300, anything between
    // 200 and 400 is refused. The limit of 100 tries ends the search in any case, and the last
    // draw is then used as it is.
    for (int i = 0; i < 100; ++i) {
        y = qob::QOBUtil::randRangeFloat(MunchieFirstLine, MunchieMaxLine);
        if (std::abs(y - LastMunchiePos) >= MunchieLineSep) break;
    }
    return y;
}

// Gives the munchie that has been active longest, as spawning appends to the list, or null when
// there is none.
MunchiePtr Gameplay::getRandomMunchie() { return ActiveMunchies.empty() ? nullptr : ActiveMunchies.front(); }

// Takes the munchie out of play but leaves it on the field, so that the shark can still show it
// being eaten. removeMunchie() takes it off the field as well.
void Gameplay::deactivateMunchie(const MunchiePtr& munchie) {
    auto it = std::find(ActiveMunchies.begin(), ActiveMunchies.end(), munchie);
    if (it != ActiveMunchies.end()) ActiveMunchies.erase(it);
    if (DragMunchie == munchie) DragMunchie.reset();
}

void Gameplay::removeMunchie(const MunchiePtr& munchie) {
    munchie->removeFromParent();
    deactivateMunchie(munchie);
}

// ---- touches ---------------------------------------------------------------------------

kivo::Point Gameplay::touchPoint(runtime::Event& event) {
    // The cast is unchecked, so this may be used only from listeners for touch events. The stage
    // position is converted because the field itself may be offset from the stage.
    auto& touch = static_cast<kivo::TouchEvent&>(event);
    return globalToLocal({touch.stageX, touch.stageY});
}

void Gameplay::onGrab(runtime::Event& event) {
    const kivo::Point p = touchPoint(event);
    for (const auto& munchie : ActiveMunchies) {
        // The touch area is a square reaching 60 each way from the munchie. Where several overlap,
        // the one spawned first wins.
        if (std::abs(munchie->x() - p.x) <= TouchDistance && std::abs(munchie->y() - p.y) <= TouchDistance) {
            letGo();
            DragMunchie = munchie;
            // Keeps the distance between finger and munchie, so it does not jump to the finger on
            // the first drag.
            DragMunchieOffset = {munchie->x() - p.x, munchie->y() - p.y};
            munchie->BeingDragged = true;
            setChildIndex(munchie.get(), numChildren() - 1);
            growHeld(munchie, HeldScale, HoldTime);
            return;
        }
    }
}

void Gameplay::onDrag(runtime::Event& event) {
    if (!DragMunchie) return;
    const kivo::Point p = touchPoint(event);
    DragMunchie->setX(p.x + DragMunchieOffset.x);
    DragMunchie->setY(p.y + DragMunchieOffset.y);
}

void Gameplay::onRelease(runtime::Event&) { letGo(); }

void Gameplay::letGo() {
    if (!DragMunchie) return;
    DragMunchie->BeingDragged = false;
    growHeld(DragMunchie, 1, LetGoTime);
    DragMunchie.reset();
}

void Gameplay::growHeld(const MunchiePtr& munchie, double to, double time) {
    // Earlier tweens go first, or two would set the same scale. The new one starts from the
    // current size: let go at 1.1, the munchie shrinks from 1.1 to 1 without a jump.
    munchie->clearEasers();
    OwnClock->ease(munchie, Easers::deccel, time)
        ->add("scaleX", munchie->scaleX(), to)
        ->add("scaleY", munchie->scaleY(), to);
}

// ---- the game clock's update -----------------------------------------------------------

void Gameplay::update(qob::TimeEvent& event) {
    const double d = event.UpdateDelta;
    // Movement comes before eatTest(), so the distances are measured on this frame's positions.
    TheShark->update(d);
    if (Running) updateMunchies(d);
    updateDecorations(d);
    eatTest();
    if (Running) spawnOnTimer(d);
}

void Gameplay::updateMunchies(double d) {
    const double offRight = Screen.Width + 50;
    for (size_t i = 0; i < ActiveMunchies.size();) {
        // This copy keeps the munchie alive while it is removed from the list and the field.
        MunchiePtr munchie = ActiveMunchies[i];
        munchie->update(d);
        if (munchie->x() >= offRight) {
            removeMunchie(munchie);
        } else {
            // The index moves on only when nothing was removed, because an erase shifts the next
            // munchie into this place.
            ++i;
        }
    }
}

void Gameplay::eatTest() {
    if (!DragMunchie) return;
    // A copy, because DragMunchie is reset below while the munchie is still needed.
    MunchiePtr munchie = DragMunchie;
    if (std::abs(munchie->x() - TheShark->x()) > EatDistance || std::abs(munchie->y() - TheShark->y()) > EatDistance)
        return;
    if (TheShark->HungryFor && munchie->Word == *TheShark->HungryFor) {
        DragMunchie.reset();
        // The eating effects start from the munchie's own size.
        munchie->clearEasers();
        munchie->setScaleX(1);
        munchie->setScaleY(1);
        // Done before eat(), so an eaten munchie no longer counts as one on the screen when the
        // next wish is set.
        deactivateMunchie(munchie);
        --LettersLeft;
        if (LettersLeft <= 0) LevelEaten = true;
        TheShark->eat(munchie, LettersLeft);
    } else {
        // Letting go also means that the next frame finds nothing held, so one wrong item is
        // refused once and not on each frame. It stays active and can be picked up again.
        letGo();
        TheShark->wrongFood();
    }
}

void Gameplay::spawnOnTimer(double d) {
    MunchieTimer -= d;
    // A long frame can owe several munchies. With a spawn time of 2, 0.5 left and a step of 3, the
    // timer goes to -2.5, -0.5 and 1.5, giving two spawns. SpawnTime must be above zero for the
    // loop to end.
    while (MunchieTimer <= 0) {
        spawnMunchie();
        MunchieTimer += LevelInfo->SpawnTime;
    }
}

}  // namespace gulpo

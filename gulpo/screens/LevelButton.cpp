/*
 * Turns a level's status into visible pieces and runs the button's animations. The constructor
 * copies the status from SaveData once; afterwards setStars and unlock move State on and show the
 * change, but save nothing. Presses arrive at onTouched, which shakes a locked button, or dips an
 * open one and then hands its level to TitleScreen::startGame. Callbacks that run later hold the
 * button weakly and do nothing once it is gone.
 */
#include "gulpo/screens/LevelButton.h"

#include <string>

#include "gulpo/progress/SaveData.h"
#include "gulpo/assets/Sounds.h"
#include "gulpo/screens/TitleScreen.h"
#include "kivo/display/KivoBaseText.h"
#include "kivo/events/TouchEvent.h"
#include "qob/Time.h"
#include "qob/easing/EaseAny.h"
#include "qob/easing/Easers.h"
#include "runtime/Assert.h"

namespace gulpo {

namespace {

constexpr double REVEAL_DELAY = 0.6;
constexpr double STAR_POP_TIME = 0.6;
constexpr double HIGHLIGHT_TIME = 0.5;

// A null piece is skipped, so callers need not check each part first.
void show(const kivo::KivoObjectPtr& object, bool visible) {
    if (object) object->visible = visible;
}

bool shown(const kivo::KivoObjectPtr& object) { return object && object->visible; }

}  // namespace

// ButtonAssembly is declared before Parts, so it is copied out of `parts` before the move;
// reversing those declarations would make it read a moved-from value.
LevelButton::LevelButton(int32_t level, bool highlighted, LevelButtonParts parts)
    : ButtonAssembly(parts.Assembly), Level(level), Highlighted(highlighted), Parts(std::move(parts)) {
    // An index outside the table keeps State at 0, which is LOCKED.
    if (level >= 0 && static_cast<size_t>(level) < SaveData::Levels.size()) State = SaveData::Levels[level];
    if (auto* text = dynamic_cast<kivo::KivoBaseText*>(Parts.LevelName.get())) text->setText(std::to_string(level + 1));
    PressListener = runtime::makeListener([this](runtime::Event&) { onTouched(); });
    if (ButtonAssembly) ButtonAssembly->addEventListener(kivo::TouchEvent::DOWN, PressListener);
    updateState();
    if (ButtonAssembly) addChild(ButtonAssembly);
}

void LevelButton::updateState() {
    const bool locked = State == SaveData::LOCKED;
    show(Parts.LevelName, !locked);
    for (int i = 0; i < 3; ++i) {
        show(Parts.Frames[i], !locked);
        // A locked button leaves its filled stars as they were: their frames hide them.
        if (!locked) show(Parts.Filled[i], State - SaveData::UNLOCKED > i);
    }
    show(Parts.Chains, locked);
    setTint(locked ? LockedTint : 0xFFFFFF);
    const double scale = Highlighted ? HighlightScale : 1;
    setScaleX(scale);
    setScaleY(scale);
}

void LevelButton::setStars(int32_t stars, std::function<void()> onDone) {
    if (State == SaveData::THREE_STAR) {
        // There is nothing left to reveal, so onDone runs at once, before setStars returns.
        if (onDone) onDone();
        return;
    }
    show(Parts.LevelName, true);
    for (const auto& frame : Parts.Frames) show(frame, true);
    // Only stars not yet visible are queued: going from one star to three queues 1 and 2.
    auto toReveal = std::make_shared<std::vector<int>>();
    for (int i = 0; i < stars && i < 3; ++i)
        if (!shown(Parts.Filled[i])) toReveal->push_back(i);
    if (stars >= 1 && stars <= 3) State = stars + SaveData::UNLOCKED;

    // The title screen may close before the reveal: a button that is gone reveals nothing.
    auto begin =
        std::make_shared<std::function<void()>>([self = weak_from_this(), toReveal, onDone = std::move(onDone)] {
            if (auto button = self.lock()) button->revealNext(toReveal, onDone);
        });
    qob::Time::Singleton->callAfter(begin, REVEAL_DELAY);
}

void LevelButton::revealNext(std::shared_ptr<std::vector<int>> stars, std::function<void()> onDone) {
    if (stars->empty()) {
        if (onDone) onDone();
        return;
    }
    const int index = stars->front();
    GULPO_ASSERT(index >= 0 && static_cast<size_t>(index) < Parts.Filled.size());
    stars->erase(stars->begin());
    auto star = Parts.Filled[index];
    // A missing star is passed over without waiting, so the chain still reaches onDone.
    if (!star) {
        revealNext(std::move(stars), std::move(onDone));
        return;
    }
    star->visible = true;
    Sounds::play(Sounds::SynthHit);
    auto next = [self = weak_from_this(), stars, onDone](const std::shared_ptr<qob::Tweenable>&) {
        if (auto button = self.lock()) button->revealNext(stars, onDone);
    };
    auto pop = qob::EaseAny::start(star, qob::Easers::elastic, STAR_POP_TIME, next);
    pop->add("scaleX", 0, 1)->add("scaleY", 0, 1);
}

void LevelButton::unlock() {
    State = SaveData::UNLOCKED;
    if (Parts.ChainBurst) {
        if (auto burst = Parts.ChainBurst()) addChild(burst);
    }
    Sounds::play(Sounds::Chain);
    setTint(0xFFFFFF);
    show(Parts.Chains, false);
    show(Parts.LevelName, true);
    for (int i = 0; i < 3; ++i) {
        show(Parts.Frames[i], true);
        // updateState leaves filled stars untouched while locked, so they must be hidden as their
        // frames appear.
        show(Parts.Filled[i], false);
    }
}

void LevelButton::setHighlight(bool highlight) {
    if (highlight == Highlighted) return;
    Highlighted = highlight;
    const double from = highlight ? 1 : HighlightScale;
    const double to = highlight ? HighlightScale : 1;
    // shared_from_this needs a shared_ptr owner, so this cannot be called from the constructor,
    // which sets the scale directly through updateState.
    qob::EaseAny::start(shared_from_this(), qob::Easers::accel, HIGHLIGHT_TIME)
        ->add("scaleX", from, to)
        ->add("scaleY", from, to);
}

void LevelButton::onTouched() {
    auto* title = TitleScreen::Singleton;
    if (!title || title->LevelChosen) return;
    if (State == SaveData::LOCKED) shakeLock();
    else pressAndStart();
}

void LevelButton::shakeLock() {
    Sounds::play(Sounds::Locked);
    if (!Parts.Chains) return;
    Parts.Chains->clearEasers();  // a shake already going starts over
    qob::EaseAny::start(Parts.Chains, qob::Easers::sine4decay, ShakeTime)->add("rotation", 0, ShakeAngle);
}

// The button dips and comes back; once back, the title screen gives way to the level.
void LevelButton::pressAndStart() {
    // Set before the dip starts, so that presses during its 0.15 seconds are ignored by onTouched.
    TitleScreen::Singleton->LevelChosen = true;
    // The dip is relative to the current scale: a highlighted button goes from 1.1 to 0.99, not to
    // 0.9.
    const double scale = scaleX();
    auto start = [self = weak_from_this()](const std::shared_ptr<qob::Tweenable>&) {
        auto button = self.lock();
        // Starting the level takes the title screen and its buttons off the stage.
        if (button && TitleScreen::Singleton) TitleScreen::Singleton->startGame(button->Level);
    };
    qob::EaseAny::start(shared_from_this(), qob::Easers::sine, PressTime, start)
        ->add("scaleX", scale, scale * PressedScale)
        ->add("scaleY", scale, scale * PressedScale);
}

}  // namespace gulpo

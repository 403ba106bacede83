#pragma once
// The player's creature. It patrols left and right near the sea floor on
// its own, shows and speaks what it is hungry for, eats the items the player
// drags into it, rams a coin container when it gets a wrong one, and at the
// end of a level eats every munchie left (the final frenzy). Everything it
// does runs on the game clock, so pausing the game freezes it; its sounds
// are not paused.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gulpo/play/Munchie.h"
#include "kivo/display/KivoObjectContainer.h"
#include "qob/Time.h"

namespace kivo {
class KivoEmitter;
}

namespace gulpo {

class Gameplay;

class Shark : public kivo::KivoObjectContainer, public std::enable_shared_from_this<Shark> {
public:
    static constexpr double TOP_SPEED = 200;       // patrol speed, logical pixels per second
    static constexpr double REMIND_TIME = 15;      // seconds between spoken reminders
    static constexpr double BUBBLE_SHOW_TIME = 2;  // seconds the short bubble stays
    static constexpr int BUBBLE_ALWAYS = 0;
    static constexpr int BUBBLE_SHORT = 1;
    static constexpr int BUBBLE_NONE = 2;
    // The picture sits this far behind the shark's origin, so that its head
    // and mouth are where the play field's eat test looks (60 either way
    // around the origin): a letter let go on the mouth is eaten.
    static constexpr double PictureBehind = 80;
    // The thought bubble keeps this far inside the screen's edges.
    static constexpr double BubbleMargin = 8;

    // The shark lives in `game` and asks it for wishes, containers and munchies.
    explicit Shark(Gameplay& game);
    ~Shark() override;

    kivo::KivoObjectContainerPtr SharkImageHolder;  // turns with the heading; eaten items go behind the picture
    kivo::KivoObjectContainerPtr SharkImage;
    kivo::KivoObjectContainerPtr ThoughtBubble;
    kivo::KivoObjectPtr HungerText;
    std::shared_ptr<kivo::KivoEmitter> ChunkEffect;
    double Speed = TOP_SPEED;
    double RealX = 0;  // exact horizontal position; x shows it rounded
    bool Moving = true;
    bool FinalFrenzy = false;
    int32_t BitingTimer = 0;  // milliseconds of mouth animation left
    std::optional<std::string> HungryFor;
    bool HungerRevealed = false;
    bool ThoughtBubbleShowing = false;
    int ShowThoughtBubble = BUBBLE_ALWAYS;

    void setPos(double xpos, double ypos);
    void update(double deltaTime);
    void setHunger();
    void remind();
    void setShowThoughtBubble(int show);
    void eat(const MunchiePtr& munchie, int lettersLeft);
    void wrongFood();
    void eatEverything();
    void cleanup();

    // The mouth parts, for whoever looks at the shark.
    bool mouthOpen() const;

private:
    void patrol(double d);
    void animateMouth(double d);
    void showThoughtBubble();
    // Near an edge the bubble slides along the shark so that it stays whole.
    void keepBubbleOnScreen();
    void fadeThoughtBubble();
    void speakHunger();
    void eatWithEffect(int effect, const MunchiePtr& munchie);
    void startChunks();
    void bite();
    // A frenzy cut short by leaving the level: the shark patrols on from (400, 680).
    void endFrenzy();
    void setMouth(bool open);
    std::shared_ptr<Shark> self() { return shared_from_this(); }

    Gameplay& Game;
    kivo::KivoObjectPtr HeadOpen, HeadClosed, Fin, Tail;
    qob::Callback RemindCall, FadeCall, SetHungerCall, EatEverythingCall;
};

using SharkPtr = std::shared_ptr<Shark>;

}  // namespace gulpo

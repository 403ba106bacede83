#pragma once
// A floating item (a letter or a digit) the shark can eat. It drifts to the
// right and bobs around its line; while the player holds it, the point where
// drift and bob would put it keeps moving, and once let go it glides back
// to that point. It may trail bubbles and glow when it is the wanted item.

#include <memory>
#include <string>

#include "gulpo/assets/GameAssets.h"
#include "kivo/display/KivoObjectContainer.h"
#include "kivo/text/KivoFont.h"
#include "qob/Time.h"

namespace kivo {
class KivoEmitter;
}

namespace gulpo {

class Munchie : public kivo::KivoObjectContainer {
public:
    // `font` draws the item's text; without one the munchie has no text.
    // `assets` (its bubbles) and `clock` are its play field's, which outlives it.
    Munchie(const std::string& word, const kivo::KivoFontPtr& font, GameAssets& assets, qob::Time& clock);

    std::string Word;
    double MoveRate = 80;   // drift to the right, logical pixels per second
    double BobRate = 2;     // bob phase, radians per second
    double BobLength = 30;  // bob amplitude, logical pixels
    double Phase = 0;       // bob phase, random in [0, 2 pi)
    double BaseY = 0;
    double IdealX = 0;
    double IdealY = 0;
    bool BeingDragged = false;
    std::shared_ptr<kivo::KivoEmitter> Bubbles;

    void setStartPos(double posX, double posY);
    void update(double deltatime);
    void enableBubbles(bool enabled);
    void setWord(const std::string& word);

private:
    GameAssets& Assets;
    qob::Time& Clock;
    void centreText();

    kivo::KivoObjectPtr Text;
};

using MunchiePtr = std::shared_ptr<Munchie>;

}  // namespace gulpo

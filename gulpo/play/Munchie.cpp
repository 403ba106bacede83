/*
 * Moves a floating item along by keeping two positions: an ideal one, advanced by drift and bob in
 * every update, and the displayed one, which follows it. setStartPos makes both agree and fixes
 * the line the bob swings around, so it belongs before the first update. While the item is dragged
 * only the ideal position advances.
 */
#include "gulpo/play/Munchie.h"

#include <cmath>

#include "kivo/display/KivoDynamicText.h"
#include "kivo/display/KivoEmitter.h"
#include "qob/QOBUtil.h"

namespace gulpo {

Munchie::Munchie(const std::string& word, const kivo::KivoFontPtr& font, GameAssets& assets, qob::Time& clock)
    : Word(word), Assets(assets), Clock(clock) {
    if (font) {
        Text = std::make_shared<kivo::KivoDynamicText>(font, word);
        addChild(Text);
        centreText();
    }
    Phase = qob::QOBUtil::randFloat(qob::QOBUtil::TWOPI);
}

void Munchie::centreText() {
    auto* text = static_cast<kivo::KivoDynamicText*>(Text.get());
    text->setX(-text->getTextWidth() / 2);
    text->setY(-text->getTextHeight() / 2);
}

void Munchie::setStartPos(double posX, double posY) {
    BaseY = posY;
    setX(posX);
    setY(posY);
    IdealX = posX;
    IdealY = posY;
}

void Munchie::update(double deltatime) {
    IdealX += MoveRate * deltatime;
    Phase += BobRate * deltatime;
    IdealY = BaseY + std::sin(Phase) * BobLength;
    if (BeingDragged) return;
    // Closes half the remaining gap per call, whatever the time step: a gap of 100 shrinks to 50,
    // then 25.
    setX(x() + (IdealX - x()) * 0.5);
    setY(y() + (IdealY - y()) * 0.5);
}

void Munchie::enableBubbles(bool enabled) {
    // Repeated calls with the same value neither stack emitters nor remove one twice.
    if (enabled && !Bubbles) {
        if (auto effect = Assets.effect(AssetNames::Bubbles)) {
            Bubbles = std::make_shared<kivo::KivoEmitter>(effect, 0, &Clock);
            addChildAt(Bubbles, 0);
        }
    } else if (!enabled && Bubbles) {
        removeChild(Bubbles.get());
        Bubbles.reset();
    }
    setHighlight(enabled ? 0xFFFFFF : 0);
}

void Munchie::setWord(const std::string& word) {
    Word = word;
    if (!Text) return;
    static_cast<kivo::KivoDynamicText*>(Text.get())->setText(word);
    centreText();
}

}  // namespace gulpo

#include "gulpo/screens/Dimmer.h"

#include "gulpo/GulpoGame.h"
#include "kivo/display/KivoQuad.h"
#include "kivo/display/KivoStage.h"
#include "qob/easing/EaseAny.h"
#include "qob/easing/Easers.h"

namespace gulpo {

std::shared_ptr<kivo::KivoQuad> Dimmer::DimQuad;

void Dimmer::dim() {
    if (DimQuad || !GulpoGame::GameStage) return;
    DimQuad = GulpoGame::makeScreenShade();
    GulpoGame::GameStage->addChild(DimQuad);
    qob::EaseAny::start(DimQuad, qob::Easers::linear, 0.3)->add("alpha", 0, 0.4);
}

void Dimmer::undim() {
    if (!DimQuad) return;
    auto quad = std::move(DimQuad);
    DimQuad.reset();
    qob::EaseAny::start(quad, qob::Easers::linear, 0.1, qob::EaseAny::REMOVE)->add("alpha", quad->alpha, 0);
}

}  // namespace gulpo

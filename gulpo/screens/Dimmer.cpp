/*
 * Covers a stage with a black, click-stopping quad and fades it in or out; DimQuad is both the
 * quad to fade and the sign that a dim is active.
 */
#include "gulpo/screens/Dimmer.h"

#include "gulpo/ScreenMetrics.h"
#include "kivo/display/KivoQuad.h"
#include "kivo/display/KivoStage.h"
#include "qob/easing/EaseAny.h"
#include "qob/easing/Easers.h"

namespace gulpo {

std::shared_ptr<kivo::KivoQuad> Dimmer::DimQuad;

std::shared_ptr<kivo::KivoQuad> Dimmer::makeShade() {
    auto shade = std::make_shared<kivo::KivoQuad>(ScreenMetrics::LogicalScreenWidth, ScreenMetrics::LogicalScreenHeight,
                                                  0x000000);
    shade->stopClicks = true;
    return shade;
}

void Dimmer::dim(kivo::KivoStage& stage) {
    if (DimQuad) return;
    DimQuad = makeShade();
    stage.addChild(DimQuad);
    qob::EaseAny::start(DimQuad, qob::Easers::linear, 0.3)->add("alpha", 0, 0.4);
}

void Dimmer::undim() {
    if (!DimQuad) return;
    // The static is emptied before the fade ends, so a dim() during it adds a fresh quad.
    auto quad = std::move(DimQuad);
    DimQuad.reset();
    qob::EaseAny::start(quad, qob::Easers::linear, 0.1, qob::EaseAny::REMOVE)->add("alpha", quad->alpha, 0);
}

}  // namespace gulpo

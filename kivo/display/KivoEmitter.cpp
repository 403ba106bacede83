// KivoEmitter: the emitter's clock, its drawing of the active slices, and
// its removal after winding down.
#include "kivo/display/KivoEmitter.h"

#include <cmath>

#include "kivo/KivoProgram.h"
#include "kivo/display/KivoBatch.h"
#include "kivo/display/KivoObjectContainer.h"
#include "kivo/display/KivoStage.h"
#include "kivo/texture/KivoTexturePage.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuIndexBuffer.h"
#include "runtime/gpu/GpuTexture.h"
#include "runtime/gpu/GpuVertexBuffer.h"

namespace kivo {

// Shared by all emitters: drawSlices rewrites element 0 before each draw, and the other three keep
// these values.
std::array<float, 4> KivoEmitter::WorkingVect{0, 0, 1, 0};

KivoEmitter::KivoEmitter(KivoParticlesPtr particles, double lifetime, qob::Time* clock)
    : Particles(std::move(particles)), Lifetime(lifetime), Timer(clock) {
    interactive = false;
    // The listener captures a bare this, so it must be unregistered before the emitter dies; the
    // destructor does that if the emitter is still listening.
    listener_ = qob::makeFrameListener([this](qob::TimeEvent& e) { update(e); });
}

KivoEmitter::~KivoEmitter() {
    if (listeningTo_) listeningTo_->stopFrameListen(listener_);
}

void KivoEmitter::update(qob::TimeEvent& event) {
    const double dt = event.UpdateDelta;
    CurrTime += dt;
    BaseTime += dt;
    const double period = Particles ? Particles->TotalPeriod : 0;
    // With a period of 2, a BaseTime of 2.2 wraps to 0.2. Winding down stops the wrapping, so
    // BaseTime can grow until render sees that the effect has run out. The check for a positive
    // period keeps the loop from running forever.
    if (period > 0) {
        while (BaseTime >= period && !WindingDown) BaseTime -= period;
    }
    // A Lifetime of zero or less never expires; such an emitter runs until stop() is called.
    if (Lifetime > 0 && CurrTime >= Lifetime) stop();
}

// Clearing WindingDown also cancels a removal that is already queued, because removeSelf checks
// the flag again.
void KivoEmitter::start(double lifetime) {
    WindingDown = false;
    Lifetime = lifetime;
    CurrTime = BaseTime = 0;
}

void KivoEmitter::stop() { WindingDown = true; }

// A restart between the scheduling and the call keeps the emitter.
void KivoEmitter::removeSelf() {
    if (!WindingDown) return;
    WindingDown = false;
    if (KivoObjectContainer* p = parent()) p->removeChild(this);
}

// Slices come into play one per SpawnWindow: with a window of 0.5 and CurrTime 1.2 the result is
// 3, capped at Granularity. The cap is tested on the double, before the cast, so a long-running
// clock cannot overflow the int.
int KivoEmitter::activeSlices() const {
    if (!Particles) return 0;
    const double n = std::floor(CurrTime / Particles->SpawnWindow) + 1;
    return n >= Particles->Granularity ? Particles->Granularity : int(n);
}

// Everything is released first, so an emitter without a stage or particles ends up with null
// bindings, which drawSlices takes as nothing to draw.
void KivoEmitter::bind() {
    TextureBinding.reset();
    ParticleBinding.reset();
    Program = nullptr;
    if (!_stage || !Particles) return;
    if (Particles->Texture && Particles->Texture->Page) TextureBinding = Particles->Texture->Page->bind(*_stage);
    ParticleBinding = Particles->bind(*_stage);
    pickProgram();
}

void KivoEmitter::dispose(bool) {
    TextureBinding.reset();
    ParticleBinding.reset();
    Program = nullptr;
}

void KivoEmitter::addedToStage() {
    if (!removal_) {
        // Made here rather than in the constructor, where weak_from_this would still be empty. The
        // weak pointer lets a queued callback outlive the emitter without keeping it alive.
        std::weak_ptr<KivoEmitter> self = weak_from_this();
        removal_ = qob::makeCallback([self] {
            // The locked pointer keeps the emitter alive through removeSelf, even if the parent
            // held the last other reference.
            if (auto emitter = self.lock()) {
                emitter->removalQueued_ = false;
                emitter->removeSelf();
            }
        });
    }
    if (!Timer) Timer = qob::Time::Singleton;
    // Returning when already listening to this clock avoids a second registration, which would
    // advance the time twice per frame.
    if (!Timer || listeningTo_ == Timer) return;
    if (listeningTo_) listeningTo_->stopFrameListen(listener_);
    Timer->frameListen(listener_);
    listeningTo_ = Timer;
}

void KivoEmitter::removedFromStage(KivoStage*) {
    if (listeningTo_) listeningTo_->stopFrameListen(listener_);
    listeningTo_ = nullptr;
}

// Needs a stage. Called from bind and again on each draw, since the add colour can change between
// the two.
void KivoEmitter::pickProgram() {
    const auto& add = ColorAddVector;
    const bool noAdd = add[0] == 0 && add[1] == 0 && add[2] == 0 && add[3] == 0;
    Program = noAdd ? KivoProgram::getParticle(*_stage) : KivoProgram::getParticleAdd(*_stage);
}

// With a TotalPeriod of 2 and three active slices, a stopped emitter leaves once BaseTime passes
// 6.
void KivoEmitter::render(const Affine2D& modelView, double orientation) {
    drawSlices(modelView, orientation);
    // Also when nothing could be drawn (no particles, no pixels yet): a
    // stopped emitter always winds down and leaves.
    if (WindingDown && BaseTime > (Particles ? Particles->TotalPeriod : 0) * activeSlices() && !removalQueued_ &&
        removal_ && Timer) {
        // Removal waits for the next frame instead of changing the parent's children from inside
        // render, and the flag keeps further renders from queuing it again.
        removalQueued_ = true;
        Timer->callInNextFrame(removal_);
    }
}

void KivoEmitter::drawSlices(const Affine2D& modelView, double orientation) {
    KivoTextureBinding* texture = TextureBinding.get();
    KivoParticlesBinding* particles = ParticleBinding.get();
    if (!_stage || !texture || !texture->MyTexture || !particles || !Particles->Texture) return;
    const KivoTexturePage& page = *Particles->Texture->Page;
    const KivoParticles& effect = *Particles;
    // Particles draw directly on the context, so quads queued earlier must go out first to land
    // below them.
    if (_stage->Batch) _stage->Batch->flush();
    runtime::GpuContext& context = *_stage->Context;

    auto& mult = ColorMultVector;
    auto& add = ColorAddVector;
    // Blending is switched off only when the page is opaque and the combined alpha is exactly 1.
    const double a = mult[3] + add[3];
    if (page.SourceTransparent || a != 1) {
        context.setBlendFactors(page.BlendSource, runtime::BlendFactor::ONE_MINUS_SOURCE_ALPHA);
    } else {
        context.setBlendFactors(runtime::BlendFactor::ONE, runtime::BlendFactor::ZERO);
    }
    // A negative scale on one axis mirrors the quads and reverses their winding, so the culled
    // face swaps; negative scales on both axes cancel out.
    context.setCulling(orientation * _scaleX * _scaleY > 0 ? runtime::TriangleFace::BACK
                                                           : runtime::TriangleFace::FRONT);
    for (size_t i = 0; i < 3; ++i) {
        mult[i] *= a;
        add[i] *= a;
    }
    add[3] = 0;
    // Must follow the clearing of add[3]: an addition that was alpha only then gets the program
    // without an add colour.
    pickProgram();
    context.setProgram(Program);
    context.setTextureAt(0, texture->MyTexture.get());
    context.setSamplerStateAt(0, runtime::TextureWrap::CLAMP, runtime::TextureFilter::LINEAR,
                              runtime::MipFilter::MIPNONE);
    runtime::GpuVertexBuffer* vertexes = particles->Vertexes.get();
    // Five streams of four floats at offsets 0 to 16, then a single float at 20, make 21 floats
    // read per vertex.
    for (int stream = 0; stream < 5; ++stream) context.setVertexBufferAt(stream, vertexes, stream * 4, 4);
    context.setVertexBufferAt(5, vertexes, 20, 1);

    float registers[16];
    modelView.toRegisters(registers);
    context.setProgramConstants(runtime::ProgramType::VERTEX, 0, registers, 4);
    const float multiply[4] = {float(mult[0]), float(mult[1]), float(mult[2]), float(mult[3])};
    const float addition[4] = {float(add[0]), float(add[1]), float(add[2]), float(add[3])};
    context.setProgramConstants(runtime::ProgramType::VERTEX, 5, multiply, 1);
    context.setProgramConstants(runtime::ProgramType::FRAGMENT, 1, addition, 1);

    const int n = activeSlices();
    const double D = effect.ParticleDuration, W = effect.SpawnWindow, T = effect.TotalPeriod;
    const int perSlice = int(effect.ParticlesPerSlice);
    double tau = BaseTime;
    // Each slice runs one SpawnWindow behind the one before. With BaseTime 0.2, window 0.5 and
    // period 2, tau goes 0.2, then -0.3 wrapped to 1.7, then 1.2.
    for (int k = 0; k < n; ++k) {
        WorkingVect[0] = float(tau / D);
        context.setProgramConstants(runtime::ProgramType::VERTEX, 4, WorkingVect.data(), 1);
        // A particle is two triangles, or six indices: with 10 per slice, slice 2 starts at index
        // 120 and draws 20 triangles.
        context.drawTriangles(*particles->Indexes, k * perSlice * 6, 2 * perSlice);
        tau -= W;
        if (tau < 0) tau += T;
    }
    // Streams 0 and 1 stay bound for the next program to replace; the higher ones are released
    // because other programs may not set them.
    for (int stream = 2; stream <= 5; ++stream) context.setVertexBufferAt(stream, nullptr);
}

}  // namespace kivo

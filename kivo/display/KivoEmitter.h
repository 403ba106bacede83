#pragma once
// A scene-graph object that plays a particle effect on a clock. It keeps the
// effect's time, decides how many slices are active, draws each with one
// call, and once stopped lets every slice finish its period and then takes
// itself off its parent. Many emitters may share one effect and its buffers,
// each at its own time. Not interactive, no bounds.
//
// Emitters live in std::shared_ptr (create them with std::make_shared).

#include <array>
#include <memory>

#include "kivo/display/KivoObject.h"
#include "kivo/particles/KivoParticles.h"
#include "kivo/texture/KivoTextureBinding.h"
#include "qob/Time.h"

namespace runtime {
class GpuProgram;
}

namespace kivo {

class KivoEmitter : public KivoObject, public std::enable_shared_from_this<KivoEmitter> {
public:
    // The time vector handed to the vertex program: (t, 0, 1, 0).
    static std::array<float, 4> WorkingVect;

    // Without a clock the emitter runs on the framework's application clock
    // (Time::Singleton at the moment it joins a stage).
    explicit KivoEmitter(KivoParticlesPtr particles, double lifetime = 0, qob::Time* clock = nullptr);
    ~KivoEmitter() override;

    KivoParticlesPtr Particles;
    double Lifetime = 0;
    double CurrTime = 0;
    double BaseTime = 0;
    bool WindingDown = false;
    qob::Time* Timer = nullptr;
    KivoTextureBindingPtr TextureBinding;
    KivoParticlesBindingPtr ParticleBinding;
    runtime::GpuProgram* Program = nullptr;

    void update(qob::TimeEvent& event);
    void start(double lifetime = 0);
    void stop();
    // Slices drawn now: one more every SpawnWindow after a start, at most Granularity.
    int activeSlices() const;

    void bind() override;
    void dispose(bool rebind = false) override;
    void addedToStage() override;
    void removedFromStage(KivoStage* oldStage) override;
    void render(const Affine2D& modelView, double orientation) override;

private:
    // Draws the active slices, when there is anything to draw.
    void drawSlices(const Affine2D& modelView, double orientation);
    void removeSelf();
    void pickProgram();

    qob::FrameListener listener_;
    // Made once, when the emitter first joins a stage, so that winding down
    // in a frame allocates nothing.
    qob::Callback removal_;
    bool removalQueued_ = false;
    qob::Time* listeningTo_ = nullptr;
};

using KivoEmitterPtr = std::shared_ptr<KivoEmitter>;

}  // namespace kivo

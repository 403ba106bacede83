#pragma once
// A particle effect: a fixed population of textured particles whose every
// attribute is drawn once from a seeded generator and baked into a vertex
// buffer per stage. After that the CPU only hands the GPU a time value; the
// particle vertex program moves, grows and fades each particle.
//
// Time model: the particles form Granularity slices; one particle lives
// ParticleDuration (D) seconds, slices start SpawnWindow (W = D / (G - 1))
// apart and the pattern repeats every TotalPeriod (T = D + W) seconds.
//
// Effects live in std::shared_ptr (create them with std::make_shared): the
// stage keeps a weak reference to rebuild them after a lost context.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "kivo/display/KivoStage.h"
#include "kivo/particles/KivoParticlesBinding.h"
#include "kivo/texture/KivoTexture.h"
#include "qob/Value.h"

namespace kivo {

class KivoParticles : public KivoStageResource, public std::enable_shared_from_this<KivoParticles> {
public:
    static constexpr int32_t MAX_PARTICLES = 16000;
    // Floats per vertex and vertices per particle of the baked buffer.
    static constexpr int FLOATS_PER_VERTEX = 21;
    static constexpr int VERTICES_PER_PARTICLE = 4;

    // `configuration` is a generic value tree (usually parsed JSON) with the
    // lower-case keys documented in docs/particles.md; missing keys take
    // their defaults. A duration that is not a positive number is replaced
    // by the default with a warning, since the time model divides by it.
    KivoParticles(KivoTexturePtr texture, const qob::Value& configuration);
    ~KivoParticles() override;

    KivoTexturePtr Texture;
    uint32_t NumParticles = 0;
    uint32_t ParticlesPerSlice = 0;
    double ParticleDuration = 2;
    int32_t Granularity = 4;
    double SpawnWindow = 0;
    double SpawnRange = 0;
    double TotalPeriod = 0;
    std::array<KivoParticlesBindingPtr, 4> Bindings{};

    // The stage's binding, made on first use (vertices generated and
    // uploaded, the effect entered in the stage's AllParticles). None for a
    // stage without a context and for an effect without particles.
    const KivoParticlesBindingPtr& bind(KivoStage& stage);
    // Releases the buffers of one stage (every stage for -1). Without
    // rebind the effect also leaves that stage's registry.
    void dispose(int stageID = -1, bool rebind = true);
    void rebind(KivoStage& stage) override;

    // The baked vertex data, NumParticles x 4 vertices of 21 floats, drawn
    // from a fresh generator seeded with the effect's seed: the same effect
    // always gives the same bytes.
    void generateVertices(std::vector<float>& out) const;
    int32_t seed() const { return Seed; }

    // Colour configuration values: numbers that are whole and fit in 32
    // bits, or texts holding a decimal or 0x-hexadecimal integer; anything
    // else counts as 0.
    static uint32_t parseColor(const qob::Value& value);

private:
    double StartSize = 1, StartSizeVariance = 0, EndSize = 0, EndSizeVariance = 0;
    uint32_t StartColor = 0xFFFFFFFF, StartColorVariance = 0, EndColor = 0xFFFFFF00, EndColorVariance = 0;
    double SourceVarianceX = 10, SourceVarianceY = 10;
    double VelocityX = 0, VelocityY = 10, VelocityVarianceX = 2, VelocityVarianceY = 4;
    double AccelX = 0, AccelY = 0, AccelVarianceX = 0, AccelVarianceY = 0;
    bool PolarCoords = false;
    double SourceRadius = 0, SourceRadiusVariance = 0, SourceAngle = 0, SourceAngleVariance = 180;
    int32_t Seed = 0;
};

using KivoParticlesPtr = std::shared_ptr<KivoParticles>;

}  // namespace kivo

// KivoParticles: reading the configuration, generating the particles from
// the seed, and the per-stage buffers.
#include "kivo/particles/KivoParticles.h"

#include <cctype>
#include <cmath>
#include <string>

#include "kivo/texture/KivoTexturePage.h"
#include "qob/Log.h"
#include "qob/Dict.h"
#include "qob/NumberConvert.h"
#include "qob/SeededRand.h"
#include "runtime/Assert.h"
#include "runtime/NativeApp.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuIndexBuffer.h"
#include "runtime/gpu/GpuVertexBuffer.h"

namespace kivo {

namespace {

// Returns the default only for a missing configuration or key. A value that is present is
// converted whatever its type, so the constructor has to check the ranges it depends on.
double number(const qob::DictPtr& config, const char* key, double def) {
    if (!config) return def;
    const qob::Value v = config->get(key);
    return v.isUndefined() ? def : v.toNumber();
}

uint32_t color(const qob::DictPtr& config, const char* key, uint32_t def) {
    if (!config) return def;
    const qob::Value v = config->get(key);
    return v.isUndefined() ? def : KivoParticles::parseColor(v);
}

// One channel of a 0xRRGGBBAA colour as a fraction; channel 0 is red.
double channel(uint32_t rgba, int index) { return double((rgba >> (24 - 8 * index)) & 0xFF) / 255; }

double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Red, green, blue, alpha, each with its own spread drawn in that order,
// clamped and premultiplied.
std::array<double, 4> drawColor(qob::SeededRand& rand, uint32_t base, uint32_t variance) {
    std::array<double, 4> c{};
    // The generator is asked for all four channels even where the spread is 0, which keeps the
    // order of draws independent of the configuration.
    for (int i = 0; i < 4; ++i) {
        const double v = channel(variance, i);
        c[size_t(i)] = clamp01(channel(base, i) + rand.randRangeFloat(-v, v));
    }
    // Alpha is drawn last, so premultiplying has to wait for this second loop. Full red with alpha
    // 0x80 becomes 128 / 255, about 0.502, in both channels.
    for (int i = 0; i < 3; ++i) c[size_t(i)] *= c[3];
    return c;
}

}  // namespace

// Turns the configuration into plain fields and touches no GPU resource; buffers are made later by
// bind(). A configuration that is neither a dictionary nor an array gives a null config, and every
// setting then takes its default.
KivoParticles::KivoParticles(KivoTexturePtr texture, const qob::Value& configuration) : Texture(std::move(texture)) {
    const qob::DictPtr config =
        configuration.isDict() || configuration.isArray() ? qob::Dict::fromObject(configuration) : nullptr;
    uint32_t count = qob::toUint32(number(config, "number", 20));
    // Capped before the division into slices, which can only lower the count, so NumParticles
    // stays within the limit that the 16-bit indices in bind() need.
    if (count > uint32_t(MAX_PARTICLES)) count = uint32_t(MAX_PARTICLES);
    ParticleDuration = number(config, "duration", 2);
    // Written as a negated test so that NaN is caught as well as zero and negatives. The duration
    // is a divisor in generateVertices(), so a zero must not get through.
    if (!(ParticleDuration > 0) || !std::isfinite(ParticleDuration)) {
        qob::Log::warning("Particle duration must be a positive number of seconds, not " +
                          qob::numberToString(ParticleDuration) + "; using 2");
        ParticleDuration = 2;
    }
    Granularity = qob::toInt32(number(config, "granularity", 4));
    // Two slices are the minimum because SpawnWindow divides by Granularity - 1.
    if (Granularity < 2) Granularity = 2;
    // Every slice holds the same number of particles and the remainder is dropped: 22 particles in
    // 4 slices give 5 per slice and 20 in all, while 3 particles in 4 slices give none.
    ParticlesPerSlice = count / uint32_t(Granularity);
    NumParticles = ParticlesPerSlice * uint32_t(Granularity);
    if (NumParticles == 0) qob::Log::warning("Particle effect has fewer particles than slices: draws nothing");

    StartSize = number(config, "startsize", 1);
    StartSizeVariance = number(config, "startsizevary", 0);
    EndSize = number(config, "endsize", 0);
    EndSizeVariance = number(config, "endsizevary", 0);
    SourceVarianceX = number(config, "sourcevaryx", 10);
    SourceVarianceY = number(config, "sourcevaryy", 10);
    StartColor = color(config, "startcolor", 0xFFFFFFFF);
    StartColorVariance = color(config, "startcolorvary", 0);
    EndColor = color(config, "endcolor", 0xFFFFFF00);
    EndColorVariance = color(config, "endcolorvary", 0);
    VelocityX = number(config, "velocityx", 0);
    VelocityY = number(config, "velocityy", 10);
    VelocityVarianceX = number(config, "velocityvaryx", 2);
    VelocityVarianceY = number(config, "velocityvaryy", 4);
    AccelX = number(config, "accelx", 0);
    AccelY = number(config, "accely", 0);
    AccelVarianceX = number(config, "accelvaryx", 0);
    AccelVarianceY = number(config, "accelvaryy", 0);
    PolarCoords = config && config->get("polar").toBool();
    SourceRadius = number(config, "sourceradius", 0);
    SourceRadiusVariance = number(config, "sourceradiusvary", 0);
    SourceAngle = number(config, "sourceangle", 0);
    SourceAngleVariance = number(config, "sourceanglevary", 180);

    // With duration 2 and 4 slices the window is 2 / 3, about 0.667 seconds, and TotalPeriod is
    // about 2.667, exactly four windows, one for each slice.
    SpawnWindow = ParticleDuration / (Granularity - 1);
    SpawnRange = number(config, "spawnrange", SpawnWindow);
    if (!(SpawnRange >= 0)) SpawnRange = 0;  // NaN too
    // Together with the line above this holds the range between 0 and one window, so the delay
    // drawn for a particle cannot pass the end of the window.
    if (SpawnRange > SpawnWindow) SpawnRange = SpawnWindow;
    TotalPeriod = ParticleDuration + SpawnWindow;
    Seed = qob::toInt32(number(config, "seed", 0));
    // A seed of 0, given or by default, is replaced by the current timer value. The result is
    // stored, so later calls of generateVertices() on this object still repeat the same particles.
    if (Seed == 0) Seed = runtime::NativeApp::get().getTimer();
}

KivoParticles::~KivoParticles() = default;

// Reads a colour in 0xRRGGBBAA form from a number or a text. A number that is negative, fractional
// or too large for 32 bits gives 0, which is fully transparent black, as does a value of another
// type.
uint32_t KivoParticles::parseColor(const qob::Value& value) {
    if (value.isNumber()) {
        const double d = value.toNumber();
        if (d >= 0 && d <= 4294967295.0 && std::trunc(d) == d) return uint32_t(d);
        return 0;
    }
    if (!value.isText()) return 0;
    // An integer prefix: optional sign, then 0x and hex digits or decimal digits.
    const std::string& s = value.asText();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    // Hex digits count only after this prefix: "0xFF0000FF" is opaque red, but "FF0000FF" stops at
    // its first letter and gives 0.
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Accumulated as a double so that a long digit string cannot overflow an integer; the
    // reduction to 32 bits happens once, at the end.
    double result = 0;
    for (; i < s.size(); ++i) {
        const int c = std::tolower(static_cast<unsigned char>(s[i]));
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        // The first character that is not a digit ends the number without an error, so "12px"
        // reads as 12 and a text without leading digits as 0.
        if (digit < 0) break;
        result = result * base + digit;
    }
    return qob::toUint32(negative ? -result : result);
}

// Fills the buffer with 21 floats for each of a particle's four corners. Motion, colours and delay
// are repeated on all four; only texture coordinates and corner offsets differ. Nothing here
// depends on the time, so the data can be uploaded once and left alone.
void KivoParticles::generateVertices(std::vector<float>& out) const {
    out.assign(size_t(NumParticles) * VERTICES_PER_PARTICLE * FLOATS_PER_VERTEX, 0.0f);
    const double D = ParticleDuration;
    // Without a texture all corners stay at 0, so the quads have no area.
    double cx[4] = {0, 0, 0, 0}, cy[4] = {0, 0, 0, 0}, u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    if (Texture) {
        const KivoTexture& t = *Texture;
        // The corners go round the texture's rectangle from (x0, y0) by way of (x1, y0), the order
        // that the index pattern in bind() expects.
        const double x0 = t.OffsetX, y0 = t.OffsetY, x1 = x0 + t.Width, y1 = y0 + t.Height;
        const double xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        const double us[4] = {t.MinU, t.MaxU, t.MaxU, t.MinU}, vs[4] = {t.MinV, t.MinV, t.MaxV, t.MaxV};
        for (int k = 0; k < 4; ++k) cx[k] = xs[k], cy[k] = ys[k], u[k] = us[k], v[k] = vs[k];
    }
    // Seeded afresh on each call, so rebuilding after a lost context gives identical particles.
    // Adding, removing or reordering a draw below changes the look of every effect that has a
    // fixed seed.
    qob::SeededRand rand(Seed);
    for (uint32_t p = 0; p < NumParticles; ++p) {
        // Draws, in order: spawn point (2), sizes (2), colours (8), motion (4), delay (1).
        double sx, sy, cosA = 1, sinA = 0;
        // Both modes draw two values here, so the later draws keep their place in the sequence. In
        // polar mode angle 0 points towards negative y: radius 10 gives the spawn point (0, -10).
        if (PolarCoords) {
            const double radius = SourceRadius + rand.randRangeFloat(-SourceRadiusVariance, SourceRadiusVariance);
            const double angle = SourceAngle + rand.randRangeFloat(-SourceAngleVariance, SourceAngleVariance);
            cosA = std::cos(angle);
            sinA = std::sin(angle);
            sx = radius * sinA;
            sy = -radius * cosA;
        } else {
            sx = rand.randRangeFloat(-SourceVarianceX, SourceVarianceX);
            sy = rand.randRangeFloat(-SourceVarianceY, SourceVarianceY);
        }
        double startSize = StartSize + rand.randRangeFloat(-StartSizeVariance, StartSizeVariance);
        // A spread wider than the size could give a negative size, which would turn the quad
        // through its centre, so it stops at 0.
        if (startSize < 0) startSize = 0;
        double endSize = EndSize + rand.randRangeFloat(-EndSizeVariance, EndSizeVariance);
        if (endSize < 0) endSize = 0;
        // Sizes and colours are stored as a start and a change, so the value at life fraction t is
        // start + change * t.
        const double sizeChange = endSize - startSize;
        const auto start = drawColor(rand, StartColor, StartColorVariance);
        const auto end = drawColor(rand, EndColor, EndColorVariance);
        double vx = VelocityX + rand.randRangeFloat(-VelocityVarianceX, VelocityVarianceX);
        double vy = VelocityY + rand.randRangeFloat(-VelocityVarianceY, VelocityVarianceY);
        double ax = AccelX + rand.randRangeFloat(-AccelVarianceX, AccelVarianceX);
        double ay = AccelY + rand.randRangeFloat(-AccelVarianceY, AccelVarianceY);
        // Velocity becomes the distance covered in a whole lifetime, so it can be multiplied by a
        // life fraction instead of seconds: 10 per second over 2 seconds is stored as 20.
        vx *= D;
        vy *= D;
        // R(angle) maps (x, y) to (x cos - y sin, x sin + y cos); identity off polar mode.
        auto rotate = [&](double& x, double& y) {
            if (!PolarCoords) return;
            const double rx = x * cosA - y * sinA, ry = x * sinA + y * cosA;
            x = rx;
            y = ry;
        };
        // In polar mode the motion turns by the same angle as the spawn point, so a velocity along
        // negative y leads away from the centre for a positive radius.
        rotate(vx, vy);
        rotate(ax, ay);
        // The half * a * t * t term at full life: an acceleration of 4 over 2 seconds is stored as
        // 4 * 0.5 * 4 = 8, to be scaled by the square of the life fraction.
        ax = ax * 0.5 * (D * D);
        ay = ay * 0.5 * (D * D);
        // Given in lifetimes, the same unit as the motion terms: with duration 2 and a spawn range
        // of 0.667 the delay reaches at most about 0.333.
        const double delay = rand.randRangeFloat(0, SpawnRange) / D;

        float* f = out.data() + size_t(p) * VERTICES_PER_PARTICLE * FLOATS_PER_VERTEX;
        for (int k = 0; k < 4; ++k, f += FLOATS_PER_VERTEX) {
            double ox = cx[k] * startSize, oy = cy[k] * startSize;
            double dx = cx[k] * sizeChange, dy = cy[k] * sizeChange;
            // The corner offsets turn too, so in polar mode the picture itself is rotated to its
            // direction of travel.
            rotate(ox, oy);
            rotate(dx, dy);
            // The order of these values is the vertex layout in the buffer; code that sets up
            // vertex streams has to use the same offsets.
            const double values[FLOATS_PER_VERTEX] = {sx,
                                                      sy,
                                                      u[k],
                                                      v[k],
                                                      ox,
                                                      oy,
                                                      dx,
                                                      dy,
                                                      start[0],
                                                      start[1],
                                                      start[2],
                                                      start[3],
                                                      end[0] - start[0],
                                                      end[1] - start[1],
                                                      end[2] - start[2],
                                                      end[3] - start[3],
                                                      vx,
                                                      vy,
                                                      ax,
                                                      ay,
                                                      delay};
            for (int i = 0; i < FLOATS_PER_VERTEX; ++i) f[i] = float(values[i]);
        }
    }
}

// Makes the buffers for a stage on the first call and returns the same binding afterwards. The
// result is a reference to the slot itself, or to a shared empty pointer when there is nothing to
// bind; dispose() empties the slot, so copy the pointer to keep the binding longer.
const KivoParticlesBindingPtr& KivoParticles::bind(KivoStage& stage) {
    static const KivoParticlesBindingPtr none;
    const uint32_t id = stage.StageID;
    if (id >= Bindings.size() || !stage.Context || NumParticles == 0) return none;
    if (Bindings[id]) return Bindings[id];
    const int vertices = int(NumParticles) * VERTICES_PER_PARTICLE;
    auto binding = std::make_shared<KivoParticlesBinding>();
    std::vector<float> data;
    generateVertices(data);
    // The count is capped at MAX_PARTICLES, so every index fits 16 bits.
    GULPO_ASSERT(data.size() == size_t(vertices) * FLOATS_PER_VERTEX);
    GULPO_ASSERT(size_t(NumParticles) * 4 <= 65536);
    binding->Vertexes = stage.Context->createVertexBuffer(vertices, FLOATS_PER_VERTEX);
    binding->Vertexes->uploadFromVector(data.data(), 0, vertices);
    // Two triangles per particle: corners 0-1-3 and 1-2-3.
    std::vector<uint16_t> indices(size_t(NumParticles) * 6);
    for (uint32_t k = 0; k < NumParticles; ++k) {
        // Each particle owns four vertices in a row: particle 2 starts at vertex 8 and uses the
        // triangles 8-9-11 and 9-10-11.
        const uint16_t b = uint16_t(4 * k);
        const uint16_t six[6] = {
            b, uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 3)};
        std::copy(six, six + 6, indices.begin() + long(k) * 6);
    }
    binding->Indexes = stage.Context->createIndexBuffer(int(indices.size()));
    binding->Indexes->uploadFromVector(indices.data(), 0, int(indices.size()));
    Bindings[id] = binding;
    // Registration lets the stage find this effect after a lost context. It needs a shared pointer
    // to the effect; an effect not held by one is bound but not registered.
    if (auto self = weak_from_this().lock()) KivoStage::addTo(stage.AllParticles, self);
    return Bindings[id];
}

// Releases the buffers of one stage, or of all stages when stageID is -1. The buffers are disposed
// explicitly because a binding may still be shared elsewhere, and dropping this pointer alone
// would then keep them.
void KivoParticles::dispose(int stageID, bool rebind) {
    for (size_t i = 0; i < Bindings.size(); ++i) {
        if (stageID != -1 && stageID != int(i)) continue;
        if (Bindings[i]) {
            if (Bindings[i]->Indexes) Bindings[i]->Indexes->dispose();
            if (Bindings[i]->Vertexes) Bindings[i]->Vertexes->dispose();
            Bindings[i].reset();
        }
        // A rebuild keeps its place in the stage's list; only a final dispose leaves it. This runs
        // even when the slot held no binding.
        if (!rebind && KivoStage::Stages[i]) KivoStage::removeFrom(KivoStage::Stages[i]->AllParticles, this);
    }
}

void KivoParticles::rebind(KivoStage& stage) {
    // The old binding has to go first: bind() returns early for a filled slot and would hand back
    // the buffers of the lost context.
    dispose(int(stage.StageID), true);
    bind(stage);
}

}  // namespace kivo

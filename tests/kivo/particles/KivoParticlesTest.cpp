// Particle effects: configuration values and their defaults, the baked
// vertices replayed from the seed, the game's effect files, emitter timing
// on a test clock, and drawing on the headless context read back (motion,
// growth, colour, birth and death, tint and highlight, context loss).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kivo/KivoProgram.h"
#include "kivo/display/KivoEmitter.h"
#include "kivo/particles/KivoParticles.h"
#include "kivo/texture/KivoTexturePage.h"
#include "qob/Dict.h"
#include "qob/Json.h"
#include "qob/Time.h"
#include "tests/kivo/StageFixture.h"
#include "tests/support/TestSupport.h"

using namespace kivo;

namespace {

// Opaque black, the stage's background as read back. An untouched pixel equals it exactly, so
// tests compare with == instead of the tolerance used for blended colours.
constexpr uint32_t BG = 0xFF000000;

qob::Value json(const std::string& text) { return qob::Json::parse(text); }

// A 4x4 opaque white picture registered at its centre.
KivoTexturePtr whiteDot(KivoTexturePagePtr& page) {
    auto bitmap = std::make_shared<runtime::BitmapData>(4, 4, true, 0xFFFFFFFF);
    page = std::make_shared<KivoTexturePage>(bitmap, Rectangle{0, 0, 4, 4}, true, 1);
    // The region starts 2 pixels left of and above the registration point, so the quad's corners
    // lie at -2 and 2 on both axes. A particle of size s therefore covers 4s pixels, centred on
    // its position; the pixel ranges worked out below depend on this.
    return page->add("dot", 0, 0, 4, 4, -2, -2);
}

// The shift binds tighter than the mask, so this is (argb >> shift) & 0xFF: channel(0xFF800080,
// 16) gives 0x80.
int channel(uint32_t argb, int shift) { return int(argb >> shift & 0xFF); }

// Gives each test its own clock, a small white texture and a black stage. Nothing moves unless a
// test calls step(), so the time seen by an emitter is exactly the sum of the steps since it
// joined the stage.
class KivoParticlesTest : public kivotest::StageFixture {
protected:
    void SetUp() override {
        kivotest::StageFixture::SetUp();
        stage->setBackgroundColor(0x000000);
        clock = std::make_unique<qob::Time>(false);
        texture = whiteDot(page);
    }
    void TearDown() override {
        // Emitters hold the clock as a raw pointer and follow it while on the stage. They have to
        // leave before the clock is destroyed on the next line.
        stage->removeChildren();
        clock.reset();
        // FrameTime is static, so the last step's length would otherwise leak into later tests.
        qob::Time::FrameTime = 1.0 / 60;
        kivotest::StageFixture::TearDown();
    }
    // A lifetime of 0 leaves the emitter running until a test calls stop(); a positive one makes
    // it wind down by itself. The position is set before addChild, and the clock must already
    // exist because its address is handed over here.
    KivoEmitterPtr emit(const KivoParticlesPtr& effect, double x, double y, double lifetime = 0) {
        auto emitter = std::make_shared<KivoEmitter>(effect, lifetime, clock.get());
        emitter->setX(x);
        emitter->setY(y);
        stage->addChild(emitter);
        return emitter;
    }
    // One clock step of `dt` seconds, then the stage's draw.
    void step(double dt) {
        // FrameTime has to be set before the update that uses it. The draw comes last and matters
        // for removal too: a finished emitter is scheduled to leave while drawing and goes at the
        // following frameUpdate, one step later.
        qob::Time::FrameTime = dt;
        clock->frameUpdate();
        stage->draw();
    }
    void expectColor(int x, int y, uint32_t want) {
        const uint32_t got = pixel(x, y);
        SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y << " = " << std::hex << got);
        // Compares red, green and blue but not alpha, each within 2 steps of 255 to absorb
        // rounding in the blend. For 0xFFBF0040 a red of 189 to 193 passes.
        for (int shift : {16, 8, 0}) EXPECT_NEAR(channel(got, shift), channel(want, shift), 2);
    }

    std::unique_ptr<qob::Time> clock;
    KivoTexturePagePtr page;
    KivoTexturePtr texture;
};

// Two particles in two slices (D 2, W 2, T 4), no spread: each moves right
// by velocity and acceleration, grows from 1 to 3 and turns from red to blue.
const char* kLine = R"({"number": 2, "granularity": 2, "duration": 2, "sourcevaryx": 0, "sourcevaryy": 0,
    "velocityx": 8, "velocityy": 0, "velocityvaryx": 0, "velocityvaryy": 0, "accelx": 4,
    "startsize": 1, "endsize": 3, "startcolor": "0xFF0000FF", "endcolor": "0x0000FFFF",
    "spawnrange": 0, "seed": 7})";

}  // namespace

// With number N, granularity G and duration D, a slice holds floor(N / G) particles, the total is
// that times G, the spawn window W is D / (G - 1) and the period T is D + W. The defaults N 20, G
// 4, D 2 give 5 per slice, W 2/3 and T 8/3.
TEST_F(KivoParticlesTest, ConfigurationCountsTimesAndValues) {
    // Among the adjusted inputs, granularity 1 is raised to 2, 3.9 is cut to 3 and the string "12"
    // counts as a number. The spawn range is held between 0 and W: 5 becomes 2/3, -1 becomes 0,
    // 0.25 stays. A huge number is capped: 100000 over 7 slices gives 2285 each, 15995 in total,
    // not 14285 each.
    struct Case {
        const char* config;
        uint32_t perSlice, count;
        int32_t granularity;
        double window, range, period;
    } cases[] = {
        {R"({})", 5, 20, 4, 2.0 / 3, 2.0 / 3, 8.0 / 3},
        {R"({"number": 25, "granularity": 4})", 6, 24, 4, 2.0 / 3, 2.0 / 3, 8.0 / 3},
        {R"({"granularity": 1, "duration": 3})", 10, 20, 2, 3, 3, 6},
        {R"({"spawnrange": 5})", 5, 20, 4, 2.0 / 3, 2.0 / 3, 8.0 / 3},
        {R"({"spawnrange": -1})", 5, 20, 4, 2.0 / 3, 0, 8.0 / 3},
        {R"({"spawnrange": 0.25, "number": 100000, "granularity": 7})", 2285, 15995, 7, 1.0 / 3, 0.25, 7.0 / 3},
        {R"({"number": 3, "granularity": 4})", 0, 0, 4, 2.0 / 3, 2.0 / 3, 8.0 / 3},
        {R"({"number": "12", "granularity": 3.9})", 4, 12, 3, 1, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        // The capture must exist before the effect, whose constructor writes the message, and is
        // renewed for each case so that an earlier warning cannot satisfy a later check.
        testsupport::DebugCapture log;
        KivoParticles p(texture, json(c.config));
        EXPECT_EQ(p.ParticlesPerSlice, c.perSlice);
        EXPECT_EQ(p.NumParticles, c.count);
        EXPECT_EQ(p.Granularity, c.granularity);
        EXPECT_DOUBLE_EQ(p.SpawnWindow, c.window);
        EXPECT_DOUBLE_EQ(p.SpawnRange, c.range);
        EXPECT_DOUBLE_EQ(p.TotalPeriod, c.period);
        // Checks both directions: the warning appears when the division leaves no particles (3
        // over 4 slices) and stays away otherwise, even when particles are dropped, as with 25
        // becoming 24.
        EXPECT_EQ(log.contains("fewer particles than slices"), c.count == 0);
    }
}

// Strings and numbers follow different rules. A string is hexadecimal after 0x or 0X, otherwise
// leading decimal digits are taken, and "-1" wraps to 0xFFFFFFFF. A number must be whole and fit
// 32 unsigned bits, so -3, 1.5 and 4294967296 give 0 instead of wrapping or being cut.
TEST_F(KivoParticlesTest, ColourValuesAndBadDurations) {
    struct Case {
        qob::Value value;
        uint32_t want;
    } colours[] = {
        {qob::Value("0xFFFFFFE0"), 0xFFFFFFE0},
        {qob::Value("0Xff"), 0xFF},
        {qob::Value("4294967040"), 0xFFFFFF00},
        {qob::Value(" 12abc"), 12},
        {qob::Value("-1"), 0xFFFFFFFF},
        {qob::Value("red"), 0},
        {qob::Value(4294967295.0), 0xFFFFFFFF},
        {qob::Value(4294967296.0), 0},
        {qob::Value(1.5), 0},
        {qob::Value(-3), 0},
        {qob::Value(true), 0},
        {qob::Value(0x80), 0x80},
    };
    for (const Case& c : colours) {
        SCOPED_TRACE(c.value.toString());
        EXPECT_EQ(KivoParticles::parseColor(c.value), c.want);
    }
    // Zero, negative and non-numeric durations are reported and replaced by the default of 2
    // seconds. The period is checked as well, since it must be derived from the replacement: 2 +
    // 2/3 = 8/3.
    for (const char* config : {R"({"duration": 0})", R"({"duration": -1})", R"({"duration": "soon"})"}) {
        SCOPED_TRACE(config);
        testsupport::DebugCapture log;
        KivoParticles p(texture, json(config));
        EXPECT_TRUE(log.contains("Particle duration must be a positive number of seconds")) << log.all();
        EXPECT_EQ(p.ParticleDuration, 2);
        EXPECT_DOUBLE_EQ(p.TotalPeriod, 8.0 / 3);
    }
    // Not an object at all: every default.
    KivoParticles p(texture, qob::Value(42));
    EXPECT_EQ(p.NumParticles, 20u);
}

// The vertices of the first particles for seed 99, in both modes, against
// values reviewed once by hand against the documented layout (per corner:
// position, uv, start offset, size change, start colour, colour change,
// velocity, half acceleration, delay): positions within the source square
// (plain) or ring (polar, radius 10 +- 3), offsets of 2 x the start size
// (1 +- 0.5) per corner, rotated by the source angle in polar mode, velocity
// (3 +- 1, 10 +- 4) x 1.5 s, acceleration (-2 +- 1, 5 +- 2) x 1.5^2 / 2,
// premultiplied colours within [0, 1], a delay within 0.5 / 1.5. Any change
// to the draw order or the arithmetic of the generator shows here.
TEST_F(KivoParticlesTest, VerticesFollowTheSeedBitForBit) {
    // Particle 0 (its four corners), then corner 0 of particle 1.
    // clang-format off
    // Per row: position, uv, start offset, size change; start colour, colour
    // change; velocity, half acceleration, delay.
    const float plain[5][21] = {
        {-6.91256571f, 3.15500212f, 0, 0, -1.96329153f, -1.96329153f, -2.21709609f, -2.21709609f,
         0.525405288f, 0.767328024f, 0.856183052f, 0.944564521f, -0.447292954f, -0.612002432f, -0.617651463f, -0.308486849f,
         5.70348454f, 9.95821857f, -2.7729218f, 6.52960205f, 0.0837115943f},
        {-6.91256571f, 3.15500212f, 1, 0, 1.96329153f, -1.96329153f, 2.21709609f, -2.21709609f,
         0.525405288f, 0.767328024f, 0.856183052f, 0.944564521f, -0.447292954f, -0.612002432f, -0.617651463f, -0.308486849f,
         5.70348454f, 9.95821857f, -2.7729218f, 6.52960205f, 0.0837115943f},
        {-6.91256571f, 3.15500212f, 1, 1, 1.96329153f, 1.96329153f, 2.21709609f, 2.21709609f,
         0.525405288f, 0.767328024f, 0.856183052f, 0.944564521f, -0.447292954f, -0.612002432f, -0.617651463f, -0.308486849f,
         5.70348454f, 9.95821857f, -2.7729218f, 6.52960205f, 0.0837115943f},
        {-6.91256571f, 3.15500212f, 0, 1, -1.96329153f, 1.96329153f, -2.21709609f, 2.21709609f,
         0.525405288f, 0.767328024f, 0.856183052f, 0.944564521f, -0.447292954f, -0.612002432f, -0.617651463f, -0.308486849f,
         5.70348454f, 9.95821857f, -2.7729218f, 6.52960205f, 0.0837115943f},
        {6.84041119f, -4.12112141f, 0, 0, -1.00345504f, -1.00345504f, -2.89287066f, -2.89287066f,
         0.456644922f, 0.746918261f, 1, 1, -0.375623941f, -0.589658141f, -0.761429787f, -0.36345759f,
         3.10868931f, 14.0890636f, -3.05006051f, 5.96005487f, 0.0880536065f}};
    const float polar[5][21] = {
        {5.77083921f, -5.433465f, 0, 0, 0.0835661367f, -2.77525568f, 0.0943691432f, -3.134027f,
         0.525405288f, 0.767328024f, 0.856183052f, 0.944564521f, -0.447292954f, -0.612002432f, -0.617651463f, -0.308486849f,
         -3.34050345f, 10.9789295f, -6.65484762f, 2.4571929f, 0.0837115943f},
        {5.77083921f, -5.433465f, 1, 0, 2.77525568f, 0.0835661367f, 3.134027f, 0.0943691432f,
         0.525405288f, 0.767328024f, 0.856183052f, 0.944564521f, -0.447292954f, -0.612002432f, -0.617651463f, -0.308486849f,
         -3.34050345f, 10.9789295f, -6.65484762f, 2.4571929f, 0.0837115943f},
        {5.77083921f, -5.433465f, 1, 1, -0.0835661367f, 2.77525568f, -0.0943691432f, 3.134027f,
         0.525405288f, 0.767328024f, 0.856183052f, 0.944564521f, -0.447292954f, -0.612002432f, -0.617651463f, -0.308486849f,
         -3.34050345f, 10.9789295f, -6.65484762f, 2.4571929f, 0.0837115943f},
        {5.77083921f, -5.433465f, 0, 1, -2.77525568f, -0.0835661367f, -3.134027f, -0.0943691432f,
         0.525405288f, 0.767328024f, 0.856183052f, 0.944564521f, -0.447292954f, -0.612002432f, -0.617651463f, -0.308486849f,
         -3.34050345f, 10.9789295f, -6.65484762f, 2.4571929f, 0.0837115943f},
        {1.0578723f, -12.0056067f, 0, 0, -0.91150409f, -1.08766019f, -2.62778425f, -3.13562632f,
         0.456644922f, 0.746918261f, 1, 1, -0.375623941f, -0.589658141f, -0.761429787f, -0.36345759f,
         1.86002648f, 14.3075495f, -3.56143069f, 5.6693325f, 0.0880536065f}};
    // clang-format on
    for (bool isPolar : {false, true}) {
        SCOPED_TRACE(isPolar ? "polar" : "plain");
        const std::string config = std::string(R"({"number": 8, "granularity": 4, "duration": 1.5, "seed": 99,
            "startsize": 1, "startsizevary": 0.5, "endsize": 2, "endsizevary": 0.25,
            "startcolor": "0x80C0FFFF", "startcolorvary": "0x10203040", "endcolor": "0x204060A0",
            "endcolorvary": "0x01020304", "velocityx": 3, "velocityvaryx": 1, "accelx": -2, "accely": 5,
            "accelvaryx": 1, "accelvaryy": 2, "sourceradius": 10, "sourceradiusvary": 3,
            "sourceangle": 0.5, "sourceanglevary": 1, "polar": )") +
                                   (isPolar ? "1" : "0") + "}";
        KivoParticles effect(texture, json(config));
        std::vector<float> data;
        effect.generateVertices(data);
        ASSERT_EQ(data.size(), 8u * 4 * 21);
        const float(&want)[5][21] = isPolar ? polar : plain;
        for (size_t row = 0; row < 5; ++row) {
            for (size_t i = 0; i < 21; ++i)
                EXPECT_EQ(data[row * 21 + i], want[row][i]) << "vertex " << row << " float " << i;
        }
    }
}

TEST_F(KivoParticlesTest, EqualSeedsGiveEqualVerticesAndSeedZeroTakesTheClock) {
    std::vector<float> a, b;
    KivoParticles(texture, json(R"({"seed": 5})")).generateVertices(a);
    KivoParticles(texture, json(R"({"seed": 5})")).generateVertices(b);
    EXPECT_EQ(a, b);
    // The seed is fixed during construction, so the time has to be set before each effect is made.
    // A seed of 0 and a missing seed both take it.
    now = 1234;
    KivoParticles first(texture, json(R"({"seed": 0})"));
    now = 5678;
    KivoParticles second(texture, json(R"({})"));
    EXPECT_EQ(first.seed(), 1234);
    EXPECT_EQ(second.seed(), 5678);
    first.generateVertices(a);
    second.generateVertices(b);
    EXPECT_NE(a, b);
}

// Each file must state values the constructor keeps as they are: a number divisible by its
// granularity, and a seed that is not 0, or the clock would replace it.
TEST_F(KivoParticlesTest, GameEffectFilesLoad) {
    const std::filesystem::path dir = std::filesystem::path(testsupport::sourceDir()) / "assets/particles";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const qob::Value file = qob::Json::parse(text.str());
        const qob::Value config = file.asDict()->get("config");
        testsupport::DebugCapture log;
        auto effect = std::make_shared<KivoParticles>(texture, config);
        EXPECT_TRUE(log.lines().empty()) << log.all();
        const auto dict = config.asDict();
        EXPECT_EQ(effect->Granularity, dict->get("granularity").toInt());
        EXPECT_EQ(effect->NumParticles, uint32_t(dict->get("number").toInt()));
        EXPECT_EQ(effect->seed(), dict->get("seed").toInt());
        std::vector<float> data;
        effect->generateVertices(data);
        for (float f : data) ASSERT_TRUE(std::isfinite(f));
        auto emitter = emit(effect, 32, 32);
        // The buffers are made when the emitter is first drawn, so the binding can be checked only
        // after a step.
        step(0.25);
        EXPECT_TRUE(emitter->ParticleBinding);
        stage->removeChild(emitter.get());
    }
    // Without this count an empty directory would pass unnoticed, the loop having checked nothing.
    // Adding or removing an effect file means changing it.
    EXPECT_EQ(files, 3);
}

TEST_F(KivoParticlesTest, SlicesBecomeActiveOneWindowApart) {
    // D 2, G 4: W 2/3 s, T 8/3 s.
    auto effect = std::make_shared<KivoParticles>(texture, json(R"({"duration": 2, "granularity": 4})"));
    KivoEmitter emitter(effect);
    struct Case {
        double time;
        int slices;
    } cases[] = {{0, 1}, {0.6, 1}, {0.7, 2}, {1.3, 2}, {1.34, 3}, {1.9, 3}, {2.0, 4}, {9, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // An event carries elapsed time that is added to the emitter's own, so each case has to
        // restart from 0.
        emitter.start();
        qob::TimeEvent event("TimeQOBEvent", c.time);
        emitter.update(event);
        EXPECT_EQ(emitter.activeSlices(), c.slices);
        EXPECT_LT(emitter.BaseTime, effect->TotalPeriod);  // wrapped while running
    }
    emitter.stop();
    qob::TimeEvent event("TimeQOBEvent", 20);
    emitter.update(event);
    // The last case wrapped 9 s by three periods of 8/3 to 1. Once stopped, the base time must
    // keep growing, here to 21, because the end of the winding down is recognised by its passing T
    // x G.
    EXPECT_NEAR(emitter.BaseTime, 9 - 3 * effect->TotalPeriod + 20, 1e-9);  // no longer wrapped
}

TEST_F(KivoParticlesTest, ParticlesMoveGrowAndFadeOnTheGpu) {
    auto effect = std::make_shared<KivoParticles>(texture, json(kLine));
    auto emitter = emit(effect, 16, 32);
    step(0.5);
    step(0.5);
    // Slice 0 at age 0.5: x = 16 + 0.5 x 16 + 0.25 x 8 = 26, size 2 (22..30), half red half blue.
    expectColor(26, 32, 0xFF800080);
    // The ranges are half open: the quad covers columns 22 to 29 and rows 28 to 35, so (29, 35) is
    // its last pixel and column 30 the first one outside.
    EXPECT_NE(pixel(22, 32), BG);
    EXPECT_NE(pixel(29, 35), BG);
    EXPECT_EQ(pixel(21, 32), BG);
    EXPECT_EQ(pixel(30, 32), BG);
    EXPECT_EQ(pixel(16, 32), BG);  // slice 1 is not active yet
    step(0.5);
    step(0.5);
    // t = 2: slice 0 at age exactly 1 (x 40, size 3: 34..46, blue), slice 1 born at age exactly 0 (x 16, 14..18, red).
    expectColor(40, 32, 0xFF0000FF);
    EXPECT_NE(pixel(34, 32), BG);
    EXPECT_EQ(pixel(33, 32), BG);
    // Both ends of a lifetime are drawn: at this instant one slice is at its last moment and the
    // other at its first.
    expectColor(16, 32, 0xFFFF0000);
    EXPECT_EQ(pixel(18, 32), BG);
    step(0.5);
    // Slice 0 has died (age 1.25) and collapsed; slice 1 at age 0.25: x 20.5, size 1.5, 3/4 red.
    EXPECT_EQ(pixel(40, 32), BG);
    expectColor(20, 32, 0xFFBF0040);
    // Slice 1 now reaches from 17.5 to 23.5, so the place where it was born is empty again.
    EXPECT_EQ(pixel(16, 32), BG);
    EXPECT_EQ(emitter->Program, KivoProgram::getParticle(*stage));
}

TEST_F(KivoParticlesTest, TintAlphaAndHighlightReachTheParticles) {
    auto effect = std::make_shared<KivoParticles>(
        texture, json(R"({"number": 2, "granularity": 2, "sourcevaryx": 0, "sourcevaryy": 0, "velocityy": 0,
            "velocityvaryx": 0, "velocityvaryy": 0, "startsize": 3, "endsize": 3, "endcolor": "0xFFFFFFFF",
            "spawnrange": 0, "seed": 3})"));
    auto emitter = emit(effect, 32, 32);
    struct Case {
        uint32_t tint, highlight;
        double alpha;
        uint32_t want;
        bool add;
    } cases[] = {
        {0xFFFFFF, 0, 1, 0xFFFFFFFF, false},
        {0x808080, 0, 1, 0xFF808080, false},
        {0xFF0000, 0, 0.5, 0xFF800000, false},
        {0x000000, 0x00FF00, 1, 0xFF00FF00, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.tint << " " << c.highlight << " " << c.alpha);
        emitter->setTint(c.tint);
        emitter->setHighlight(c.highlight);
        emitter->alpha = c.alpha;
        step(0.1);
        expectColor(32, 32, c.want);
        // The highlight selects the program: zero uses the plain one, anything else the adding
        // one. The same emitter runs through the cases, so the choice must follow the current
        // value.
        EXPECT_EQ(emitter->Program, c.add ? KivoProgram::getParticleAdd(*stage) : KivoProgram::getParticle(*stage));
    }
    // Mirrored, the particles still face the viewer.
    emitter->setTint(0xFFFFFF);
    emitter->setHighlight(0);
    emitter->alpha = 1;
    // A negative scale reverses the winding of the quads, so they would vanish if back faces were
    // culled.
    emitter->setScaleX(-1);
    step(0.1);
    expectColor(32, 32, 0xFFFFFFFF);
}

TEST_F(KivoParticlesTest, AHighlightLightsOnlyWhatThePictureCovers) {
    // An 8x8 picture, clear but for its 4x4 middle, drawn three times as large.
    auto bitmap = std::make_shared<runtime::BitmapData>(8, 8, true, 0x00000000);
    bitmap->fillRect(2, 2, 4, 4, 0xFFFFFFFF);
    auto ring = std::make_shared<KivoTexturePage>(bitmap, Rectangle{0, 0, 8, 8}, true, 1);
    auto effect = std::make_shared<KivoParticles>(
        ring->add("middle", 0, 0, 8, 8, -4, -4),
        json(R"({"number": 2, "granularity": 2, "sourcevaryx": 0, "sourcevaryy": 0, "velocityy": 0,
            "velocityvaryx": 0, "velocityvaryy": 0, "startsize": 3, "endsize": 3, "endcolor": "0xFFFFFFFF",
            "spawnrange": 0, "seed": 3})"));
    auto emitter = emit(effect, 32, 32);
    emitter->setTint(0x000000);
    emitter->setHighlight(0x00FF00);
    step(0.1);
    expectColor(32, 32, 0xFF00FF00);
    // The quad spans 20 to 44 but its opaque middle only 26 to 38. This point and the next lie
    // inside the quad over clear texels, so a highlight added without regard to the picture's
    // alpha would show up here.
    EXPECT_EQ(pixel(22, 22), BG);  // the picture's clear corner stays clear
    EXPECT_EQ(pixel(41, 32), BG);
}

TEST_F(KivoParticlesTest, BurstFinishesItsPeriodThenRemovesItself) {
    // D 2, G 4, lifetime 0.01: every slice fires once; the last particle dies at
    // base time 14/3, the emitter goes once its base time exceeds 32/3.
    auto effect = std::make_shared<KivoParticles>(
        texture, json(R"({"duration": 2, "granularity": 4, "number": 8, "sourcevaryx": 0, "sourcevaryy": 0,
            "velocityy": 0, "velocityvaryx": 0, "velocityvaryy": 0, "startsize": 2, "endsize": 2,
            "endcolor": "0xFFFFFFFF", "spawnrange": 0, "seed": 11})"));
    auto emitter = emit(effect, 32, 32, 0.01);
    int removedAt = 0;
    bool drawnAt2 = false, blankAt5 = false;
    // removedAt doubles as the stop condition, and the limit of 60 steps (15 s) keeps the loop
    // finite if the emitter never leaves. Step k ends at k / 4 seconds: step 8 is at 2 s, step 20
    // at 5 s, after the last particle's death at 14/3.
    for (int k = 1; k <= 60 && !removedAt; ++k) {
        step(0.25);
        if (k == 1) {
            EXPECT_TRUE(emitter->WindingDown);
        }
        if (k == 8) drawnAt2 = pixel(32, 32) != BG;
        if (k == 20) blankAt5 = pixel(32, 32) == BG;
        if (!emitter->parent()) removedAt = k;
    }
    EXPECT_TRUE(drawnAt2);
    EXPECT_TRUE(blankAt5);
    EXPECT_EQ(removedAt, 44);  // drawn at base time 10.75 > 32/3, removed at the next clock frame
    EXPECT_FALSE(emitter->WindingDown);
    const double base = emitter->BaseTime;
    step(0.25);
    EXPECT_EQ(emitter->BaseTime, base);  // off the stage, off the clock
}

TEST_F(KivoParticlesTest, RestartBeforeTheRemovalKeepsTheEmitter) {
    auto effect = std::make_shared<KivoParticles>(texture, json(R"({"duration": 1, "granularity": 2})"));
    auto restarted = emit(effect, 32, 32);
    auto left = emit(effect, 32, 32);
    restarted->stop();
    left->stop();
    for (int k = 0; k < 17; ++k) step(0.25);  // base time 4.25 > T x n = 2 x 2: removal scheduled at the last draw
    ASSERT_TRUE(restarted->parent());
    ASSERT_TRUE(left->parent());
    // The restart falls between the scheduling and the removal itself, so the removal has to look
    // at the emitter's state again. The second emitter, left stopped, shows that a removal really
    // was due.
    restarted->start();
    step(0.25);
    EXPECT_FALSE(left->parent());
    EXPECT_TRUE(restarted->parent());
    EXPECT_DOUBLE_EQ(restarted->CurrTime, 0.25);
}

TEST_F(KivoParticlesTest, EffectsShareBuffersAndRebuildAfterContextLoss) {
    auto effect = std::make_shared<KivoParticles>(texture, json(kLine));
    auto a = emit(effect, 16, 20);
    auto b = emit(effect, 16, 44);
    step(0.5);
    step(0.5);
    ASSERT_EQ(a->ParticleBinding, b->ParticleBinding);
    EXPECT_EQ(stage->AllParticles.size(), 1u);
    expectColor(26, 20, 0xFF800080);
    expectColor(26, 44, 0xFF800080);

    auto before = effect->Bindings[0];
    stage->loseContext();
    frame();  // the stage takes its new context and rebuilds
    step(0.5);
    EXPECT_NE(effect->Bindings[0], before);
    EXPECT_EQ(a->ParticleBinding, effect->Bindings[0]);
    // A particle at birth would reach only column 18. Light here shows that the emitter kept its
    // time across the context loss as well as getting new buffers.
    EXPECT_NE(pixel(32, 20), BG);  // age 0.75: x 16 + 12 + 4.5 = 32.5

    effect->dispose(-1, false);
    EXPECT_FALSE(effect->Bindings[0]);
    EXPECT_TRUE(stage->AllParticles.empty());
}

TEST_F(KivoParticlesTest, EmptyEffectDrawsNothingAndKeepsTime) {
    testsupport::DebugCapture log;
    auto effect = std::make_shared<KivoParticles>(texture, json(R"({"number": 1, "granularity": 4})"));
    auto emitter = emit(effect, 32, 32);
    step(0.5);
    EXPECT_FALSE(emitter->ParticleBinding);
    EXPECT_DOUBLE_EQ(emitter->CurrTime, 0.5);
    EXPECT_EQ(pixel(32, 32), BG);
    // It still counts as renderable with nothing to show, because the end of the winding down is
    // noticed while drawing.
    EXPECT_TRUE(emitter->canRender);

    // Stopped, it winds down and leaves like any other emitter.
    emitter->stop();
    // T = 8/3 with four slices: gone once the base time passes 32/3.
    int steps = 0;
    for (; steps < 80 && emitter->parent(); ++steps) step(0.25);
    EXPECT_FALSE(emitter->parent());
    // The base time is 0.5 at the stop. After 41 more steps it is 10.75, the first value above
    // 32/3, and the removal follows one step later.
    EXPECT_EQ(steps, 42);
}

/*
 * Builds the GLSL sources from text pieces and keeps the compiled programs in a table with one row
 * per stage and one field per program. Each public getter names a field and a vertex and fragment
 * pair, and the shared get returns the stored program or creates and uploads it. The sources are
 * shared by all stages, while programs belong to the context of their stage. The rows own the
 * programs and callers receive plain pointers, which dispose or a rebuild can end.
 */
#include "kivo/KivoProgram.h"

#include "kivo/display/KivoStage.h"
#include "runtime/Error.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuProgram.h"

namespace kivo {
namespace {

// GLSL requires the version directive ahead of everything else, so each source has to begin with
// this text.
constexpr const char* kHeader = "#version 300 es\nprecision highp float;\n";
// Multiplies the matrix by p, one dot product per row. It reads vc, so it must be inserted after
// the declaration of that uniform.
constexpr const char* kClip =
    "vec4 clip(vec4 p) { return vec4(dot(vc[0], p), dot(vc[1], p), dot(vc[2], p), dot(vc[3], p)); }\n";

std::string solidVertex() {
    return std::string(kHeader) + "in vec4 va0;\nuniform vec4 vc[4];\n" + kClip +
           "void main() { gl_Position = clip(va0); }\n";
}

std::string texturedVertex() {
    return std::string(kHeader) + "in vec4 va0;\nin vec4 va1;\nuniform vec4 vc[4];\nout vec2 uv;\n" + kClip +
           "void main() { uv = va1.xy; gl_Position = clip(va0); }\n";
}

// Age is now minus va5, and the position sums a start, a linear and a squared term. For x at age 2
// with va0.x 1, va4.x 3, va4.z 0.5, va1.x 10 and va1.z 4 that is 1 + 6 + 2 + 10 + 8 = 27. The
// squared term is not halved here. Outside ages 0 to 1 every corner lands on one point, so the
// quad has no area and draws nothing. vc[4].y and vc[4].z also serve as z and w, so they must stay
// 0 and 1.
std::string particleVertex() {
    return std::string(kHeader) +
           "in vec4 va0;\nin vec4 va1;\nin vec4 va2;\nin vec4 va3;\nin vec4 va4;\nin float va5;\n"
           "uniform vec4 vc[6];\nout vec2 uv;\nout vec4 tint;\n" +
           kClip +
           "void main() {\n"
           "  float age = vc[4].x - va5;\n"
           "  vec2 pos = va0.xy + age * va4.xy + age * age * va4.zw + va1.xy + age * va1.zw;\n"
           "  if (age < vc[4].y || age > vc[4].z) pos = vec2(0.0);\n"
           "  gl_Position = clip(vec4(pos, vc[4].y, vc[4].z));\n"
           "  tint = (va2 + age * va3) * vc[5];\n"
           "  uv = va0.zw;\n"
           "}\n";
}

std::string fragment(const char* declarations, const char* body) {
    return std::string(kHeader) + declarations + "out vec4 color;\nvoid main() {\n" + body + "}\n";
}

}  // namespace

bool KivoProgram::Initialized = false;
std::array<KivoProgram::ProgramBindings, 4> KivoProgram::Bindings;

// The first call empties the table, so it belongs before any getter; later calls do nothing and
// keep the stored programs.
void KivoProgram::init() {
    if (Initialized) return;
    Initialized = true;
    Bindings = {};
}

const std::string& KivoProgram::vertexCode(VertexStage stage) {
    // Indexed by the enum's value, so the entries must keep the order of VertexStage.
    static const std::string code[] = {solidVertex(), texturedVertex(), particleVertex()};
    return code[static_cast<int>(stage)];
}

const std::string& KivoProgram::fragmentCode(FragmentStage stage) {
    static const char* tex = "uniform sampler2D fs0;\nin vec2 uv;\n";
    // The order must match FragmentStage. Added colour is scaled by alpha after any
    // multiplication, so fading a texture also fades what is added: texel 0.4 with alpha 0.5,
    // multiplied by 0.5, gives 0.2 with alpha 0.25, and adding 0.4 yields 0.2 + 0.4 * 0.25 = 0.3.
    static const std::string code[] = {
        fragment("uniform vec4 fc[1];\n", "  color = fc[0];\n"),
        fragment(tex, "  color = texture(fs0, uv);\n"),
        fragment("uniform sampler2D fs0;\nin vec2 uv;\nuniform vec4 fc[1];\n", "  color = texture(fs0, uv) * fc[0];\n"),
        fragment("uniform sampler2D fs0;\nin vec2 uv;\nuniform vec4 fc[2];\n",
                 "  vec4 t = texture(fs0, uv);\n  color = t + fc[1] * t.a;\n"),
        fragment("uniform sampler2D fs0;\nin vec2 uv;\nuniform vec4 fc[2];\n",
                 "  vec4 m = texture(fs0, uv) * fc[0];\n  color = m + fc[1] * m.a;\n"),
        fragment("uniform sampler2D fs0;\nin vec2 uv;\nin vec4 tint;\n", "  color = texture(fs0, uv) * tint;\n"),
        // The added colour is scaled by coverage, as in the textured stage:
        // premultiplied, a clear texel stays clear.
        fragment("uniform sampler2D fs0;\nin vec2 uv;\nin vec4 tint;\nuniform vec4 fc[2];\n",
                 "  vec4 m = texture(fs0, uv) * tint;\n  color = m + fc[1] * m.a;\n"),
    };
    return code[static_cast<int>(stage)];
}

// The member pointer selects the field within the stage's row. A slot must always be used with the
// same shader pair, since a stored program is returned without comparing its sources.
runtime::GpuProgram* KivoProgram::get(KivoStage& stage, std::shared_ptr<runtime::GpuProgram> ProgramBindings::*slot,
                                      VertexStage vertex, FragmentStage fragment) {
    if (stage.StageID >= Bindings.size()) throw runtime::RangeError("Stage id must be 0 to 3");
    // A reference into the table, so the assignment below also stores the new program.
    std::shared_ptr<runtime::GpuProgram>& program = Bindings[stage.StageID].*slot;
    if (program && program->valid()) return program.get();
    // Needed only for building: a stored valid program is returned without looking at the context.
    if (!stage.Context) throw runtime::Error("Stage has no GPU context");
    program = stage.Context->createProgram();
    program->upload(vertexCode(vertex), fragmentCode(fragment));
    return program.get();
}

runtime::GpuProgram* KivoProgram::getSolidColor(KivoStage& s) {
    return get(s, &ProgramBindings::SolidColor, VertexStage::SOLID, FragmentStage::SOLID);
}
runtime::GpuProgram* KivoProgram::getTextured(KivoStage& s) {
    return get(s, &ProgramBindings::Textured, VertexStage::TEXTURED, FragmentStage::TEXTURED);
}
runtime::GpuProgram* KivoProgram::getTexturedMult(KivoStage& s) {
    return get(s, &ProgramBindings::TexturedMult, VertexStage::TEXTURED, FragmentStage::TEXTURED_MULT);
}
runtime::GpuProgram* KivoProgram::getTexturedAdd(KivoStage& s) {
    return get(s, &ProgramBindings::TexturedAdd, VertexStage::TEXTURED, FragmentStage::TEXTURED_ADD);
}
runtime::GpuProgram* KivoProgram::getTexturedMultAdd(KivoStage& s) {
    return get(s, &ProgramBindings::TexturedMultAdd, VertexStage::TEXTURED, FragmentStage::TEXTURED_MULT_ADD);
}
runtime::GpuProgram* KivoProgram::getParticle(KivoStage& s) {
    return get(s, &ProgramBindings::Particle, VertexStage::PARTICLE, FragmentStage::PARTICLE);
}
runtime::GpuProgram* KivoProgram::getParticleAdd(KivoStage& s) {
    return get(s, &ProgramBindings::ParticleAdd, VertexStage::PARTICLE, FragmentStage::PARTICLE_ADD);
}

void KivoProgram::dispose(KivoStage& stage) {
    // An id without a row is ignored here, whereas get raises an error for it.
    if (stage.StageID >= Bindings.size()) return;
    Bindings[stage.StageID] = ProgramBindings{};  // releasing the programs frees them in their context
}

}  // namespace kivo

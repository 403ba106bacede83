#pragma once
// The engine's seven GPU programs, created per stage on first use and
// dropped when the stage loses its context.
//
// Register conventions:
//   vertex constants 0-3    the model-view matrix, one row per register
//   attribute 0             position (x, y), read as (x, y, 0, 1)
//   attribute 1             texture coordinate (u, v) of the textured programs
//   fragment constant 0     colour (solid) or multiply colour (textured)
//   fragment constant 1     add colour
//   texture slot 0          the only texture
// Particle programs: six attributes from a 21-float vertex, vertex
// constant 4 the time vector (now, 0, 1, 0), vertex constant 5 the colour
// multiplier. All colours are premultiplied.

#include <array>
#include <memory>
#include <string>

namespace runtime {
class GpuProgram;
}

namespace kivo {

class KivoStage;

class KivoProgram {
public:
    struct ProgramBindings {
        std::shared_ptr<runtime::GpuProgram> SolidColor, Textured, TexturedMult, TexturedAdd, TexturedMultAdd, Particle,
            ParticleAdd;
    };

    KivoProgram() = delete;

    static void init();
    static runtime::GpuProgram* getSolidColor(KivoStage& stage);
    static runtime::GpuProgram* getTextured(KivoStage& stage);
    static runtime::GpuProgram* getTexturedMult(KivoStage& stage);
    static runtime::GpuProgram* getTexturedAdd(KivoStage& stage);
    static runtime::GpuProgram* getTexturedMultAdd(KivoStage& stage);
    static runtime::GpuProgram* getParticle(KivoStage& stage);
    static runtime::GpuProgram* getParticleAdd(KivoStage& stage);
    static void dispose(KivoStage& stage);

    // Shader source of each stage, built once per process.
    enum class VertexStage { SOLID, TEXTURED, PARTICLE };
    enum class FragmentStage {
        SOLID,
        TEXTURED,
        TEXTURED_MULT,
        TEXTURED_ADD,
        TEXTURED_MULT_ADD,
        PARTICLE,
        PARTICLE_ADD
    };
    static const std::string& vertexCode(VertexStage stage);
    static const std::string& fragmentCode(FragmentStage stage);

private:
    static runtime::GpuProgram* get(KivoStage& stage, std::shared_ptr<runtime::GpuProgram> ProgramBindings::*slot,
                                    VertexStage vertex, FragmentStage fragment);
    static bool Initialized;
    static std::array<ProgramBindings, 4> Bindings;
};

}  // namespace kivo

#pragma once
// A GPU program built from GLSL ES 3.00 source.
//
// Conventions the shader source follows:
//   in vec4 va0 ... va7;          vertex attributes, slot = number
//   uniform vec4 vc[N];           vertex constant registers 0..N-1
//   uniform vec4 fc[N];           fragment constant registers 0..N-1
//   uniform sampler2D fs0 ... fs7; texture slots
// A two-float attribute is read as (x, y, 0, 1).

#include <cstdint>
#include <string>

#include "runtime/gpu/GpuResource.h"

namespace runtime {

class GpuProgram : public GpuResource {
public:
    static constexpr int MAX_ATTRIBUTES = 8;
    static constexpr int MAX_TEXTURES = 8;

    explicit GpuProgram(GpuContext& context);
    ~GpuProgram() override;

    // Compiles and links both stages, replacing what was loaded before.
    // Raises runtime::Error with the compiler's log on failure.
    void upload(const std::string& vertexSource, const std::string& fragmentSource);
    bool linked() const { return linked_; }

    // How many vec4 registers the program reads in each stage.
    int vertexConstantsCount() const { return vcCount_; }
    int fragmentConstantsCount() const { return fcCount_; }

protected:
    void releaseGl() override;

private:
    friend class GpuContext;  // binds the device object by name
    uint32_t* glName() const { return name(); }
    int vertexConstantsLocation() const { return vcLocation_; }
    int fragmentConstantsLocation() const { return fcLocation_; }
    bool linked_ = false;
    int vcLocation_ = -1;
    int vcCount_ = 0;
    int fcLocation_ = -1;
    int fcCount_ = 0;
};

}  // namespace runtime

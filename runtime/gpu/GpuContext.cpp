// GpuContext: back buffer, resource list, draw state and draws.
//   - lifetime: creation, dispose, resource registration
//   - back buffer: configure, clear, present, read back
//   - draw state and drawTriangles
// The public calls check their arguments and keep the wanted state on the
// calling thread; what reaches GL is recorded (GpuContextCalls) and done
// where GL runs.
#include "runtime/gpu/GpuContext.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "runtime/Error.h"
#include "runtime/NativeApp.h"
#include "runtime/gpu/GlContextState.h"
#include "runtime/gpu/GpuContextCalls.h"
#include "runtime/gpu/GpuDevice.h"
#include "runtime/gpu/GpuIndexBuffer.h"
#include "runtime/gpu/GpuLayer.h"
#include "runtime/gpu/GpuProgram.h"
#include "runtime/gpu/GpuTexture.h"
#include "runtime/gpu/GpuVertexBuffer.h"
#include "runtime/image/BitmapData.h"

namespace runtime {
namespace {

using namespace glcalls;

// The frame in which some context drew straight into the window.
uint64_t gWindowDrawnFrame = ~0ull;

// Frame marks are only compared for equality with this number, so ~0 can stand for "no frame".
uint64_t currentFrame() { return NativeApp::get().frameNumber(); }

GLenum glFactor(BlendFactor f) {
    switch (f) {
        case BlendFactor::ZERO: return GL_ZERO;
        case BlendFactor::ONE: return GL_ONE;
        case BlendFactor::SOURCE_ALPHA: return GL_SRC_ALPHA;
        case BlendFactor::ONE_MINUS_SOURCE_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::SOURCE_COLOR: return GL_SRC_COLOR;
        case BlendFactor::ONE_MINUS_SOURCE_COLOR: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::DESTINATION_ALPHA: return GL_DST_ALPHA;
        case BlendFactor::ONE_MINUS_DESTINATION_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::DESTINATION_COLOR: return GL_DST_COLOR;
        case BlendFactor::ONE_MINUS_DESTINATION_COLOR: return GL_ONE_MINUS_DST_COLOR;
    }
    // Reached only by a value outside the enumeration; the switch returns for each named factor.
    return GL_ONE;
}

std::string hex(GLenum e) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", e);
    return text;
}

}  // namespace

// Recorded instead of called directly, since the cache belongs to the thread that owns GL; the
// drop so keeps its place among the calls before and after it.
void GpuContext::invalidateStateCache() { GpuDevice::record<&dropCache>(0); }

// ---- lifetime ---------------------------------------------------------------

GpuContext::GpuContext(GpuLayer* layer, int id) : layer_(layer), id_(id), gl_(new GlContextState) {
    GpuDevice::record<&makeState>(gl_);
    // The wanted sampler settings as setSamplerStateAt compares them: wrap, minifying filter,
    // magnifying filter. A first request for exactly these values records nothing, so they must
    // agree with the samplers' starting state.
    samplerSettings_.fill({GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR});
    resources_.reserve(64);
}

// Clearing the layer first makes dispose skip its contextDisposed call.
GpuContext::~GpuContext() {
    layer_ = nullptr;  // a context going away with its owner reports nothing
    dispose();
}

// Uses call, not record, because the answer is needed here: q lives on this stack and must be
// filled before its text is returned.
std::string GpuContext::driverInfo() const {
    DriverQuery q;
    GpuDevice::call<&queryDriver>(q);
    return q.text;
}

// A case-sensitive search for the name anywhere in the driver text.
bool GpuContext::isSoftwareRasteriser(const std::string& driverInfo) {
    for (const char* name : {"llvmpipe", "softpipe", "SwiftShader"}) {
        if (driverInfo.find(name) != std::string::npos) return true;
    }
    return false;
}

// Can be called repeatedly; only the first call acts, as the flag is set before any other work.
// Resources give up their GL objects while still attached to the context, then are detached, and
// the context's own state goes last. Without a device no GL work is recorded and the state is
// deleted right here.
void GpuContext::dispose() {
    if (disposed_) return;
    disposed_ = true;
    const bool gl = deviceAvailable();
    for (GpuResource* r : resources_) {
        if (gl) r->releaseGl();
        r->context_ = nullptr;
    }
    resources_.clear();
    program_ = nullptr;
    textures_.fill(nullptr);
    configured_ = presented_ = false;
    targetFrame_ = presentedFrame_ = ~0ull;
    // gl_ is cleared before the state is handed off, so nothing in this object still points to it
    // once the recorded deletion runs.
    GlContextState* state = gl_;
    gl_ = nullptr;
    if (gl) GpuDevice::record<&deleteState>(DeleteState{state, true});
    else deleteState(DeleteState{state, false});
    if (layer_) layer_->contextDisposed(this);
}

// The resource remembers its index in the list, which lets unregisterResource find it without a
// search.
void GpuContext::registerResource(GpuResource* resource) {
    resource->slot_ = resources_.size();
    resources_.push_back(resource);
}

// Fills the gap with the last entry, so the list keeps no order: removing A from [A, B, C] moves C
// to slot 0, updates its slot and leaves [C, B]. The identity test keeps a stale slot from
// removing another resource, for instance after dispose emptied the list.
void GpuContext::unregisterResource(GpuResource* resource) {
    const size_t slot = resource->slot_;
    if (slot < resources_.size() && resources_[slot] == resource) {
        resources_[slot] = resources_.back();
        resources_[slot]->slot_ = slot;
        resources_.pop_back();
    }
    // The draw state holds plain pointers, so a resource that goes away must be taken out of it,
    // or the next draw would follow a dangling pointer.
    if (program_ && static_cast<GpuResource*>(program_) == resource) program_ = nullptr;
    for (auto& t : textures_) {
        if (t && static_cast<GpuResource*>(t) == resource) t = nullptr;
    }
}

void GpuContext::requireUsable(const char* operation) const {
    if (disposed_) throw Error(std::string("GPU context was disposed; cannot ") + operation);
}

// Tests for disposal first, so a disposed context is reported as such and not as lacking a back
// buffer.
void GpuContext::requireBackBuffer(const char* operation) const {
    requireUsable(operation);
    if (!configured_) throw Error(std::string("Back buffer not configured; cannot ") + operation);
}

// With a render thread this waits for every call before: error checking
// may be slow, but it names the call that failed.
void GpuContext::check(const char* operation) const {
    if (!errorChecking_) return;
    ErrorQuery q;
    GpuDevice::call<&takeError>(q);
    if (q.error != GL_NO_ERROR) throw Error(std::string("GPU error ") + hex(q.error) + " in " + operation);
}

// ---- back buffer ------------------------------------------------------------

void GpuContext::configureBackBuffer(int width, int height, int antiAlias, bool depthAndStencil) {
    requireUsable("configure the back buffer");
    if (width < 1 || height < 1 || width > MAX_BACK_BUFFER || height > MAX_BACK_BUFFER) {
        throw ArgumentError("Back buffer size must be 1 to " + std::to_string(MAX_BACK_BUFFER) +
                            " pixels a side, got " + std::to_string(width) + "x" + std::to_string(height));
    }
    configured_ = presented_ = false;
    // No frame has this number, so the next drawing call chooses its target afresh for the new
    // buffer.
    targetFrame_ = presentedFrame_ = ~0ull;
    Configure c{gl_, width, height, antiAlias, depthAndStencil, 0, 0, 0};
    // Has to be a call that waits: the sample count and the framebuffer statuses come back in c
    // and are read just below.
    GpuDevice::call<&configure>(c);
    width_ = width;
    height_ = height;
    samples_ = c.samples;
    depthAndStencil_ = depthAndStencil;
    if (c.renderStatus != GL_FRAMEBUFFER_COMPLETE || c.displayStatus != GL_FRAMEBUFFER_COMPLETE) {
        throw Error("Back buffer could not be made (framebuffer status " + hex(c.renderStatus) + ")");
    }
    configured_ = true;
    check("configureBackBuffer");
}

// Decides once per frame whether this context draws into the window or its own back buffer. Later
// calls in the frame keep that choice, so a clear, its draws and the present all meet the same
// target even if the conditions change in between.
void GpuContext::chooseTarget() {
    const uint64_t frame = currentFrame();
    if (targetFrame_ == frame) return;
    targetFrame_ = frame;
    toWindow_ = presentsEveryFrame_ && layer_ && layer_->mayDrawToWindow(*this);
    // The mark is shared by all contexts and set only after the layer has answered.
    if (toWindow_) gWindowDrawnFrame = frame;
}

// Not a plain query: when the frame has no target yet, asking settles it for the rest of the
// frame.
bool GpuContext::drawsToWindow() {
    if (disposed_ || !configured_) return false;
    chooseTarget();
    return toWindow_;
}

bool GpuContext::windowDrawnThisFrame() { return gWindowDrawnFrame == currentFrame(); }

// Only present on the window path sets this mark; presenting into the layer's picture leaves it
// alone.
bool GpuContext::presentedToWindowThisFrame() const { return presentedFrame_ == currentFrame(); }

void GpuContext::clear(double red, double green, double blue, double alpha, double depth, unsigned stencil,
                       unsigned mask) {
    requireBackBuffer("clear");
    chooseTarget();
    // Without depth and stencil in the back buffer those mask bits are dropped, and only colour
    // can be cleared.
    GLbitfield bits = 0;
    if (mask & CLEAR_COLOR) bits |= GL_COLOR_BUFFER_BIT;
    if (depthAndStencil_ && (mask & CLEAR_DEPTH)) bits |= GL_DEPTH_BUFFER_BIT;
    if (depthAndStencil_ && (mask & CLEAR_STENCIL)) bits |= GL_STENCIL_BUFFER_BIT;
    GpuDevice::record<&clearGl>(Clear{{gl_, toWindow_},
                                      static_cast<float>(red),
                                      static_cast<float>(green),
                                      static_cast<float>(blue),
                                      static_cast<float>(alpha),
                                      static_cast<float>(depth),
                                      static_cast<GLint>(stencil),
                                      bits});
    check("clear");
}

void GpuContext::present() {
    requireBackBuffer("present");
    chooseTarget();
    if (toWindow_) {
        // The window's back buffer is the picture; the layer's own picture
        // no longer is the latest.
        presentedFrame_ = targetFrame_;
        // Keeps an older picture in the layer from passing for the latest one.
        presented_ = false;
        check("present");
        return;
    }
    GpuDevice::record<&presentGl>(gl_);
    presented_ = true;
    check("present");
}

void GpuContext::drawToBitmapData(BitmapData& bitmap) {
    requireBackBuffer("copy the back buffer");
    chooseTarget();
    ReadBack r{gl_, toWindow_, &bitmap};
    // Waits until the pixels are read, because the record points at the caller's bitmap, which
    // must be filled on return.
    GpuDevice::call<&readBack>(r);
    check("drawToBitmapData");
}

// ---- resources --------------------------------------------------------------

std::shared_ptr<GpuVertexBuffer> GpuContext::createVertexBuffer(int numVertices, int data32PerVertex) {
    requireUsable("create a vertex buffer");
    // Indices take two bytes each (see drawTriangles), so they reach vertices 0 to 65535 and no
    // more.
    if (numVertices < 1 || numVertices > 65536) {
        throw ArgumentError("A vertex buffer holds 1 to 65536 vertices, got " + std::to_string(numVertices));
    }
    if (data32PerVertex < 1 || data32PerVertex > GpuVertexBuffer::MAX_FLOATS_PER_VERTEX) {
        throw ArgumentError("A vertex has 1 to 64 floats, got " + std::to_string(data32PerVertex));
    }
    auto buffer = std::make_shared<GpuVertexBuffer>(*this, numVertices, data32PerVertex);
    // With error checking on, a GL error from the creation raises here and the new buffer is
    // destroyed as the exception leaves.
    check("createVertexBuffer");
    return buffer;
}

std::shared_ptr<GpuIndexBuffer> GpuContext::createIndexBuffer(int numIndices) {
    requireUsable("create an index buffer");
    if (numIndices < 1 || numIndices > 524287) {
        throw ArgumentError("An index buffer holds 1 to 524287 indices, got " + std::to_string(numIndices));
    }
    auto buffer = std::make_shared<GpuIndexBuffer>(*this, numIndices);
    check("createIndexBuffer");
    return buffer;
}

std::shared_ptr<GpuTexture> GpuContext::createTexture(int width, int height, TextureFormat format, bool renderTarget) {
    requireUsable("create a texture");
    if (width < 1 || height < 1 || width > GpuTexture::MAX_SIZE || height > GpuTexture::MAX_SIZE) {
        throw ArgumentError("Texture size must be 1 to 4096 pixels a side, got " + std::to_string(width) + "x" +
                            std::to_string(height));
    }
    auto texture = std::make_shared<GpuTexture>(*this, width, height, format, renderTarget);
    check("createTexture");
    return texture;
}

// The program comes back as constructed; drawTriangles refuses it until it reports itself linked.
std::shared_ptr<GpuProgram> GpuContext::createProgram() {
    requireUsable("create a program");
    return std::make_shared<GpuProgram>(*this);
}

// ---- draw state ---------------------------------------------------------------

void GpuContext::setProgram(GpuProgram* program) {
    requireUsable("set a program");
    if (program && program->context() != this) throw ArgumentError("Program belongs to another context");
    program_ = program;
}

void GpuContext::setProgramConstants(ProgramType type, int firstRegister, const float* data, int numRegisters) {
    const int limit = type == ProgramType::VERTEX ? VERTEX_REGISTERS : FRAGMENT_REGISTERS;
    if (firstRegister < 0 || numRegisters < 0 || firstRegister + numRegisters > limit) {
        throw RangeError("Constant registers " + std::to_string(firstRegister) + "+" + std::to_string(numRegisters) +
                         " out of range");
    }
    float* dst = type == ProgramType::VERTEX ? vertexConstants_.data() : fragmentConstants_.data();
    // A register is four floats, 16 bytes: two registers from register 4 copy 32 bytes to float 16
    // onwards. The values are copied at once, so the caller may reuse `data`, and they reach GL
    // with the next draw whose program reads them.
    std::memcpy(dst + firstRegister * 4, data, static_cast<size_t>(numRegisters) * 16);
}

void GpuContext::setVertexBufferAt(int index, GpuVertexBuffer* buffer, int bufferOffset, int floats) {
    requireUsable("set a vertex buffer");
    if (index < 0 || index >= GpuProgram::MAX_ATTRIBUTES) throw RangeError("Vertex attribute index out of range");
    if (buffer && (!buffer->valid() || buffer->context() != this)) {
        throw ArgumentError("Vertex buffer is not a live buffer of this context");
    }
    // Offsets and sizes count floats: in a vertex of 8, offset 6 with 2 floats just fits, while 3
    // would end at 9 and is refused.
    if (buffer && (floats < 1 || floats > 4 || bufferOffset < 0 || bufferOffset + floats > buffer->data32PerVertex())) {
        throw RangeError("Vertex attribute reads outside the vertex");
    }
    // The record carries the target, so the frame's choice must be made before it is filled in.
    chooseTarget();
    // Without a buffer the record keeps a null name and zero sizes.
    Attribute a{{gl_, toWindow_}, nullptr, static_cast<GLuint>(index), 0, 0, 0};
    if (buffer) {
        // A pointer to the GL name, not the name itself, travels in the record. GL takes bytes,
        // hence the factors of 4: a vertex of 8 floats read from offset 3 has stride 32 and offset
        // 12.
        a.buffer = buffer->glName();
        a.floats = floats;
        a.stride = buffer->data32PerVertex() * 4;
        a.offset = static_cast<uintptr_t>(bufferOffset) * 4;
    }
    GpuDevice::record<&setAttribute>(a);
    if (buffer) check("setVertexBufferAt");
}

// Takes effect at the next draw, which collects the textures of all slots; null empties the slot.
void GpuContext::setTextureAt(int slot, GpuTexture* texture) {
    if (slot < 0 || slot >= GpuProgram::MAX_TEXTURES) throw RangeError("Texture slot out of range");
    if (texture && (!texture->valid() || texture->context() != this)) {
        throw ArgumentError("Texture is not a live texture of this context");
    }
    textures_[static_cast<size_t>(slot)] = texture;
}

void GpuContext::setSamplerStateAt(int slot, TextureWrap wrap, TextureFilter filter, MipFilter mip) {
    requireUsable("set a sampler");
    if (slot < 0 || slot >= GpuProgram::MAX_TEXTURES) throw RangeError("Texture slot out of range");
    const GLint w = wrap == TextureWrap::REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    const bool linear = filter == TextureFilter::LINEAR;
    // Mip levels matter only when minifying, so the mip choice changes minFilter alone: LINEAR
    // with MIPNEAREST gives GL_LINEAR_MIPMAP_NEAREST, while magFilter stays GL_LINEAR.
    GLint minFilter = linear ? GL_LINEAR : GL_NEAREST;
    if (mip == MipFilter::MIPNEAREST) minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip == MipFilter::MIPLINEAR) minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    const GLint magFilter = linear ? GL_LINEAR : GL_NEAREST;
    std::array<int32_t, 3>& known = samplerSettings_[static_cast<size_t>(slot)];
    // Settings the slot already has record nothing, which makes repeating them before each draw
    // cheap.
    if (known == std::array<int32_t, 3>{w, minFilter, magFilter}) return;
    known = {w, minFilter, magFilter};
    GpuDevice::record<&setSampler>(Sampler{gl_, slot, w, minFilter, magFilter});
}

void GpuContext::setBlendFactors(BlendFactor source, BlendFactor destination) {
    // ONE and ZERO replace the destination with the source, which is the same as no blending, so
    // blending is turned off for that pair.
    blend_ = !(source == BlendFactor::ONE && destination == BlendFactor::ZERO);
    blendSrc_ = glFactor(source);
    blendDst_ = glFactor(destination);
}

void GpuContext::setCulling(TriangleFace face) { culling_ = face; }

void GpuContext::drawTriangles(GpuIndexBuffer& indices, int firstIndex, int numTriangles) {
    requireBackBuffer("draw");
    if (!indices.valid() || indices.context() != this) {
        throw ArgumentError("Index buffer is not a live buffer of this context");
    }
    if (!program_ || !program_->linked()) throw Error("No program set for drawing");
    // A negative triangle count means every index from firstIndex to the end. With 36 indices,
    // first index 6 and 2 triangles use 6 indices, ending at 12, and the byte offset below becomes
    // 12.
    const int count = numTriangles < 0 ? indices.numIndices() - firstIndex : numTriangles * 3;
    if (firstIndex < 0 || count < 0 || firstIndex + count > indices.numIndices()) {
        throw RangeError("Triangles from index " + std::to_string(firstIndex) + " lie outside the index buffer");
    }
    chooseTarget();
    // The record is a snapshot of the wanted state, so later setter calls do not alter a draw
    // already recorded.
    Draw d{};
    d.target = {gl_, toWindow_};
    d.program = program_->glName();
    for (size_t i = 0; i < textures_.size(); ++i) d.textures[i] = textures_[i] ? textures_[i]->glName() : nullptr;
    d.blend = blend_;
    d.blendSrc = blendSrc_;
    d.blendDst = blendDst_;
    d.cullFace = culling_ == TriangleFace::BACK             ? GL_BACK
                 : culling_ == TriangleFace::FRONT          ? GL_FRONT
                 : culling_ == TriangleFace::FRONT_AND_BACK ? GL_FRONT_AND_BACK
                                                            : 0;
    d.vcLocation = program_->vertexConstantsLocation();
    d.fcLocation = program_->fragmentConstantsLocation();
    // Capped at the registers this context stores, so the copies below never read past the
    // constant arrays.
    d.vcCount = std::min(program_->vertexConstantsCount(), VERTEX_REGISTERS);
    d.fcCount = std::min(program_->fragmentConstantsCount(), FRAGMENT_REGISTERS);
    d.indices = indices.glName();
    d.count = count;
    d.firstByte = static_cast<uintptr_t>(firstIndex) * 2;
    // The constants the program reads go with the draw: the vertex registers,
    // then the fragment registers right behind them.
    const size_t vcBytes = static_cast<size_t>(d.vcCount) * 16;
    // Three vertex registers and two fragment registers make 48 and 32 bytes; the fragment part
    // then starts at float 12 of the joined block.
    const size_t fcBytes = static_cast<size_t>(d.fcCount) * 16;
    if (fcBytes == 0) {
        // With no fragment registers to append, the vertex constants are passed straight from
        // their own array, sparing the joining copy.
        GpuDevice::record<&draw>(d, vertexConstants_.data(), vcBytes);
    } else {
        std::memcpy(drawConstants_.data(), vertexConstants_.data(), vcBytes);
        std::memcpy(drawConstants_.data() + d.vcCount * 4, fragmentConstants_.data(), fcBytes);
        GpuDevice::record<&draw>(d, drawConstants_.data(), vcBytes + fcBytes);
    }
    check("drawTriangles");
}

}  // namespace runtime

#pragma once
// Base of everything a GPU context creates (buffers, textures, programs).
// A resource belongs to one context: when that context is disposed or lost,
// the resource's GL object is gone and any further use raises an error.

#include <cstddef>
#include <cstdint>

namespace runtime {

class GpuContext;

class GpuResource {
public:
    virtual ~GpuResource();
    GpuResource(const GpuResource&) = delete;
    GpuResource& operator=(const GpuResource&) = delete;

    // False once the resource was disposed or its context was lost.
    bool valid() const { return context_ != nullptr; }
    GpuContext* context() const { return context_; }
    // Frees the GL object now. Disposing twice, or after a context loss, does nothing.
    void dispose();

protected:
    explicit GpuResource(GpuContext& context);
    // Raises runtime::Error when the resource can no longer be used.
    void requireValid() const;
    // Deletes the GL object(s); called once, while the context is alive.
    // Hands the name (takeName) to the call that deletes it.
    virtual void releaseGl() = 0;
    // Where the GL object's name is kept. Written and read only where GL
    // runs (it may be made after the resource, on the render thread), and
    // freed by the call that deletes the object, after every call before
    // it that uses the name.
    uint32_t* name() const { return name_; }
    uint32_t* takeName() {
        uint32_t* n = name_;
        name_ = nullptr;
        return n;
    }

private:
    friend class GpuContext;
    GpuContext* context_;
    size_t slot_ = 0;  // index in the context's resource list
    uint32_t* name_;
};

}  // namespace runtime

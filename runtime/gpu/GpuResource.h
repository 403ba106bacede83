#pragma once
// Base of everything a GPU context creates (buffers, textures, programs).
// A resource belongs to one context: when that context is disposed or lost,
// the resource's GL object is gone and any further use raises an error.

#include <cstddef>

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
    virtual void releaseGl() = 0;

private:
    friend class GpuContext;
    GpuContext* context_;
    size_t slot_ = 0;  // index in the context's resource list
};

}  // namespace runtime

#pragma once
// Where the GPU module's GL calls run. Private to runtime/gpu and the
// window code that opens the device.
//
// Single-threaded, every call runs at once on the calling (main) thread.
// With a render thread, the main thread only writes each call down in the
// frame's command stream and the render thread, which owns the GL context,
// replays it: while it issues frame N the main thread builds frame N+1,
// and endFrame waits for frame N, so at most one frame is being replayed
// while the next is written. Calls that need an answer (read-backs, program
// builds, error checks) wait for everything written before them.
//
// record(): Fn(const T&) or, with bytes, Fn(const T&, const uint8_t*, size_t).
// Arguments are plain values; the bytes are copied (or, for a big upload,
// read in place while the caller waits). A recorded function raises nothing.
// call(): Fn(T&) runs where GL is and the caller waits for it, so T may
// point at the caller's data and carry answers back.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "runtime/gpu/GpuCommandStream.h"

namespace runtime {

// How the platform moves its GL context to the render thread, and
// optionally starts and joins that thread itself (a platform library may
// keep per-thread data that it frees only for threads it made).
struct GpuThreadHooks {
    std::function<void()> releaseHere;  // main thread, before the thread starts
    std::function<bool()> acquire;      // render thread, first: false when the context cannot be current there
    std::function<void()> release;      // render thread, last
    std::function<void()> acquireHere;  // main thread, once the thread has ended
    // Runs run(arg) on a new thread (false when none starts) / waits for it
    // to end. Without them a std::thread is used.
    std::function<bool(void (*run)(void*), void* arg)> start;
    std::function<void()> join;
};

class GpuDevice {
public:
    // The window made its GL context (current on this thread) / is about to
    // delete it.
    static void opened();
    static void closing();
    static bool isOpen();

    // Moves the GL context to a render thread (see GpuThreadHooks). Called
    // on the main thread with the context current. False (and
    // single-threaded) when no thread can start or take the context.
    static bool startRenderThread(GpuThreadHooks hooks);
    // Replays what is left, stops the thread and makes the context current
    // on the calling thread again. Nothing without a thread.
    static void stopRenderThread();
    static bool threaded();

    // The frame is written: hands it to the render thread (waiting for the
    // frame before it). Nothing single-threaded.
    static void endFrame();
    // Waits until everything written so far has been done.
    static void finish();

    template <auto Fn, class T>
    static void record(const T& args) {
        if (!threaded()) return Fn(args);
        recording().append(&replayPlain<Fn, T>, args, nullptr, 0);
        afterAppend();
    }

    template <auto Fn, class T>
    static void record(const T& args, const void* data, size_t size) {
        if (!threaded()) return Fn(args, static_cast<const uint8_t*>(data), size);
        if (size > MAX_COPIED) {
            // Too big to copy: done now, from the caller's memory.
            BigUpload<T> big{&args, static_cast<const uint8_t*>(data), size};
            return call<&runBig<Fn, T>>(big);
        }
        recording().append(&replayData<Fn, T>, args, data, size);
        afterAppend();
    }

    template <auto Fn, class T>
    static void call(T& args) {
        if (!threaded()) return Fn(args);
        T* target = &args;
        recording().append(&replayCall<Fn, T>, target, nullptr, 0);
        finish();
    }

private:
    // A frame's stream is handed over early once it holds this much, and an
    // upload above MAX_COPIED is not copied at all: memory stays bounded.
    static constexpr size_t FLUSH_AT = size_t(32) << 20;
    static constexpr size_t MAX_COPIED = size_t(16) << 20;

    static GpuCommandStream& recording();
    static void afterAppend();

    template <class T>
    struct BigUpload {
        const T* args;
        const uint8_t* data;
        size_t size;
    };
    template <auto Fn, class T>
    static void runBig(BigUpload<T>& big) {
        Fn(*big.args, big.data, big.size);
    }
    template <auto Fn, class T>
    static void replayPlain(const uint8_t* record) {
        Fn(GpuCommandStream::args<T>(record));
    }
    template <auto Fn, class T>
    static void replayData(const uint8_t* record) {
        Fn(GpuCommandStream::args<T>(record), GpuCommandStream::data<T>(record), GpuCommandStream::dataSize(record));
    }
    template <auto Fn, class T>
    static void replayCall(const uint8_t* record) {
        Fn(*GpuCommandStream::args<T*>(record));
    }
};

}  // namespace runtime

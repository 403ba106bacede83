// GpuDevice: the command streams and the render thread that replays them.
#include "runtime/gpu/GpuDevice.h"

#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#ifdef __linux__
#include <pthread.h>
#endif

#include "runtime/DebugOutput.h"

namespace runtime {
namespace {

// Two streams: the main thread writes one while the render thread replays
// the other. Kept for the process's lifetime (never destroyed), so that a
// thread still running at exit finds them.
struct RenderThread {
    std::mutex mutex;
    std::condition_variable changed;
    GpuCommandStream streams[2];
    int writing = 0;          // the stream the main thread writes
    bool handedOver = false;  // the other stream waits for, or is in, replay
    bool stopping = false;
    int started = 0;  // 1: the context is current on the thread, -1: it could not be made so
    GpuThreadHooks hooks;
    std::thread thread;  // unless the hooks start the thread

    void join() {
        if (hooks.join) hooks.join();
        else thread.join();
    }

    void run() {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "render");  // as profilers and debuggers show it
#endif
        const bool current = hooks.acquire();
        std::unique_lock lock(mutex);
        started = current ? 1 : -1;
        changed.notify_all();
        if (!current) return;
        for (;;) {
            changed.wait(lock, [&] { return handedOver || stopping; });
            if (!handedOver) break;
            GpuCommandStream& stream = streams[1 - writing];
            lock.unlock();
            stream.replay();
            lock.lock();
            handedOver = false;
            changed.notify_all();
        }
        lock.unlock();
        hooks.release();
    }

    // Hands the written stream over once the one before is done.
    void handOver() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !handedOver; });
        if (streams[writing].empty()) return;
        writing = 1 - writing;
        handedOver = true;
        changed.notify_all();
    }

    void waitIdle() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !handedOver; });
    }
};

RenderThread* gThread = nullptr;  // while a render thread runs
bool gOpen = false;

}  // namespace

void GpuDevice::opened() { gOpen = true; }

void GpuDevice::closing() {
    stopRenderThread();
    gOpen = false;
}

bool GpuDevice::isOpen() { return gOpen; }

bool GpuDevice::threaded() { return gThread != nullptr; }

bool GpuDevice::startRenderThread(GpuThreadHooks hooks) {
    if (gThread) return true;
    static RenderThread* thread = new RenderThread;  // lives to the end of the process
    hooks.releaseHere();
    thread->hooks = std::move(hooks);
    thread->stopping = false;
    thread->started = 0;
    const auto body = [](void*) { thread->run(); };
    bool spawned = false;
    if (thread->hooks.start) {
        spawned = thread->hooks.start(body, nullptr);
    } else {
        try {
            thread->thread = std::thread([body] { body(nullptr); });
            spawned = true;
        } catch (const std::exception& e) {
            DebugOutput::write(std::string("Cannot start the render thread: ") + e.what());
        }
    }
    if (spawned) {
        std::unique_lock lock(thread->mutex);
        thread->changed.wait(lock, [&] { return thread->started != 0; });
    }
    if (!spawned || thread->started < 0) {
        if (spawned) thread->join();
        DebugOutput::write("No render thread, drawing on the main thread");
        thread->hooks.acquireHere();
        return false;
    }
    gThread = thread;
    static bool stopAtExit = [] {
        // Tests and tools that never end the frame loop still stop the
        // thread before the statics its commands use go away.
        std::atexit([] { stopRenderThread(); });
        return true;
    }();
    (void)stopAtExit;
    return true;
}

void GpuDevice::stopRenderThread() {
    RenderThread* thread = gThread;
    if (!thread) return;
    thread->handOver();
    thread->waitIdle();
    {
        std::lock_guard lock(thread->mutex);
        thread->stopping = true;
        thread->changed.notify_all();
    }
    thread->join();
    gThread = nullptr;
    thread->hooks.acquireHere();
}

void GpuDevice::endFrame() {
    if (gThread) gThread->handOver();
}

void GpuDevice::finish() {
    if (!gThread) return;
    gThread->handOver();
    gThread->waitIdle();
}

GpuCommandStream& GpuDevice::recording() {
    return gThread->streams[gThread->writing];  // only while threaded
}

void GpuDevice::afterAppend() {
    if (gThread && gThread->streams[gThread->writing].bytesUsed() >= FLUSH_AT) gThread->handOver();
}

}  // namespace runtime

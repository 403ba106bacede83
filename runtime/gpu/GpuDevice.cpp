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
    std::thread thread;
    std::function<void()> release;
    std::function<void()> acquireHere;

    void run(const std::function<void()>& acquire) {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "render");  // as profilers and debuggers show it
#endif
        acquire();
        std::unique_lock lock(mutex);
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
        release();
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

bool GpuDevice::startRenderThread(std::function<void()> releaseHere, std::function<void()> acquire,
                                  std::function<void()> release, std::function<void()> acquireHere) {
    if (gThread) return true;
    static RenderThread* thread = new RenderThread;  // lives to the end of the process
    releaseHere();
    thread->release = std::move(release);
    thread->acquireHere = acquireHere;
    thread->stopping = false;
    try {
        thread->thread = std::thread([acquire = std::move(acquire)] { thread->run(acquire); });
    } catch (const std::exception& e) {
        DebugOutput::write(std::string("No render thread, drawing on the main thread: ") + e.what());
        acquireHere();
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
    thread->thread.join();
    gThread = nullptr;
    thread->acquireHere();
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

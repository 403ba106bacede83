// The browser build is single-threaded: work that runs on a worker thread on
// the desktop runs at once on the main thread, and its result is still
// handed over between frames through NativeApp::post, as callers expect.
#include "runtime/WorkerPool.h"

#include <exception>

#include "runtime/NativeApp.h"

namespace runtime {

void WorkerPool::run(Work work, Done done) {
    Result result;
    try {
        result = work();
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    if (done) {
        NativeApp::get().post(
            [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    }
}

void WorkerPool::runInBackground(std::function<void()> work) { work(); }

void WorkerPool::runInBackgroundFirst(std::function<void()> work) { work(); }

void WorkerPool::drain() {}

}  // namespace runtime

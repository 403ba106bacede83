#pragma once
// A few background threads for slow platform work (decoding, file reads).
// Work runs off the main thread; its result is handed back on the main
// thread between frames through NativeApp::post. User code never runs on
// a worker.

#include <functional>
#include <memory>
#include <string>

namespace runtime {

class WorkerPool {
public:
    struct Result {
        std::shared_ptr<void> value;
        std::string error;  // empty on success
    };
    using Work = std::function<Result()>;
    using Done = std::function<void(Result)>;

    static void run(Work work, Done done);
    // Work whose result the caller collects itself (a future it holds):
    // nothing is posted back.
    static void runInBackground(std::function<void()> work);
    // The same for work the main thread is about to wait for (the pages of a
    // library being bound): it runs before every job queued the ordinary
    // way, in the order these were queued.
    static void runInBackgroundFirst(std::function<void()> work);
    // Blocks until every queued job has run and its result has been posted
    // (tests use it; the results still arrive through the main-thread queue).
    static void drain();
};

}  // namespace runtime

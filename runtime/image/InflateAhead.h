#pragma once
// A raw DEFLATE stream inflated on the worker pool ahead of need, so that
// several streams inflate side by side while the main thread does other work.
// `take` gives the bytes: it waits for a worker that has begun on them, and
// inflates them itself when none has, so it never waits behind other queued
// jobs. A stream dropped before a worker reaches it is not inflated.
//
//   auto ahead = InflateAhead::start(std::move(stream), width * height * 4);
//   ...
//   std::unique_ptr<uint8_t[]> pixels = ahead->take();

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace runtime {

class InflateAhead {
public:
    static std::shared_ptr<InflateAhead> start(std::vector<uint8_t> stream, size_t expectedSize);

    InflateAhead(std::vector<uint8_t> stream, size_t expectedSize);

    size_t expectedSize() const { return expectedSize_; }
    // The inflated bytes, once. Raises what Inflate::raw raises.
    std::unique_ptr<uint8_t[]> take();
    // Inflates on the calling thread unless someone has begun: a caller with
    // several streams to take helps the workers with the ones they have not
    // reached before it takes the first.
    void inflateIfWaiting();

private:
    enum class State { Waiting, Inflating, Done };

    std::mutex mutex_;
    std::condition_variable done_;
    State state_ = State::Waiting;
    std::vector<uint8_t> stream_;
    size_t expectedSize_ = 0;
    std::unique_ptr<uint8_t[]> bytes_;
    std::exception_ptr error_;
};

}  // namespace runtime

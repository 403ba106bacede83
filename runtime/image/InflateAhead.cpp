/*
 * Lets whichever thread claims the stream first inflate it, a pool worker or the caller, and hands
 * the result over once. The lock covers the claim and the publishing of the result but not the
 * inflating, so other threads can see meanwhile that the work is taken.
 */
#include "runtime/image/InflateAhead.h"

#include "runtime/WorkerPool.h"
#include "runtime/image/Inflate.h"

namespace runtime {

InflateAhead::InflateAhead(std::vector<uint8_t> stream, size_t expectedSize)
    : stream_(std::move(stream)), expectedSize_(expectedSize) {}

std::shared_ptr<InflateAhead> InflateAhead::start(std::vector<uint8_t> stream, size_t expectedSize) {
    auto ahead = std::make_shared<InflateAhead>(std::move(stream), expectedSize);
    // Ahead of ordinary background work: the caller is about to wait for it.
    WorkerPool::runInBackgroundFirst([weak = std::weak_ptr<InflateAhead>(ahead)] {
        if (auto self = weak.lock()) self->inflateIfWaiting();
    });
    return ahead;
}

void InflateAhead::inflateIfWaiting() {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Waiting) return;
        state_ = State::Inflating;
    }
    std::unique_ptr<uint8_t[]> bytes;
    std::exception_ptr error;
    try {
        // Needs no lock: Waiting is left only once, so a single thread gets here.
        bytes = Inflate::rawUncleared(stream_.data(), stream_.size(), expectedSize_);
    } catch (...) {
        // A failure ends in Done too, or take would wait forever; take rethrows it on its caller's
        // thread.
        error = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        bytes_ = std::move(bytes);
        error_ = std::move(error);
        stream_ = {};
        state_ = State::Done;
    }
    done_.notify_all();
}

std::unique_ptr<uint8_t[]> InflateAhead::take() {
    inflateIfWaiting();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return state_ == State::Done; });
    if (error_) std::rethrow_exception(error_);
    // A second take after a success gives null.
    return std::move(bytes_);
}

}  // namespace runtime

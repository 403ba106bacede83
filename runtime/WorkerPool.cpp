#include "runtime/WorkerPool.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/NativeApp.h"

namespace runtime {
namespace {

constexpr int kThreads = 2;

class Pool {
public:
    void submit(WorkerPool::Work work, WorkerPool::Done done, bool first = false) {
        std::unique_lock lock(mutex_);
        if (threads_.empty()) {
            for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this] { loop(); });
        }
        // Jobs that go first queue behind the earlier ones that went first.
        if (first) jobs_.insert(jobs_.begin() + long(firsts_++), {std::move(work), std::move(done)});
        else jobs_.push_back({std::move(work), std::move(done)});
        ++pending_;
        wake_.notify_one();
    }

    void drain() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return pending_ == 0; });
    }

    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

private:
    struct Job {
        WorkerPool::Work work;
        WorkerPool::Done done;
    };

    void loop() {
#ifdef SCHED_BATCH
        // Batch scheduling: a worker woken for new work does not preempt the
        // thread that queued it (the main thread, in the middle of a frame or
        // a read) on a busy machine; it waits for a free core instead.
        const sched_param none{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
#endif
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
                if (firsts_ > 0) --firsts_;
            }
            WorkerPool::Result result;
            try {
                result = job.work();
            } catch (const std::exception& e) {
                result.error = e.what();
            }
            if (job.done) {
                NativeApp::get().post(
                    [done = std::move(job.done), result = std::move(result)]() mutable { done(std::move(result)); });
            }
            std::lock_guard lock(mutex_);
            if (--pending_ == 0) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    size_t firsts_ = 0;  // the jobs at the front queued to go first
    std::vector<std::thread> threads_;
    int pending_ = 0;
    bool stopping_ = false;
};

WorkerPool::Work withoutResult(std::function<void()> work) {
    return [work = std::move(work)] {
        work();
        return WorkerPool::Result{};
    };
}

Pool& pool() {
    static Pool p;
    return p;
}

}  // namespace

void WorkerPool::run(Work work, Done done) { pool().submit(std::move(work), std::move(done)); }

void WorkerPool::runInBackground(std::function<void()> work) { pool().submit(withoutResult(std::move(work)), nullptr); }

void WorkerPool::runInBackgroundFirst(std::function<void()> work) {
    pool().submit(withoutResult(std::move(work)), nullptr, true);
}

void WorkerPool::drain() { pool().drain(); }

}  // namespace runtime

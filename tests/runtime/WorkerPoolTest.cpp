#include "runtime/WorkerPool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

using runtime::WorkerPool;

// With both workers held, jobs queued to go first run before an ordinary
// job queued earlier, in the order they were queued.
TEST(WorkerPool, JobsQueuedFirstRunBeforeOrdinaryOnes) {
    std::promise<void> releaseOne, releaseOther;
    std::shared_future<void> one = releaseOne.get_future().share(), other = releaseOther.get_future().share();
    std::promise<void> started[2];
    WorkerPool::runInBackground([&started, one] {
        started[0].set_value();
        one.wait();
    });
    WorkerPool::runInBackground([&started, other] {
        started[1].set_value();
        other.wait();
    });
    for (auto& s : started) s.get_future().wait();  // the pool's two workers are held
    std::mutex mutex;
    std::vector<std::string> order;
    std::promise<void> allRan;
    auto record = [&](std::string name) {
        return [&mutex, &order, &allRan, name] {
            std::lock_guard lock(mutex);
            order.push_back(name);
            if (order.size() == 3) allRan.set_value();
        };
    };
    WorkerPool::runInBackground(record("ordinary"));
    WorkerPool::runInBackgroundFirst(record("first"));
    WorkerPool::runInBackgroundFirst(record("second"));
    releaseOne.set_value();  // one worker takes the queue in order
    allRan.get_future().wait();
    releaseOther.set_value();
    WorkerPool::drain();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "ordinary"}));
}

#ifdef SCHED_BATCH
// Workers are batch threads: waking one never preempts the main thread.
TEST(WorkerPool, WorkersRunAsBatchThreads) {
    std::promise<int> policy;
    WorkerPool::runInBackground([&policy] { policy.set_value(sched_getscheduler(0)); });
    EXPECT_EQ(policy.get_future().get(), SCHED_BATCH);
}
#endif

// The render thread's command streams, without GL: recorded calls run in
// order on the other thread with the bytes as they were when recorded,
// calls that answer wait, and the main thread is never more than one frame
// ahead of the replay.
#include "runtime/gpu/GpuDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using runtime::GpuDevice;

namespace {

struct Seen {
    int value;
    std::vector<uint8_t> bytes;
    std::thread::id thread;
};
std::vector<Seen> gSeen;  // written by the replay, read after finish()

struct Value {
    int value;
};
void note(const Value& v) { gSeen.push_back({v.value, {}, std::this_thread::get_id()}); }
void noteBytes(const Value& v, const uint8_t* data, size_t size) {
    gSeen.push_back({v.value, std::vector<uint8_t>(data, data + size), std::this_thread::get_id()});
}

struct Question {
    int in;
    int out = 0;
    std::thread::id thread;
};
void answer(Question& q) {
    q.out = q.in * 2;
    q.thread = std::this_thread::get_id();
}

std::atomic<bool> gSlowFrameDone{false};
void slow(const Value&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gSlowFrameDone = true;
}

// A render thread of its own (no GL context to move): stopped at the end
// unless the process already had one.
class RenderThread {
public:
    RenderThread() : own_(!GpuDevice::threaded()) {
        if (own_) {
            runtime::GpuThreadHooks hooks;
            hooks.releaseHere = hooks.release = hooks.acquireHere = [] {};
            hooks.acquire = [] { return true; };
            EXPECT_TRUE(GpuDevice::startRenderThread(hooks));
        }
    }
    ~RenderThread() {
        if (own_) GpuDevice::stopRenderThread();
    }

private:
    bool own_;
};

}  // namespace

TEST(GpuDevice, RecordedCallsRunInOrderElsewhereWithTheBytesAsRecorded) {
    RenderThread thread;
    gSeen.clear();
    std::vector<uint8_t> bytes{1, 2, 3};
    GpuDevice::record<&note>(Value{1});
    GpuDevice::record<&noteBytes>(Value{2}, bytes.data(), bytes.size());
    bytes.assign({9, 9, 9});  // the caller may change its memory at once
    GpuDevice::record<&note>(Value{3});
    GpuDevice::endFrame();
    GpuDevice::record<&noteBytes>(Value{4}, bytes.data(), 2);
    GpuDevice::finish();
    ASSERT_EQ(gSeen.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gSeen[i].value, i + 1);
        EXPECT_NE(gSeen[i].thread, std::this_thread::get_id());
    }
    EXPECT_EQ(gSeen[1].bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(gSeen[3].bytes, (std::vector<uint8_t>{9, 9}));

    // An upload too big to copy is read in place while the caller waits.
    gSeen.clear();
    std::vector<uint8_t> big(size_t(17) << 20, 7);
    GpuDevice::record<&note>(Value{5});
    GpuDevice::record<&noteBytes>(Value{6}, big.data(), big.size());
    big.assign(big.size(), 0);
    GpuDevice::finish();
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[1].bytes.size(), size_t(17) << 20);
    EXPECT_EQ(gSeen[1].bytes.front(), 7);
    EXPECT_EQ(gSeen[1].bytes.back(), 7);
}

TEST(GpuDevice, ACallWaitsForWhatWasRecordedBeforeAndCarriesItsAnswerBack) {
    RenderThread thread;
    gSeen.clear();
    GpuDevice::record<&note>(Value{1});
    Question q{21, 0, {}};
    GpuDevice::call<&answer>(q);
    EXPECT_EQ(q.out, 42);
    EXPECT_NE(q.thread, std::this_thread::get_id());
    ASSERT_EQ(gSeen.size(), 1u);  // done before the answer came back
}

TEST(GpuDevice, TheMainThreadIsAtMostOneFrameAhead) {
    RenderThread thread;
    gSlowFrameDone = false;
    GpuDevice::record<&slow>(Value{1});
    GpuDevice::endFrame();  // frame 1 replays (slowly)
    GpuDevice::record<&note>(Value{2});
    GpuDevice::endFrame();  // frame 2 is handed over only once frame 1 is done
    EXPECT_TRUE(gSlowFrameDone);
    GpuDevice::finish();
}

TEST(GpuDevice, WithoutARenderThreadCallsRunAtOnce) {
    if (GpuDevice::threaded()) GTEST_SKIP() << "this process draws with a render thread";
    gSeen.clear();
    std::vector<uint8_t> bytes{5};
    GpuDevice::record<&noteBytes>(Value{1}, bytes.data(), bytes.size());
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].thread, std::this_thread::get_id());
    Question q{2, 0, {}};
    GpuDevice::call<&answer>(q);
    EXPECT_EQ(q.out, 4);
}

#include "runtime/image/Inflate.h"

#include <gtest/gtest.h>

#include <future>

#include "runtime/Error.h"
#include "runtime/WorkerPool.h"
#include "runtime/image/InflateAhead.h"

using runtime::Inflate;
using runtime::InflateAhead;

namespace {

// What each way of inflating gives: the bytes, or the error's message.
std::string outcome(const std::function<std::vector<uint8_t>()>& inflate) {
    try {
        const std::vector<uint8_t> bytes = inflate();
        return "bytes " + std::string(bytes.begin(), bytes.end());
    } catch (const runtime::Error& e) {
        return e.what();
    }
}

std::vector<uint8_t> uncleared(const std::vector<uint8_t>& stream, size_t expected) {
    const auto bytes = Inflate::rawUncleared(stream.data(), stream.size(), expected);
    return std::vector<uint8_t>(bytes.get(), bytes.get() + expected);
}

std::vector<uint8_t> ahead(const std::vector<uint8_t>& stream, size_t expected) {
    const auto bytes = InflateAhead::start(stream, expected)->take();
    return std::vector<uint8_t>(bytes.get(), bytes.get() + expected);
}

}  // namespace

TEST(Inflate, RoundTripsARawStream) {
    std::vector<uint8_t> pixels(4096);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    auto packed = Inflate::deflateRaw(pixels.data(), pixels.size());
    EXPECT_LT(packed.size(), pixels.size());
    EXPECT_EQ(Inflate::raw(packed.data(), packed.size(), pixels.size()), pixels);
    EXPECT_EQ(uncleared(packed, pixels.size()), pixels);
    EXPECT_EQ(ahead(packed, pixels.size()), pixels);
}

// Every way a stream can disagree with its declared size, or not be a
// stream at all, is an error that says which it was.
TEST(Inflate, WrongSizeOrCorruptStreamIsAnError) {
    std::vector<uint8_t> pixels(100, 42);
    const auto packed = Inflate::deflateRaw(pixels.data(), pixels.size());
    // Bytes that compress poorly, so that half of their stream gives part of them.
    std::vector<uint8_t> noise(4096);
    uint32_t seed = 1;
    for (auto& byte : noise) byte = static_cast<uint8_t>((seed = seed * 1664525 + 1013904223) >> 24);
    const auto packedNoise = Inflate::deflateRaw(noise.data(), noise.size());
    const std::vector<uint8_t> badBlockType{0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<uint8_t> badStoredLength{0x01, 0x05, 0x00, 0x05, 0x00, 1, 2, 3, 4, 5};
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        size_t expected;
        const char* message;
    };
    const Case cases[] = {
        {"over-long", packed, 99, "DEFLATE stream gave more than 99 bytes, expected 99"},
        {"short", packed, 101, "DEFLATE stream gave 100 bytes, expected 101"},
        {"truncated", {packed.begin(), packed.begin() + long(packed.size() / 2)}, 100, "bytes, expected 100"},
        {"truncated in the middle",
         {packedNoise.begin(), packedNoise.begin() + long(packedNoise.size() / 2)},
         4096,
         "bytes, expected 4096"},
        {"bad block type", badBlockType, 100, "Corrupt DEFLATE stream: invalid block type"},
        {"bad stored length", badStoredLength, 5, "Corrupt DEFLATE stream: invalid stored block lengths"},
    };
    for (const auto& c : cases) {
        try {
            Inflate::raw(c.stream.data(), c.stream.size(), c.expected);
            ADD_FAILURE() << c.name << ": inflated";
        } catch (const runtime::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
        // Into uncleared storage and ahead on a worker: the same message.
        const std::string expected =
            outcome([&] { return Inflate::raw(c.stream.data(), c.stream.size(), c.expected); });
        EXPECT_EQ(outcome([&] { return uncleared(c.stream, c.expected); }), expected) << c.name;
        EXPECT_EQ(outcome([&] { return ahead(c.stream, c.expected); }), expected) << c.name;
    }
}

// The densest stream there is inflates; a size no stream of its length can
// give is refused before any buffer is made for it.
TEST(Inflate, ASizeBeyondWhatTheStreamCanHoldIsRefused) {
    std::vector<uint8_t> zeros(1 << 20);
    auto packed = Inflate::deflateRaw(zeros.data(), zeros.size());
    EXPECT_GT(zeros.size(), packed.size() * 1000);
    EXPECT_EQ(Inflate::raw(packed.data(), packed.size(), zeros.size()), zeros);
    try {
        Inflate::raw(packed.data(), 10, size_t(1) << 40);
        FAIL() << "a terabyte from ten bytes";
    } catch (const runtime::Error& e) {
        EXPECT_NE(std::string(e.what()).find("stream of 10 bytes cannot give 1099511627776 bytes"), std::string::npos)
            << e.what();
    }
}

// An empty stream is a valid stream: it inflates to nothing, and only to nothing.
TEST(Inflate, AnEmptyStreamInflatesToNothing) {
    auto packed = Inflate::deflateRaw(nullptr, 0);
    EXPECT_TRUE(Inflate::raw(packed.data(), packed.size(), 0).empty());
    std::vector<uint8_t> one(1, 5);
    auto packedOne = Inflate::deflateRaw(one.data(), one.size());
    EXPECT_THROW(Inflate::raw(packedOne.data(), packedOne.size(), 0), runtime::Error);
}

// Taking a stream no worker has begun inflates it at once: with every worker
// held by other jobs, take still returns (waiting for them would hang here).
TEST(InflateAhead, TakingDoesNotWaitBehindBusyWorkers) {
    std::vector<uint8_t> pixels(1 << 16);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13 + i / 256);
    const auto packed = Inflate::deflateRaw(pixels.data(), pixels.size());
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::promise<void>> started(2);  // the pool's two workers
    for (auto& s : started) {
        runtime::WorkerPool::runInBackground([&s, released] {
            s.set_value();
            released.wait();
        });
    }
    for (auto& s : started) s.get_future().wait();
    auto stream = InflateAhead::start(packed, pixels.size());
    const auto bytes = stream->take();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), bytes.get()));
    // A stream dropped before any worker reached it is simply skipped.
    InflateAhead::start(packed, pixels.size()).reset();
    release.set_value();
    runtime::WorkerPool::drain();
}

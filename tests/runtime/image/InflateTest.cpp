#include "runtime/image/Inflate.h"

#include <gtest/gtest.h>

#include "runtime/Error.h"

using runtime::Inflate;

TEST(Inflate, RoundTripsARawStream) {
    std::vector<uint8_t> pixels(4096);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    auto packed = Inflate::deflateRaw(pixels.data(), pixels.size());
    EXPECT_LT(packed.size(), pixels.size());
    EXPECT_EQ(Inflate::raw(packed.data(), packed.size(), pixels.size()), pixels);
}

TEST(Inflate, WrongSizeOrCorruptStreamIsAnError) {
    std::vector<uint8_t> pixels(100, 42);
    auto packed = Inflate::deflateRaw(pixels.data(), pixels.size());
    EXPECT_THROW(Inflate::raw(packed.data(), packed.size(), 99), runtime::Error);
    EXPECT_THROW(Inflate::raw(packed.data(), packed.size(), 101), runtime::Error);
    std::vector<uint8_t> garbage{0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_THROW(Inflate::raw(garbage.data(), garbage.size(), 100), runtime::Error);
    EXPECT_THROW(Inflate::raw(packed.data(), packed.size() / 2, 100), runtime::Error);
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

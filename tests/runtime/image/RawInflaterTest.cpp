#include "runtime/image/RawInflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

using runtime::RawInflater;

namespace {

// A raw stream as zlib writes it at `level` with `strategy`.
std::vector<uint8_t> deflate(const std::vector<uint8_t>& bytes, int level, int strategy) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 9, strategy);
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 16);
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

std::vector<uint8_t> noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<uint8_t>((seed = seed * 1664525 + 1013904223) >> 24);
    return bytes;
}

long inflate(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out, std::string& error) {
    return RawInflater::inflate(stream.data(), stream.size(), out.data(), out.size(), error);
}

}  // namespace

// Every kind of block zlib makes (stored, fixed, dynamic, single-distance
// and run-length codes, which are incomplete) inflates to the bytes it was made of.
TEST(RawInflater, InflatesWhatZlibMakes) {
    std::vector<uint8_t> pixels(64 * 1024);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i % 61) * (i / 4096));
    const std::vector<uint8_t> oneByteRepeated(70000, 9);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int level, strategy;
    };
    const Case cases[] = {
        {"stored", noise(70000, 3), 0, Z_DEFAULT_STRATEGY},
        {"fixed codes", {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c'}, 9, Z_FIXED},
        {"dynamic codes", pixels, 9, Z_DEFAULT_STRATEGY},
        {"one distance only", oneByteRepeated, 9, Z_RLE},
        {"literals only", pixels, 6, Z_HUFFMAN_ONLY},
        {"incompressible", noise(5000, 11), 9, Z_DEFAULT_STRATEGY},
        {"empty", {}, 9, Z_DEFAULT_STRATEGY},
    };
    for (const auto& c : cases) {
        const auto stream = deflate(c.bytes, c.level, c.strategy);
        std::vector<uint8_t> out(c.bytes.size() + 1);
        std::string error;
        ASSERT_EQ(inflate(stream, out, error), static_cast<long>(c.bytes.size())) << c.name << ": " << error;
        out.resize(c.bytes.size());
        EXPECT_EQ(out, c.bytes) << c.name;
    }
}

// A damaged, cut or too long stream gives -1 and says why; nothing is written past the buffer.
TEST(RawInflater, RefusesWhatIsNotAWholeStreamOfTheSize) {
    auto text = std::vector<uint8_t>(4000, 'x');
    for (size_t i = 0; i < text.size(); i += 7) text[i] = 'y';
    const auto stream = deflate(text, 9, Z_DEFAULT_STRATEGY);
    auto flipped = stream;
    flipped[flipped.size() / 3] ^= 0x55;
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        size_t room;
        const char* why;
    };
    const Case cases[] = {
        {"cut in half", {stream.begin(), stream.begin() + long(stream.size() / 2)}, 4000, "ends early"},
        {"too long for the room", stream, 3999, "more than"},
        {"bad block type", {0xFF, 0xFF}, 10, "bad block type"},
        {"stored length without its complement", {0x01, 0x05, 0x00, 0x05, 0x00, 1, 2, 3, 4, 5}, 10, "complement"},
        // A fixed-code block whose first symbol copies from one byte back.
        {"distance before the start", {0x03, 0x02, 0x00, 0x00}, 10, "before the start"},
        {"no bytes", {}, 10, "ends early"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out(c.room + 8, 0xAB);
        std::string error;
        const long got = RawInflater::inflate(c.stream.data(), c.stream.size(), out.data(), c.room, error);
        EXPECT_EQ(got, -1) << c.name;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
        for (size_t i = c.room; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAB) << c.name << ": wrote past the room";
    }
    // A flipped bit either fails or gives other bytes, but never more than the room.
    std::vector<uint8_t> out(text.size());
    std::string error;
    const long got = inflate(flipped, out, error);
    EXPECT_TRUE(got == -1 || out != text);
}

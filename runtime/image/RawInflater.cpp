/*
 * Decodes block after block until one is marked last, reading through Bits and writing through
 * Output, which both check their bounds. A compressed block first gets its two Code tables, fixed
 * or read from the stream, and codes then turns bits into literals and copies; a stored block is
 * copied whole. Trouble is thrown as a Fail, which inflate turns into -1 and a reason. Bits and
 * Output last for the whole stream, so a block may begin inside a byte and copy from what earlier
 * blocks wrote.
 */
#include "runtime/image/RawInflater.h"

#include <cstring>

namespace runtime {
namespace {

constexpr int kMaxBits = 15;

// Thrown with string literals, so the pointer is still valid where it is caught.
struct Fail {
    const char* why;
};

class Bits {
public:
    Bits(const uint8_t* in, size_t size) : in_(in), size_(size) {}

    // Gives the lowest bits first and fetches a byte only when it must, so fewer than 8 bits are
    // left after a call. With 3 bits held, take(5) fetches one byte and leaves 6; take(0) gives 0
    // and reads nothing.
    int take(int count) {
        long value = bits_;
        while (held_ < count) {
            if (at_ >= size_) throw Fail{"the stream ends early"};
            value |= static_cast<long>(in_[at_++]) << held_;
            held_ += 8;
        }
        bits_ = value >> count;
        held_ -= count;
        return static_cast<int>(value & ((1L << count) - 1));
    }

    // Stored blocks start on a byte.
    void toByte() {
        // What is held is the rest of a byte already fetched, so at_ is at the next whole byte.
        bits_ = 0;
        held_ = 0;
    }

    // Call toByte first: bits still held would otherwise be read after these bytes instead of
    // before them.
    const uint8_t* bytes(size_t count) {
        if (size_ - at_ < count) throw Fail{"the stream ends early"};
        const uint8_t* p = in_ + at_;
        at_ += count;
        return p;
    }

private:
    const uint8_t* in_;
    size_t size_;
    size_t at_ = 0;
    long bits_ = 0;
    int held_ = 0;
};

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Code {
    short count[kMaxBits + 1];
    short symbol[288];

    // False when the lengths over-subscribe the code; an incomplete code is
    // allowed (a compressor makes one for a block with a single distance).
    bool build(const short* lengths, int n) {
        std::memset(count, 0, sizeof count);
        for (int i = 0; i < n; ++i) ++count[lengths[i]];
        // No symbol has a code. That is accepted here, and decode throws if such a code is ever
        // used.
        if (count[0] == n) return true;
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            // The codes still free at this length: each one unused at the length before splits
            // into two. Lengths 1, 2, 2 leave 1, then 0, a complete code.
            left = (left << 1) - count[len];
            if (left < 0) return false;
        }
        short offsets[kMaxBits + 1];
        offsets[1] = 0;
        for (int len = 1; len < kMaxBits; ++len) offsets[len + 1] = static_cast<short>(offsets[len] + count[len]);
        // Orders the symbols by length, then by number. Lengths {2, 1, 2} give offsets[1] = 0 and
        // offsets[2] = 1, so symbol begins 1, 0, 2.
        for (int i = 0; i < n; ++i)
            if (lengths[i] != 0) symbol[offsets[lengths[i]]++] = static_cast<short>(i);
        return true;
    }

    // Takes single bits because a Huffman code is sent highest bit first. first is the lowest code
    // of the current length and index its place in symbol. With lengths {2, 1, 2}, bit 1 is past
    // the only one-bit code; bit 0 then makes code 2, equal to first, and gives symbol[1], which
    // is 0.
    int decode(Bits& bits) const {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= bits.take(1);
            const int n = count[len];
            if (code - n < first) return symbol[index + (code - first)];
            index += n;
            first = (first + n) << 1;
            code <<= 1;
        }
        // The unused patterns of an incomplete code end here, after 15 bits.
        throw Fail{"bad Huffman code"};
    }
};

class Output {
public:
    Output(uint8_t* out, size_t capacity) : out_(out), capacity_(capacity) {}
    void put(uint8_t b) {
        if (at_ >= capacity_) throw Fail{"more than"};
        out_[at_++] = b;
    }
    void copy(size_t distance, size_t length) {
        if (distance > at_) throw Fail{"a distance reaches before the start"};
        if (capacity_ - at_ < length) throw Fail{"more than"};
        // Byte by byte, as the source may overlap what is being written: distance 1 and length 5
        // repeat the last byte five times.
        for (size_t i = 0; i < length; ++i, ++at_) out_[at_] = out_[at_ - distance];
    }
    void append(const uint8_t* p, size_t n) {
        if (capacity_ - at_ < n) throw Fail{"more than"};
        std::memcpy(out_ + at_, p, n);
        at_ += n;
    }
    size_t size() const { return at_; }

private:
    uint8_t* out_;
    size_t capacity_;
    size_t at_ = 0;
};

void codes(Bits& bits, Output& out, const Code& lengthCode, const Code& distanceCode) {
    static const short lengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const short lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const short distanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                           33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                           1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const short distanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (;;) {
        int symbol = lengthCode.decode(bits);
        if (symbol < 256) {
            out.put(static_cast<uint8_t>(symbol));
            continue;
        }
        if (symbol == 256) return;
        symbol -= 257;
        // The fixed code also has symbols 286 and 287, which have no entry in the tables.
        if (symbol >= 29) throw Fail{"bad length code"};
        // Symbol 266 is now 9: base 13 and one extra bit, so length 13 or 14.
        const size_t length = static_cast<size_t>(lengthBase[symbol] + bits.take(lengthExtra[symbol]));
        const int d = distanceCode.decode(bits);
        if (d >= 30) throw Fail{"bad distance code"};
        const size_t distance = static_cast<size_t>(distanceBase[d] + bits.take(distanceExtra[d]));
        out.copy(distance, length);
    }
}

void fixedBlock(Bits& bits, Output& out) {
    static Code lengthCode, distanceCode;
    static bool built = false;
    if (!built) {
        short lengths[288];
        int i = 0;
        for (; i < 144; ++i) lengths[i] = 8;
        for (; i < 256; ++i) lengths[i] = 9;
        for (; i < 280; ++i) lengths[i] = 7;
        for (; i < 288; ++i) lengths[i] = 8;
        lengthCode.build(lengths, 288);
        // Only 30 of the 32 five-bit codes are given out; the other two fail in decode.
        for (i = 0; i < 30; ++i) lengths[i] = 5;
        distanceCode.build(lengths, 30);
        built = true;
    }
    codes(bits, out, lengthCode, distanceCode);
}

void dynamicBlock(Bits& bits, Output& out) {
    static const short order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const int nlen = bits.take(5) + 257;
    const int ndist = bits.take(5) + 1;
    const int ncode = bits.take(4) + 4;
    if (nlen > 286 || ndist > 30) throw Fail{"bad code counts"};
    // Holds the 19 lengths of the code that packs the lengths, then, once lencode is built, the
    // real ones over them: at most 286 + 30 = 316.
    short lengths[320] = {};
    for (int i = 0; i < ncode; ++i) lengths[order[i]] = static_cast<short>(bits.take(3));
    Code lencode;
    if (!lencode.build(lengths, 19)) throw Fail{"bad code lengths code"};
    // The lengths of both codes form one run, so a repeat may start in the first and go on into
    // the second.
    for (int i = 0; i < nlen + ndist;) {
        int symbol = lencode.decode(bits);
        if (symbol < 16) {
            lengths[i++] = static_cast<short>(symbol);
            continue;
        }
        short repeat = 0;
        int times = 0;
        if (symbol == 16) {
            if (i == 0) throw Fail{"a repeat with nothing before it"};
            repeat = lengths[i - 1];
            times = 3 + bits.take(2);
        } else if (symbol == 17) {
            times = 3 + bits.take(3);
        } else {
            times = 11 + bits.take(7);
        }
        if (i + times > nlen + ndist) throw Fail{"too many code lengths"};
        while (times--) lengths[i++] = repeat;
    }
    // Without this symbol codes could stop only by failing.
    if (lengths[256] == 0) throw Fail{"no end-of-block code"};
    Code lengthCode, distanceCode;
    if (!lengthCode.build(lengths, nlen)) throw Fail{"bad literal/length code"};
    if (!distanceCode.build(lengths + nlen, ndist)) throw Fail{"bad distance code"};
    codes(bits, out, lengthCode, distanceCode);
}

void storedBlock(Bits& bits, Output& out) {
    bits.toByte();
    const uint8_t* header = bits.bytes(4);
    const unsigned length = header[0] | header[1] << 8;
    const unsigned check = header[2] | header[3] << 8;
    // A length of 5 must come with 0xFFFA.
    if ((length ^ 0xFFFF) != check) throw Fail{"stored block length does not match its complement"};
    out.append(bits.bytes(length), length);
}

}  // namespace

// Bytes after the last block are ignored. On -1, out may already hold part of the output.
long RawInflater::inflate(const uint8_t* in, size_t size, uint8_t* out, size_t capacity, std::string& error) {
    Bits bits(in, size);
    Output output(out, capacity);
    try {
        for (bool last = false; !last;) {
            last = bits.take(1) == 1;
            switch (bits.take(2)) {
                case 0: storedBlock(bits, output); break;
                case 1: fixedBlock(bits, output); break;
                case 2: dynamicBlock(bits, output); break;
                default: throw Fail{"bad block type"};
            }
        }
    } catch (const Fail& f) {
        error = f.why;
        return -1;
    }
    return static_cast<long>(output.size());
}

}  // namespace runtime

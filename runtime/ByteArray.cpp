/*
 * Reads and writes fixed-size numbers, text and raw bytes at one shared position. Numbers pass
 * through readUnsigned and writeUnsigned, where the byte order is applied, while text and raw
 * bytes are copied as they are. Reads call require before moving the position, and writes end in
 * writeBytes, which overwrites from the position and grows the data as needed.
 */
#include "runtime/ByteArray.h"

#include <bit>
#include <cstring>

#include "runtime/Error.h"

namespace runtime {

void ByteArray::setLength(size_t size) {
    data_.resize(size);
    // Shrinking pulls the position back to the new end; growing adds zero bytes and leaves it
    // alone.
    if (position_ > size) position_ = size;
}

void ByteArray::clear() {
    data_.clear();
    position_ = 0;
}

void ByteArray::require(size_t count) const {
    if (bytesAvailable() < count) {
        throw EOFError("End of data: " + std::to_string(count) + " bytes needed at position " +
                       std::to_string(position_) + ", " + std::to_string(bytesAvailable()) + " available");
    }
}

uint64_t ByteArray::readUnsigned(size_t size) {
    require(size);
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) {
        // The most significant byte is taken first: bytes 12 34 give 0x1234 in big-endian order
        // and 0x3412 in little-endian.
        size_t at = endian == Endian::BIG ? i : size - 1 - i;
        value = (value << 8) | data_[position_ + at];
    }
    position_ += size;
    return value;
}

void ByteArray::writeUnsigned(uint64_t value, size_t size) {
    // Holds the widest value, so size must not exceed 8.
    uint8_t buffer[8];
    for (size_t i = 0; i < size; ++i) {
        size_t shift = 8 * (endian == Endian::BIG ? size - 1 - i : i);
        buffer[i] = static_cast<uint8_t>(value >> shift);
    }
    writeBytes(buffer, size);
}

uint8_t ByteArray::readUnsignedByte() { return static_cast<uint8_t>(readUnsigned(1)); }
int8_t ByteArray::readByte() { return static_cast<int8_t>(readUnsigned(1)); }
uint16_t ByteArray::readUnsignedShort() { return static_cast<uint16_t>(readUnsigned(2)); }
int16_t ByteArray::readShort() { return static_cast<int16_t>(readUnsigned(2)); }
uint32_t ByteArray::readUnsignedInt() { return static_cast<uint32_t>(readUnsigned(4)); }
int32_t ByteArray::readInt() { return static_cast<int32_t>(readUnsigned(4)); }
float ByteArray::readFloat() { return std::bit_cast<float>(static_cast<uint32_t>(readUnsigned(4))); }
double ByteArray::readDouble() { return std::bit_cast<double>(readUnsigned(8)); }

std::string ByteArray::readUTF() {
    size_t start = position_;
    size_t size = readUnsignedShort();
    if (bytesAvailable() < size) {
        // The length has already been consumed here, so the position goes back before the error is
        // raised. With a length of 5 and 3 bytes left, require(7) fails against the 5 bytes from
        // start.
        position_ = start;
        require(size + 2);
    }
    return readUTFBytes(size);
}

std::string ByteArray::readUTFBytes(size_t count) {
    require(count);
    std::string text(reinterpret_cast<const char*>(data_.data() + position_), count);
    position_ += count;
    return text;
}

void ByteArray::readBytes(ByteArray& out, size_t offset, size_t count) {
    if (count == 0) count = bytesAvailable();
    require(count);
    // Grows out when needed but never shrinks it, and leaves its position alone.
    if (out.data_.size() < offset + count) out.data_.resize(offset + count);
    std::memcpy(out.data_.data() + offset, data_.data() + position_, count);
    position_ += count;
}

std::vector<uint8_t> ByteArray::readRaw(size_t count) {
    require(count);
    std::vector<uint8_t> out(data_.begin() + position_, data_.begin() + position_ + count);
    position_ += count;
    return out;
}

// Keeps the low 8 bits, so -1 is written as 0xFF and 300 as 44.
void ByteArray::writeByte(int value) { writeUnsigned(static_cast<uint8_t>(value), 1); }
void ByteArray::writeShort(int value) { writeUnsigned(static_cast<uint16_t>(value), 2); }
void ByteArray::writeUnsignedInt(uint32_t value) { writeUnsigned(value, 4); }
void ByteArray::writeFloat(float value) { writeUnsigned(std::bit_cast<uint32_t>(value), 4); }
void ByteArray::writeDouble(double value) { writeUnsigned(std::bit_cast<uint64_t>(value), 8); }

void ByteArray::writeUTF(std::string_view text) {
    if (text.size() > 0xFFFF) {
        throw RangeError("Text of " + std::to_string(text.size()) + " bytes is too long for a 16-bit length");
    }
    writeShort(static_cast<int>(text.size()));
    writeUTFBytes(text);
}

void ByteArray::writeUTFBytes(std::string_view text) {
    writeBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void ByteArray::writeBytes(const uint8_t* bytes, size_t count) {
    if (count == 0) return;
    // A position past the end is allowed: the gap up to it is filled with zeros.
    if (position_ + count > data_.size()) data_.resize(position_ + count);
    std::memcpy(data_.data() + position_, bytes, count);
    position_ += count;
}

}  // namespace runtime

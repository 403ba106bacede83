#pragma once
// A growable byte stream with a read/write position and a byte order.
// Reads past the end raise EOFError and leave the position where it was.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

enum class Endian { BIG, LITTLE };

class ByteArray {
public:
    ByteArray() = default;
    explicit ByteArray(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}
    ByteArray(const uint8_t* bytes, size_t size) : data_(bytes, bytes + size) {}

    Endian endian = Endian::BIG;

    size_t length() const { return data_.size(); }
    void setLength(size_t size);
    size_t position() const { return position_; }
    void setPosition(size_t p) { position_ = p; }
    size_t bytesAvailable() const { return position_ < data_.size() ? data_.size() - position_ : 0; }
    const std::vector<uint8_t>& bytes() const { return data_; }
    std::vector<uint8_t>& bytes() { return data_; }
    const uint8_t* data() const { return data_.data(); }
    void clear();

    uint8_t readUnsignedByte();
    int8_t readByte();
    bool readBoolean() { return readUnsignedByte() != 0; }
    uint16_t readUnsignedShort();
    int16_t readShort();
    uint32_t readUnsignedInt();
    int32_t readInt();
    float readFloat();
    double readDouble();
    // A u16 byte length, then that many bytes of UTF-8.
    std::string readUTF();
    std::string readUTFBytes(size_t count);
    // Copies `count` bytes (all that are left when 0) into `out` at `offset`.
    void readBytes(ByteArray& out, size_t offset = 0, size_t count = 0);
    std::vector<uint8_t> readRaw(size_t count);

    void writeByte(int value);
    void writeBoolean(bool value) { writeByte(value ? 1 : 0); }
    void writeShort(int value);
    void writeUnsignedInt(uint32_t value);
    void writeInt(int32_t value) { writeUnsignedInt(static_cast<uint32_t>(value)); }
    void writeFloat(float value);
    void writeDouble(double value);
    // Raises RangeError for texts longer than 65535 bytes.
    void writeUTF(std::string_view text);
    void writeUTFBytes(std::string_view text);
    void writeBytes(const uint8_t* bytes, size_t count);
    void writeBytes(const ByteArray& other) { writeBytes(other.data(), other.length()); }

private:
    void require(size_t count) const;
    uint64_t readUnsigned(size_t size);
    void writeUnsigned(uint64_t value, size_t size);

    std::vector<uint8_t> data_;
    size_t position_ = 0;
};

}  // namespace runtime

#pragma once
// A frame's GL work written down to be done later, on the thread that owns
// the GL context: a run of records, each a replay function and its plain
// arguments, with any bytes it carries (constants, uploads) stored right
// behind them. The storage is kept between frames, so a steady frame
// allocates nothing.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace runtime {

class GpuCommandStream {
public:
    // Calls the record's function with its arguments and bytes.
    using Replay = void (*)(const uint8_t* record);

    GpuCommandStream() { grow(1 << 20); }

    // Appends a record; `data` (may be null) is copied behind the arguments.
    template <class T>
    void append(Replay replay, const T& args, const void* data, size_t size) {
        static_assert(std::is_trivially_copyable_v<T>, "commands carry plain values only");
        const size_t total = HEADER + align(sizeof(T)) + align(size);
        if (used_ + total > capacity_) grow(used_ + total);
        uint8_t* at = bytes_.get() + used_;
        Header header{replay, static_cast<uint32_t>(total), static_cast<uint32_t>(size)};
        std::memcpy(at, &header, sizeof header);
        std::memcpy(at + HEADER, &args, sizeof(T));
        if (size) std::memcpy(at + HEADER + align(sizeof(T)), data, size);
        used_ += total;
    }

    // The arguments and bytes of a record, for the replay functions.
    template <class T>
    static const T& args(const uint8_t* record) {
        return *reinterpret_cast<const T*>(record + HEADER);
    }
    template <class T>
    static const uint8_t* data(const uint8_t* record) {
        return record + HEADER + align(sizeof(T));
    }
    static size_t dataSize(const uint8_t* record) { return header(record).dataSize; }

    // Runs every record in order, then forgets them (the storage stays).
    void replay();
    bool empty() const { return used_ == 0; }
    size_t bytesUsed() const { return used_; }

private:
    struct Header {
        Replay replay;
        uint32_t size;
        uint32_t dataSize;
    };
    static constexpr size_t ALIGN = 16;
    static constexpr size_t align(size_t n) { return (n + ALIGN - 1) & ~(ALIGN - 1); }
    static constexpr size_t HEADER = (sizeof(Header) + ALIGN - 1) & ~(ALIGN - 1);
    static Header header(const uint8_t* record) {
        Header h;
        std::memcpy(&h, record, sizeof h);
        return h;
    }
    void grow(size_t atLeast);

    std::unique_ptr<uint8_t[]> bytes_;
    size_t used_ = 0;
    size_t capacity_ = 0;
};

}  // namespace runtime

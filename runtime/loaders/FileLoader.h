#pragma once
// The common part of the asynchronous loaders: a file (a plain path or a
// file: URL, resolved against a base directory) is read on a worker thread
// and decoded there; PROGRESS, then COMPLETE or IO_ERROR, arrive on the main
// thread between frames, never during load(). A load that cannot start (an
// empty name, a name that leaves its folder, another URL scheme) fails the
// same way, through IO_ERROR. An IO_ERROR that nobody listens for is
// reported as an uncaught error.
//
// Loaders live in shared_ptr (make them with create()); a load in flight
// keeps its loader alive until its last notification.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/EventDispatcher.h"

namespace runtime {

class FileLoader : public EventDispatcher, public std::enable_shared_from_this<FileLoader> {
public:
    static constexpr const char* COMPLETE = "complete";

    // Starts loading; an earlier load of this loader is dropped.
    void load(const std::string& source, const std::string& baseDirectory = "");
    // Drops the load in flight: nothing more is delivered for it.
    void close();

    const std::string& source() const { return source_; }
    const std::string& path() const { return path_; }  // the resolved file
    uint64_t bytesLoaded() const { return bytesLoaded_; }
    uint64_t bytesTotal() const { return bytesTotal_; }
    bool loading() const { return loading_; }

protected:
    FileLoader() = default;
    // Worker thread: turns the bytes into the loaded value. Raise
    // runtime::Error for bytes that cannot be decoded.
    virtual std::shared_ptr<void> decode(std::vector<uint8_t> bytes) const = 0;
    // Main thread, before COMPLETE: keep the value.
    virtual void accept(std::shared_ptr<void> value) = 0;

private:
    void fail(uint64_t generation, const std::string& text);
    void progress(uint64_t generation, uint64_t loaded, uint64_t total);
    bool current(uint64_t generation) const { return loading_ && generation == generation_; }

    std::string source_;
    std::string path_;
    uint64_t bytesLoaded_ = 0;
    uint64_t bytesTotal_ = 0;
    uint64_t generation_ = 0;
    bool loading_ = false;
};

}  // namespace runtime

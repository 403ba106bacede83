/*
 * Runs a load in two halves: a worker job reads and decodes, then a callback keeps the value and
 * dispatches the events. Both halves share the generation number taken in load(); close() or a
 * newer load() raises it, so whatever an older job still posts no longer matches and is dropped.
 * The job itself is not interrupted and reads on to its end.
 */
#include "runtime/loaders/FileLoader.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "runtime/Error.h"
#include "runtime/NativeApp.h"
#include "runtime/WorkerPool.h"
#include "runtime/files/Files.h"
#include "runtime/files/IOError.h"
#include "runtime/loaders/IOErrorEvent.h"
#include "runtime/loaders/ProgressEvent.h"
#include "runtime/system/UncaughtErrors.h"

namespace runtime {
namespace {

// A 150 KiB file, read in full chunks, posts progress at 65536, 131072 and 153600 bytes.
constexpr size_t kChunk = 64 * 1024;

}  // namespace

void FileLoader::load(const std::string& source, const std::string& baseDirectory) {
    auto self = shared_from_this();  // a loader not held by a shared_ptr is a programming error
    const uint64_t generation = ++generation_;
    loading_ = true;
    source_ = source;
    bytesLoaded_ = bytesTotal_ = 0;
    try {
        path_ = Files::resolve(baseDirectory, source);
    } catch (const Error& e) {
        path_.clear();
        const std::string text = "Cannot load " + source + ": " + e.message();
        // Posted, not called, so the failure comes after load() has returned and the caller can
        // still add listeners.
        NativeApp::get().post([self, generation, text] { self->fail(generation, text); });
        return;
    }

    // The worker gets its own copy, since a later load() may rewrite path_ while it reads.
    const std::string path = path_;
    auto work = [self, generation, path]() -> WorkerPool::Result {
        std::vector<uint8_t> bytes;
        try {
            // Read in chunks so that progress can be reported on the way.
            const uint64_t total = Files::size(path);
            std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
            if (!file) throw IOError("Cannot open " + path);
            FILE* f = file.get();
            // The size is fixed here: bytes appended later are not read, and a file that shrank
            // stops the loop early and fails below.
            bytes.resize(total);
            uint64_t done = 0;
            while (done < total) {
                const size_t n = std::fread(bytes.data() + done, 1, std::min<uint64_t>(kChunk, total - done), f);
                if (n == 0) break;
                done += n;
                NativeApp::get().post([self, generation, done, total] { self->progress(generation, done, total); });
            }
            if (done != total) throw IOError("Cannot read " + path + ": it ended early");
            // The loop never runs for an empty file, so this sends its one progress event, 0 of 0.
            if (total == 0) NativeApp::get().post([self, generation] { self->progress(generation, 0, 0); });
        } catch (const Error& e) {
            return {nullptr, e.message()};
        }
        try {
            return {self->decode(std::move(bytes)), ""};
        } catch (const Error& e) {
            return {nullptr, "Cannot decode " + path + ": " + e.message()};
        } catch (const std::exception& e) {
            return {nullptr, "Cannot decode " + path + ": " + e.what()};
        }
    };
    WorkerPool::run(std::move(work), [self, generation](WorkerPool::Result result) {
        if (!result.error.empty()) {
            self->fail(generation, result.error);
            return;
        }
        if (!self->current(generation)) return;
        // Cleared before dispatching, so a listener that calls load() from COMPLETE does not have
        // its new load marked as finished.
        self->loading_ = false;
        // If accept() throws, COMPLETE is not sent.
        UncaughtErrors::guard([&] {
            self->accept(std::move(result.value));
            Event complete(COMPLETE);
            self->dispatchEvent(complete);
        });
    });
}

void FileLoader::close() {
    ++generation_;
    loading_ = false;
}

void FileLoader::progress(uint64_t generation, uint64_t loaded, uint64_t total) {
    if (!current(generation)) return;
    bytesLoaded_ = loaded;
    bytesTotal_ = total;
    ProgressEvent event(loaded, total);
    UncaughtErrors::guard([&] { dispatchEvent(event); });
}

void FileLoader::fail(uint64_t generation, const std::string& text) {
    if (!current(generation)) return;
    loading_ = false;
    IOErrorEvent event(text);
    if (!hasEventListener(IOErrorEvent::IO_ERROR)) {
        UncaughtErrors::reportEvent(event);
        return;
    }
    UncaughtErrors::guard([&] { dispatchEvent(event); });
}

}  // namespace runtime

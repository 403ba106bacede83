/*
 * Carries two byte counts to the listeners; FileLoader sends 0 of 0 for an empty file, so check
 * bytesTotal before dividing by it.
 */
#pragma once
// A load's progress: bytes read so far out of the file's size.

#include <cstdint>

#include "runtime/Event.h"

namespace runtime {

class ProgressEvent : public Event {
public:
    static constexpr const char* PROGRESS = "progress";

    ProgressEvent(uint64_t bytesLoaded, uint64_t bytesTotal)
        : Event(PROGRESS), bytesLoaded(bytesLoaded), bytesTotal(bytesTotal) {}

    uint64_t bytesLoaded;
    uint64_t bytesTotal;

    std::unique_ptr<Event> clone() const override { return std::make_unique<ProgressEvent>(*this); }
    std::string toString() const override {
        std::string s = formatToString("ProgressEvent");
        // Inserted before the closing bracket, so the text ends like bytesLoaded=65536
        // bytesTotal=153600].
        s.insert(s.size() - 1,
                 " bytesLoaded=" + std::to_string(bytesLoaded) + " bytesTotal=" + std::to_string(bytesTotal));
        return s;
    }
};

}  // namespace runtime

#pragma once
// Sent by the resource manager's dispatcher when a library has been filed.

#include <memory>
#include <string>

#include "runtime/Event.h"

namespace qob {

class ResEvent : public runtime::Event {
public:
    static constexpr const char* LIBRARY_LOADED = "ResEventLibLoaded";
    // Defined for listeners that want it; the resource manager never sends it.
    static constexpr const char* UNLOAD_RES = "ResEventUnload";

    ResEvent(const std::string& type, std::string resName) : Event(type), ResName(std::move(resName)) {}

    // The lower-case library name.
    std::string ResName;

    std::unique_ptr<Event> clone() const override { return std::make_unique<ResEvent>(type(), ResName); }
    std::string toString() const override {
        std::string s = formatToString("ResEvent");
        s.insert(s.size() - 1, " ResName=\"" + ResName + "\"");
        return s;
    }
};

}  // namespace qob

/*
 * Adds two public fields to the base event, fixes its type to "invoke", and overrides copying and
 * printing for the derived class.
 */
#pragma once
// The launch notification: the application's arguments and current directory.

#include <string>
#include <vector>

#include "runtime/Event.h"

namespace runtime {

class InvokeEvent : public Event {
public:
    static constexpr const char* INVOKE = "invoke";

    // In the initialisers the names inside std::move are the parameters, which hide the fields.
    InvokeEvent(std::vector<std::string> arguments, std::string currentDirectory)
        : Event(INVOKE), arguments(std::move(arguments)), currentDirectory(std::move(currentDirectory)) {}

    std::vector<std::string> arguments;
    std::string currentDirectory;

    std::unique_ptr<Event> clone() const override { return std::make_unique<InvokeEvent>(*this); }
    std::string toString() const override { return formatToString("InvokeEvent"); }
};

}  // namespace runtime

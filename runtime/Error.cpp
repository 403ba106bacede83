#include "runtime/Error.h"

#include "runtime/StackTrace.h"

namespace runtime {

Error::Error(std::string message, std::string name)
    : name_(std::move(name)), message_(std::move(message)) {
    what_ = toString();
    // Skip the frames of this constructor and of the subclass constructor.
    stack_ = StackTrace::format(what_, StackTrace::capture(2));
}

std::string Error::toString() const {
    return message_.empty() ? name_ : name_ + ": " + message_;
}

}  // namespace runtime

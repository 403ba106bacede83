#include "runtime/Error.h"

#include <regex>

#include "runtime/StackTrace.h"

namespace runtime {
namespace {

// A constructor of an error class: "at runtime::RangeError::RangeError(...".
bool isErrorConstructor(const std::string& line) {
    static const std::regex constructor(R"(^    at (?:[A-Za-z_]\w*::)*(\w*Error)::\1\()");
    return std::regex_search(line, constructor);
}

}  // namespace

Error::Error(std::string message, std::string name)
    : name_(std::move(name)), message_(std::move(message)), addresses_(StackTrace::captureAddresses()) {
    what_ = toString();
}

const std::string& Error::getStackTrace() const {
    if (!symbolized_) {
        // The trace starts where the error was made, below the constructors.
        std::vector<std::string> frames = StackTrace::symbolize(addresses_);
        size_t first = 0;
        while (first < frames.size() && isErrorConstructor(frames[first])) ++first;
        frames.erase(frames.begin(), frames.begin() + static_cast<long>(first));
        stack_ = StackTrace::format(what_, frames);
        symbolized_ = true;
    }
    return stack_;
}

std::string Error::toString() const { return message_.empty() ? name_ : name_ + ": " + message_; }

}  // namespace runtime

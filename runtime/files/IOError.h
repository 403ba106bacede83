#pragma once
// A file could not be found, opened or read.

#include "runtime/Error.h"

namespace runtime {

struct IOError : Error {
    explicit IOError(std::string message = "") : Error(std::move(message), "IOError") {}
};

}  // namespace runtime

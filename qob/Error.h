#pragma once
// The framework raises the runtime's errors: a kind name, the fixed message
// and the stack trace captured where the error was made.

#include "runtime/Error.h"

namespace qob {

using Error = runtime::Error;
using RangeError = runtime::RangeError;
using ArgumentError = runtime::ArgumentError;
using TypeError = runtime::TypeError;
using EOFError = runtime::EOFError;
using SyntaxError = runtime::SyntaxError;

}  // namespace qob

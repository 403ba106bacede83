// Linked into every fuzz target: the log says nothing, so that a target
// spends its time reading inputs rather than writing about rejecting them.
#include <string_view>

#include "runtime/DebugOutput.h"

namespace {

const bool quiet = [] {
    runtime::DebugOutput::setSink([](std::string_view) {});
    return true;
}();

}  // namespace

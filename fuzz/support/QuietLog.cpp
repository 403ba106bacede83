// Linked into every fuzz target: the log says nothing and composes nothing,
// so that a target spends its time reading inputs rather than writing about
// rejecting them.
#include "runtime/DebugOutput.h"

namespace {

const bool quiet = [] {
    runtime::DebugOutput::setSilent(true);
    return true;
}();

}  // namespace

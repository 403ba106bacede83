// Linked into every fuzz target: the log says nothing and composes nothing,
// so that a target spends its time reading inputs rather than writing about
// rejecting them. It also links the runtime's sanitizer support, whose leak
// suppressions (the caches of the font and graphics libraries) a target
// that draws text needs even when it never opens a window.
#include "runtime/DebugOutput.h"
#include "runtime/SanitizerSupport.h"

namespace {

const bool quiet = [] {
    runtime::DebugOutput::setSilent(true);
    runtime::SanitizerSupport::pinGraphicsDrivers();
    return true;
}();

}  // namespace

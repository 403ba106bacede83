#pragma once
// Counts the C++ heap allocations of the whole benchmark process (operator
// new is replaced), so a benchmark can report allocations per steady-state
// frame. C allocations inside libraries (the GL driver) are not seen.

namespace benchsupport {

long allocationCount();

}  // namespace benchsupport

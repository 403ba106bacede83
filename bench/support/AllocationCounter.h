#pragma once
// Counts the C++ heap allocations of the whole benchmark process (operator
// new is replaced), so a benchmark can report allocations per steady-state
// frame. C allocations inside libraries (the GL driver) are not seen.
//
// To find where a frame allocates, a benchmark can record the call stacks
// of the allocations made while recording is on and print those of a frame
// that should have made none.

namespace benchsupport {

long allocationCount();

// Starts recording (dropping what was recorded before) or stops it.
void recordAllocations(bool on);
// Writes the recorded call stacks to stderr, symbolised, under `title`.
void printRecordedAllocations(const char* title);

}  // namespace benchsupport

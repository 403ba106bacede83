#pragma once
// CPU time of the calling thread in nanoseconds: what a benchmark of the
// main thread's work reads, whatever the GPU driver's own threads do.

#include <time.h>

namespace benchsupport {

inline double threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

}  // namespace benchsupport

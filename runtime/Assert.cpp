/*
 * Formats the report as a stack trace headed by the broken condition, writes it to standard error
 * and aborts.
 */
#include "runtime/Assert.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/StackTrace.h"

namespace runtime {

void assertionFailed(const char* condition, const char* file, int line) {
    const std::string trace = StackTrace::format(
        "Internal invariant broken: " + std::string(condition) + " at " + file + ":" + std::to_string(line),
        StackTrace::capture(1));
    std::fprintf(stderr, "%s\n", trace.c_str());
    // abort need not flush open streams, so this comes first.
    std::fflush(stderr);
    std::abort();
}

}  // namespace runtime

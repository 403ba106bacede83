#pragma once
// GULPO_ASSERT(condition): an internal invariant that no caller can break
// (a buffer bound, a walking counter, an index the code itself keeps). On
// in debug and sanitizer builds, where a broken one prints the condition,
// the place and the stack trace and aborts; compiled out in release builds.
// Bad input never reaches an assert: it is checked and reported as an error.

#if !defined(NDEBUG) || defined(GULPO_ASSERTIONS)
#define GULPO_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : ::runtime::assertionFailed(#condition, __FILE__, __LINE__))
#define GULPO_ASSERTIONS_ON 1
#else
#define GULPO_ASSERT(condition) static_cast<void>(0)
#define GULPO_ASSERTIONS_ON 0
#endif

namespace runtime {

[[noreturn]] void assertionFailed(const char* condition, const char* file, int line);

}  // namespace runtime

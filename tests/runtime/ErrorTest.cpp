/*
 * Checks that an error records its name, message and stack text when it is made, and that these
 * survive being returned and copied as the base type.
 */
#include "runtime/Error.h"

#include <gtest/gtest.h>

namespace {

// Without inlining, the function keeps a stack frame of its own, so its name can be found in the
// trace.
[[gnu::noinline]] runtime::Error makeErrorHere() { return runtime::TypeError("bad kind"); }
[[gnu::noinline]] runtime::Error makePlainErrorHere() { return runtime::Error("plain"); }

TEST(Error, CarriesNameMessageAndStackTrace) {
    runtime::Error e = makeErrorHere();
    EXPECT_EQ(e.name(), "TypeError");
    EXPECT_EQ(e.toString(), "TypeError: bad kind");
    EXPECT_STREQ(e.what(), "TypeError: bad kind");
    const std::string& stack = e.getStackTrace();
    EXPECT_EQ(stack.rfind("TypeError: bad kind\n", 0), 0u) << stack;
    EXPECT_NE(stack.find("makeErrorHere"), std::string::npos) << stack;
}

TEST(Error, TheFirstFrameIsWhereTheErrorWasMade) {
    for (const runtime::Error& e : {makeErrorHere(), makePlainErrorHere()}) {
        const std::string& stack = e.getStackTrace();
        // Skips the heading line, which holds the error's text.
        const size_t firstFrame = stack.find('\n') + 1;
        EXPECT_EQ(stack.compare(firstFrame, 7, "    at "), 0) << stack;
        EXPECT_NE(stack.substr(firstFrame, stack.find('\n', firstFrame) - firstFrame).find("make"), std::string::npos)
            << stack;
    }
}

TEST(Error, SameThrowSiteGivesTheSameStackText) {
    std::string first, second;
    // The loop makes both errors from one call site; two separate calls would have different
    // return addresses.
    for (int i = 0; i < 2; ++i) {
        runtime::Error e = makeErrorHere();
        (i == 0 ? first : second) = e.getStackTrace();
    }
    EXPECT_EQ(first, second);
}

}  // namespace

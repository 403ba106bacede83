#include "runtime/Error.h"

#include <gtest/gtest.h>

namespace {

[[gnu::noinline]] runtime::Error makeErrorHere() { return runtime::TypeError("bad kind"); }

TEST(Error, CarriesNameMessageAndStackTrace) {
    runtime::Error e = makeErrorHere();
    EXPECT_EQ(e.name(), "TypeError");
    EXPECT_EQ(e.toString(), "TypeError: bad kind");
    EXPECT_STREQ(e.what(), "TypeError: bad kind");
    const std::string& stack = e.getStackTrace();
    EXPECT_EQ(stack.rfind("TypeError: bad kind\n", 0), 0u) << stack;
    EXPECT_NE(stack.find("makeErrorHere"), std::string::npos) << stack;
}

TEST(Error, SameThrowSiteGivesTheSameStackText) {
    std::string first, second;
    for (int i = 0; i < 2; ++i) {
        runtime::Error e = makeErrorHere();
        (i == 0 ? first : second) = e.getStackTrace();
    }
    EXPECT_EQ(first, second);
}

}  // namespace

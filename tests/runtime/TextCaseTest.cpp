#include "runtime/TextCase.h"

#include <gtest/gtest.h>

TEST(TextCase, LowersByTheSimpleMappingAndKeepsBadBytes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Name", "name"},
        {"\xC3\x84PFEL", "\xC3\xA4pfel"},                                                          // ÄPFEL
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"},  // one sigma form
        {"\xC4\xB0", "i"},                         // dotted capital I: one character
        {"\xD0\x96\xD0\x9A", "\xD0\xB6\xD0\xBA"},  // Cyrillic
        {"\xFF"
         "A\xC3",
         "\xFF"
         "a\xC3"},  // invalid and cut sequences stay
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(runtime::TextCase::toLower(c.in), c.out) << c.in;
}

#pragma once
// JSON text to framework values and back. Objects become dictionaries
// without parents (Dict::fromObject gives nested ones their container as
// parent where a caller wants look-ups to fall back), arrays become arrays,
// integers that fit in 32 bits become ints and other numbers doubles.

#include <string>
#include <string_view>

#include "qob/Value.h"

namespace qob {

class Json {
public:
    Json() = delete;

    // Deeper nesting is refused: values this deep are not data, and walking
    // them would exhaust the stack.
    static constexpr size_t MaxDepth = 512;

    // Raises SyntaxError "JSON parse error at line L, column C: <reason>"
    // for malformed text (lines and columns count from 1, columns in bytes).
    static Value parse(std::string_view text);
    // Dictionaries' own entries in key order (keys as their text form),
    // Reflectable objects as their declared fields, other objects as {}.
    // Undefined and functions are left out of objects and become null in
    // arrays and at the top; so do NaN and the infinities. With indent > 0
    // the text is laid out over lines. A cycle raises TypeError.
    static std::string stringify(const Value& value, int indent = 0);
};

}  // namespace qob

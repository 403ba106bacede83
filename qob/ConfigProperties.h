#pragma once
// A dictionary filled from key=value configuration text: lower-case text
// keys, text values, no parent. Lines starting with "#" are comments; there
// are no trailing comments or continuations.

#include <memory>
#include <string_view>

#include "qob/Dict.h"

namespace qob {

class ConfigProperties : public Dict {
public:
    ConfigProperties() = default;

    // Never fails: an empty text logs "Parsed empty config file", a line
    // without "=" logs the warning "Invalid config line: " and is skipped.
    // "k=a=b" stores "a": text from a second "=" on is dropped.
    static std::shared_ptr<ConfigProperties> parseConfig(std::string_view data);
};

}  // namespace qob

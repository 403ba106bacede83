#pragma once
// Decoding of URL-encoded variables for the loader: "a=1&b=x%20y" ->
// [("a","1"), ("b","x y")]; "+" stands for a space; a piece without "="
// has an empty value; empty pieces are skipped. Raises runtime::Error for a
// bad percent-escape.

#include <string>
#include <utility>
#include <vector>

namespace runtime {

std::vector<std::pair<std::string, std::string>> decodeURLVariables(const std::string& text);

}  // namespace runtime

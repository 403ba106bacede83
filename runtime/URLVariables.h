#pragma once
// URL-encoded variables: "name=value" pairs joined by "&", with percent
// escapes and "+" for a space, as in a query string or a local parameters file.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace runtime {

class URLVariables {
public:
    using Pair = std::pair<std::string, std::string>;

    // The pairs in the order given. Surrounding white space of the whole text
    // (a file's final line feed) is ignored, empty pieces are skipped, a piece
    // without "=" is a name with an empty value, and a "%" that does not start
    // two hex digits stays as it is.
    static std::vector<Pair> decode(std::string_view text);
    // Percent-decoding of one component, "+" as space.
    static std::string unescape(std::string_view text);
    // The reverse: letters, digits and "-_.~" stay, everything else is %XX.
    static std::string escape(std::string_view text);
    static std::string encode(const std::vector<Pair>& pairs);
};

}  // namespace runtime

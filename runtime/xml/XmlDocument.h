#pragma once
// XML text read into a plain tree of elements and attributes that the
// framework and engine walk without knowing the parser (pugixml) behind it.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace runtime {

struct XmlElement {
    std::string name;
    // In document order; names are unique within one element.
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlElement> children;  // elements only
    std::string text;                  // character data directly inside, concatenated

    // The attribute's value, or none when the element has no such attribute.
    const std::string* attribute(std::string_view attributeName) const;
    // The first direct child element of that name, or none.
    const XmlElement* child(std::string_view childName) const;
    // The first element of that name below this one, in document order, or none.
    const XmlElement* descendant(std::string_view elementName) const;
};

class XmlDocument {
public:
    // Deeper nesting is refused, so that walking and freeing the tree stay
    // within a small stack.
    static constexpr int MAX_DEPTH = 256;

    // Parses a whole document. The result is the document node: no name, its
    // children the top-level elements. Raises SyntaxError ("XML parse error: "
    // with the reason and byte offset) for malformed or too deeply nested text.
    static std::shared_ptr<const XmlElement> parse(std::string_view text);
};

}  // namespace runtime

/*
 * Finds attributes and elements by exact, case-sensitive name in linear scans, returning pointers
 * into the tree itself that hold only while it lives unchanged.
 */
#include "runtime/xml/XmlDocument.h"

namespace runtime {

const std::string* XmlElement::attribute(std::string_view attributeName) const {
    for (const auto& [key, value] : attributes) {
        if (key == attributeName) return &value;
    }
    return nullptr;
}

const XmlElement* XmlElement::child(std::string_view childName) const {
    for (const XmlElement& c : children) {
        if (c.name == childName) return &c;
    }
    return nullptr;
}

const XmlElement* XmlElement::descendant(std::string_view elementName) const {
    for (const XmlElement& c : children) {
        if (c.name == elementName) return &c;
        // Searching this child's subtree before its next sibling gives document order.
        if (const XmlElement* found = c.descendant(elementName)) return found;
    }
    return nullptr;
}

}  // namespace runtime

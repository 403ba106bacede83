// The desktop's XML parser: pugixml, its tree copied into plain elements.
#include <pugixml.hpp>

#include "runtime/Error.h"
#include "runtime/xml/XmlDocument.h"

namespace runtime {

namespace {

// Fills in attributes, children and text but not the name, which the caller sets. The document
// node counts as depth 0, so 256 nested elements pass and the 257th throws.
void copyNode(const pugi::xml_node& from, XmlElement& to, int depth) {
    if (depth > XmlDocument::MAX_DEPTH) throw SyntaxError("XML parse error: elements nested too deeply");
    for (const pugi::xml_attribute& a : from.attributes()) to.attributes.emplace_back(a.name(), a.value());
    for (const pugi::xml_node& n : from.children()) {
        if (n.type() == pugi::node_element) {
            to.children.emplace_back();
            to.children.back().name = n.name();
            copyNode(n, to.children.back(), depth + 1);
        } else if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            // Pieces of text split by child elements are appended in order; other node types, such
            // as comments, add nothing.
            to.text += n.value();
        }
    }
}

}  // namespace

std::shared_ptr<const XmlElement> XmlDocument::parse(std::string_view text) {
    pugi::xml_document doc;
    // The encoding is fixed to UTF-8, so pugixml does not guess it from the bytes.
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        throw SyntaxError(std::string("XML parse error: ") + result.description() + " at offset " +
                          std::to_string(result.offset));
    }
    const pugi::xml_node first = doc.document_element();
    if (!first) throw SyntaxError("XML parse error: no document element at offset 0");
    // pugixml accepts several top-level elements, so a second one has to be looked for and refused
    // here.
    if (const pugi::xml_node second = first.next_sibling(); second) {
        for (pugi::xml_node n = second; n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element) continue;
            throw SyntaxError("XML parse error: more than one document element at offset " +
                              std::to_string(n.offset_debug()));
        }
    }
    auto root = std::make_shared<XmlElement>();
    // Starting at the document node leaves the root without a name and makes the document element
    // its child.
    copyNode(doc, *root, 0);
    return root;
}

}  // namespace runtime

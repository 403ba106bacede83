// XML in the browser: the page's own parser (DOMParser), its tree handed
// over as JSON and copied into plain elements.
#include <emscripten.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "runtime/Error.h"
#include "runtime/xml/XmlDocument.h"

namespace runtime {
namespace {

// [name, [[attribute, value], ...], [children...], text]; a string starting
// with "!" is an error message instead.
EM_JS(char*, gulpoParseXml, (const char* text, int length, int maxDepth), {
    var source = UTF8ToString(text, length);
    var doc = new DOMParser().parseFromString(source, "application/xml");
    var failed = doc.getElementsByTagName("parsererror");
    if (failed.length > 0) {
        var why = (failed[0].textContent || "malformed document").split("\n").join(" ").trim();
        // A serialised tree starts with "[", so a leading "!" can only mark an error.
        return allocateUTF8("!" + why);
    }
    var tooDeep = false;
    function copy(node, depth) {
        // The document element has depth 1, so with a limit of 256 the 256th nested level is still
        // copied and a 257th sets the flag, which makes every caller up the chain give up.
        if (depth > maxDepth) {
            tooDeep = true;
            return null;
        }
        var attributes = [];
        for (var i = 0; node.attributes && i < node.attributes.length; ++i)
            attributes.push([ node.attributes[i].name, node.attributes[i].value ]);
        var children = [];
        var text = "";
        for (var c = node.firstChild; c; c = c.nextSibling) {
            if (c.nodeType == 1) {
                var child = copy(c, depth + 1);
                if (tooDeep) return null;
                children.push(child);
            } else if (c.nodeType == 3 || c.nodeType == 4) {
                // Text and CDATA before, between and after child elements are joined here, while a
                // child's own text stays with that child.
                text += c.nodeValue;
            }
        }
        return [ node.nodeName, attributes, children, text ];
    }
    var root = copy(doc.documentElement, 1);
    if (tooDeep) return allocateUTF8("!elements nested too deeply");
    return allocateUTF8(JSON.stringify(root));
});

// Reads the four parts by position, so their order must match the array that copy returns; at and
// get throw when a part is missing or has another type.
void copyNode(const nlohmann::json& from, XmlElement& to) {
    to.name = from.at(0).get<std::string>();
    for (const auto& a : from.at(1)) to.attributes.emplace_back(a.at(0).get<std::string>(), a.at(1).get<std::string>());
    for (const auto& c : from.at(2)) {
        to.children.emplace_back();
        // The reference stays good through the recursion, which appends only to the new child's
        // own list.
        copyNode(c, to.children.back());
    }
    to.text = from.at(3).get<std::string>();
}

}  // namespace

std::shared_ptr<const XmlElement> XmlDocument::parse(std::string_view text) {
    char* raw = gulpoParseXml(text.data(), static_cast<int>(text.size()), MAX_DEPTH);
    // The text is copied before its buffer, allocated on the JavaScript side, is freed; a null
    // pointer becomes an error message.
    const std::string result = raw ? raw : "!no result";
    std::free(raw);
    if (result.empty() || result[0] == '!') throw SyntaxError("XML parse error: " + result.substr(1));
    auto root = std::make_shared<XmlElement>();
    // The nameless root gets the document element as its single child, the same shape the desktop
    // parser builds.
    root->children.emplace_back();
    copyNode(nlohmann::json::parse(result), root->children.back());
    return root;
}

}  // namespace runtime

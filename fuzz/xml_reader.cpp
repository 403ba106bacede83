// Feeds arbitrary text to the XML reader: it must give a document or a
// SyntaxError, never crash, hang or recurse out of its stack; the element
// tree it gives can be walked whole.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/Error.h"
#include "runtime/xml/XmlDocument.h"

namespace {

size_t walk(const runtime::XmlElement& element, int depth) {
    if (depth > runtime::XmlDocument::MAX_DEPTH + 1) __builtin_trap();
    size_t count = 1;
    for (const auto& child : element.children) count += walk(child, depth + 1);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto document = runtime::XmlDocument::parse(std::string_view(reinterpret_cast<const char*>(data), size));
        walk(*document, 0);
    } catch (const runtime::Error&) {
    }
    return 0;
}

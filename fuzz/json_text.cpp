// Feeds arbitrary text to the JSON reader: it must give a value or a
// SyntaxError, never crash, hang or recurse out of its stack. A value that
// was read must write and read back to the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qob/Json.h"
#include "runtime/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qob::Value value;
    try {
        value = qob::Json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const runtime::Error&) {
        return 0;
    }
    const std::string once = qob::Json::stringify(value);
    if (qob::Json::stringify(qob::Json::parse(once)) != once) __builtin_trap();
    return 0;
}

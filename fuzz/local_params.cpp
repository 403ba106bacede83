// Feeds arbitrary text to the readers of launch configuration: URL-encoded
// variables (as localParams.cfg holds them) and key=value configuration
// text. Neither may crash, hang or grow without limit; encoding decoded
// variables and decoding them again gives the same pairs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qob/ConfigProperties.h"
#include "runtime/Error.h"
#include "runtime/URLVariables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto pairs = runtime::URLVariables::decode(text);
    if (runtime::URLVariables::decode(runtime::URLVariables::encode(pairs)) != pairs) __builtin_trap();
    try {
        qob::ConfigProperties::parseConfig(text);
    } catch (const runtime::Error&) {
    }
    return 0;
}

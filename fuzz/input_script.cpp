// Feeds arbitrary text to the --input script reader: malformed lines are
// reported and skipped, never a crash or a hang; the steps it keeps have
// frames of 1 or more, in frame order.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/input/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto script = runtime::InputScript::parse(std::string(reinterpret_cast<const char*>(data), size));
    uint64_t last = 1;
    for (const auto& step : script.steps()) {
        if (step.frame < last) __builtin_trap();
        last = step.frame;
    }
    return 0;
}

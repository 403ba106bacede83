/*
 * Collects debug output for tests to search, and finds the source folder through the environment,
 * falling back to the working directory.
 */
#include "tests/support/TestSupport.h"

#include <cstdlib>

#include "runtime/DebugOutput.h"

namespace testsupport {

DebugCapture::DebugCapture() {
    runtime::DebugOutput::setSink([this](std::string_view text) { lines_.emplace_back(text); });
}

// Clears the sink instead of restoring an earlier one, so two captures must not overlap.
DebugCapture::~DebugCapture() { runtime::DebugOutput::setSink(nullptr); }

std::string DebugCapture::all() const {
    std::string text;
    for (const auto& line : lines_) text += line + "\n";
    return text;
}

bool DebugCapture::contains(const std::string& text) const {
    for (const auto& line : lines_) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

std::string sourceDir() {
    const char* dir = std::getenv("GULPO_SOURCE_DIR");
    return dir ? dir : ".";
}

}  // namespace testsupport

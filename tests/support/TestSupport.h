#pragma once
// Helpers shared by the tests.

#include <string>
#include <vector>

namespace testsupport {

// Captures everything written to the runtime's debug output while alive.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    const std::vector<std::string>& lines() const { return lines_; }
    std::string all() const;
    bool contains(const std::string& text) const;
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

// The source folder (for test data under tests/).
std::string sourceDir();

}  // namespace testsupport

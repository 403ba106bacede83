#pragma once
// The text the store writer saves with each count, so that a reader can tell
// a whole save from a damaged one.
#include <cstdint>
#include <string>

namespace storewriter {

inline std::string textFor(int64_t count) {
    std::string text;
    const std::string piece = std::to_string(count) + ",";
    while (text.size() < 48 * 1024) text += piece;
    return text;
}

}  // namespace storewriter

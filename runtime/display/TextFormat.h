#pragma once
// Character and paragraph settings of text; unset fields leave what is
// already there unchanged when a format is applied.

#include <cstdint>
#include <optional>
#include <string>

namespace runtime {

enum class TextFormatAlign { LEFT, CENTER, RIGHT, JUSTIFY };

struct TextFormat {
    TextFormat() = default;
    TextFormat(std::string font, double size, uint32_t color, bool bold = false, bool italic = false)
        : font(std::move(font)), size(size), color(color), bold(bold), italic(italic) {}

    std::optional<std::string> font;  // a family name, found through fontconfig
    std::optional<double> size;       // pixels
    std::optional<uint32_t> color;    // 0xRRGGBB
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<TextFormatAlign> align;
    std::optional<double> leading;  // extra pixels between lines

    // Copies every field that `other` sets.
    void mergeFrom(const TextFormat& other);
    bool operator==(const TextFormat&) const = default;
};

}  // namespace runtime

#pragma once
// The character format of a vector image's text element, for the whole text
// or for one character range of it.

#include <cstdint>
#include <limits>
#include <string>

#include "runtime/display/TextFormat.h"

namespace qob {

struct TextDataFormat {
    std::string Font;
    uint32_t Color = 0;  // 0xRRGGBB
    double Size = 12;    // points
    // "left", "right", "center" or "justify".
    std::string Align = "left";
    bool Bold = false;
    bool Italic = false;
    // Extra line spacing; NaN leaves it unset.
    double Leading = std::numeric_limits<double>::quiet_NaN();
    // The character range of a span, end exclusive.
    int32_t BeginIndex = 0;
    int32_t EndIndex = 0;

    // The display list's format: alignment, font, size, colour, bold,
    // italic and leading (when set).
    runtime::TextFormat toTextFormat() const;
    // Same font, colour, size, alignment, style and leading; an unset leading
    // equals nothing, not even another unset one.
    bool equals(const TextDataFormat& other) const;
};

}  // namespace qob

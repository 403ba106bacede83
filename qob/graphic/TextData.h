#pragma once
// One text element of a vector image: its characters, placement, box and
// formats.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qob/graphic/TextDataFormat.h"
#include "runtime/display/Matrix.h"
#include "runtime/display/TextField.h"

namespace qob {

struct TextData {
    std::string Text;
    std::optional<std::string> Name;
    double X = 0;
    double Y = 0;
    // Box size; 0 means sized to the text.
    double Width = 0;
    double Height = 0;
    double Alpha = 1;
    double Scale = 1;
    // Draw with embedded fonts.
    bool Embed = false;
    // Applied after the element is placed.
    std::optional<runtime::Matrix> Transform;
    std::optional<TextDataFormat> DefaultFormat;
    std::optional<std::vector<TextDataFormat>> FormatSpans;

    // A dynamic, unselectable text field showing the element: sized to the
    // text unless Width is set (then a wrapped box of that width).
    std::shared_ptr<runtime::TextField> toTextField() const;
};

using TextDataPtr = std::shared_ptr<TextData>;

}  // namespace qob

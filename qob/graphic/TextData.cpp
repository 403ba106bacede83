/*
 * Turns a stored text element into a live text field. toTextField works in stages: default format,
 * box, characters, span formats over ranges of those characters, and last the placement and
 * matrix. toTextFormat converts both the default format and the spans.
 */
#include "qob/graphic/TextData.h"

#include <cmath>

namespace qob {

runtime::TextFormat TextDataFormat::toTextFormat() const {
    runtime::TextFormat f;
    // Matching is case-sensitive, and a string other than these three falls back to left.
    if (Align == "right") f.align = runtime::TextFormatAlign::RIGHT;
    else if (Align == "center") f.align = runtime::TextFormatAlign::CENTER;
    else if (Align == "justify") f.align = runtime::TextFormatAlign::JUSTIFY;
    else f.align = runtime::TextFormatAlign::LEFT;
    f.font = Font;
    f.size = Size;
    // Keeps the low 24 bits, so 0xFF112233 becomes 0x112233.
    f.color = Color & 0xFFFFFF;
    f.bold = Bold;
    f.italic = Italic;
    // NaN marks the leading as unset, and the new format's own value then stays.
    if (!std::isnan(Leading)) f.leading = Leading;
    return f;
}

bool TextDataFormat::equals(const TextDataFormat& o) const {
    // NaN never equals itself, which is what makes an unset leading unequal.
    return Font == o.Font && Color == o.Color && Size == o.Size && Align == o.Align && Bold == o.Bold &&
           Italic == o.Italic && Leading == o.Leading;
}

std::shared_ptr<runtime::TextField> TextData::toTextField() const {
    auto field = std::make_shared<runtime::TextField>();
    field->setType(runtime::TextFieldType::DYNAMIC);
    field->setSelectable(false);
    field->setEmbedFonts(Embed);
    field->setMultiline(true);
    if (DefaultFormat) field->setDefaultTextFormat(DefaultFormat->toTextFormat());
    if (Name) field->setName(*Name);
    if (Width != 0) {
        field->setAutoSize(runtime::TextFieldAutoSize::NONE);
        field->setWordWrap(true);
        field->setBoxWidth(Width);
    } else {
        field->setWordWrap(false);
        field->setAutoSize(runtime::TextFieldAutoSize::LEFT);
    }
    if (Height != 0) field->setBoxHeight(Height);
    field->setText(Text);
    if (FormatSpans) {
        int length = field->length();
        for (const TextDataFormat& span : *FormatSpans) {
            // Clamps to the text, which must already be set: with 5 characters, 3..9 becomes 3..5,
            // while 7..9 becomes 7..5 and is skipped.
            int begin = std::max(0, span.BeginIndex), end = std::min(length, span.EndIndex);
            if (begin < end) field->setTextFormat(span.toTextFormat(), begin, end);
        }
    }
    field->setX(X);
    field->setY(Y);
    field->setAlpha(Alpha);
    field->setScaleX(Scale);
    field->setScaleY(Scale);
    // Reads the matrix that the position and scale above produced, so it must follow them.
    if (Transform) field->setTransformMatrix(field->transformMatrix() * *Transform);
    return field;
}

}  // namespace qob

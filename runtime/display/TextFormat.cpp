/*
 * Overlays one partial format on another: fields set in the source win, unset ones keep the
 * target's value.
 */
#include "runtime/display/TextFormat.h"

namespace runtime {

void TextFormat::mergeFrom(const TextFormat& o) {
    if (o.font) font = o.font;
    if (o.size) size = o.size;
    if (o.color) color = o.color;
    if (o.bold) bold = o.bold;
    if (o.italic) italic = o.italic;
    if (o.align) align = o.align;
    if (o.leading) leading = o.leading;
}

}  // namespace runtime

/*
 * Turns a numeric font style code into a text suffix, with an empty fallback for other codes.
 */
#include "kivo/data/TextStyleData.h"

namespace kivo {

std::string TextStyleData::getStyleString(uint32_t style) {
    switch (style) {
        case NORMAL: return "-normal";
        case BOLD: return "-bold";
        case ITALIC: return "-italic";
        case BOLD_ITALIC: return "-bolditalic";
        default: return "";
    }
}

}  // namespace kivo

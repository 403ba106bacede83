#pragma once
// The style codes of bitmap fonts and the text-style record that animation
// data keeps for each text object it places.

#include <cstdint>
#include <optional>
#include <string>

namespace kivo {

class TextStyleData {
public:
    static constexpr uint32_t NORMAL = 1;
    static constexpr uint32_t BOLD = 2;
    static constexpr uint32_t ITALIC = 3;
    static constexpr uint32_t BOLD_ITALIC = 4;

    // "-normal", "-bold", "-italic", "-bolditalic"; empty for any other code.
    static std::string getStyleString(uint32_t style);

    std::optional<std::string> TextID;  // key into the localized strings
    double Width = 0;                   // maximum width, 0 = unlimited
    double Height = 0;                  // maximum height, 0 = unlimited
    std::string FontRegistryID;         // registry name from Font, Size, Style
    std::string Font;                   // face name
    uint32_t Style = NORMAL;
    uint32_t Size = 0;
    uint32_t Color = 0;  // 0xRRGGBB
    uint32_t Fit = 0;
    uint32_t Align = 0;

    bool operator==(const TextStyleData&) const = default;
};

}  // namespace kivo

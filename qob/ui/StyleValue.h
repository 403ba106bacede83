#pragma once
// Reading a widget's style sheet: a key through the sheet's parent chain
// with the widget's own default, turned into the kind the widget needs. A
// widget without a sheet cannot draw: reading from none raises an error.

#include <cstdint>
#include <string>

#include "qob/Dict.h"
#include "runtime/image/BitmapData.h"

namespace runtime {
class Graphics;
}

namespace qob {

class StyleValue {
public:
    StyleValue() = delete;

    static Value get(const DictPtr& sheet, const std::string& key, const Value& def);
    static double number(const DictPtr& sheet, const std::string& key, double def);
    // Whole pixels.
    static int32_t pixels(const DictPtr& sheet, const std::string& key, int32_t def);
    // 0xRRGGBB (a colour transform word keeps all 32 bits).
    static uint32_t color(const DictPtr& sheet, const std::string& key, uint32_t def);
    static std::string text(const DictPtr& sheet, const std::string& key, const std::string& def);
    static bool flag(const DictPtr& sheet, const std::string& key, bool def);
    // "bgimage" and the like: a bitmap carried by a DisplayValue, else none.
    static runtime::BitmapDataPtr bitmap(const Value& v);

    // The look shared by panels, buttons and scroll bars: a tiled bitmap, a
    // fill at an opacity above 0, a border of width w inside the box.
    static void drawBox(runtime::Graphics& g, double width, double height, const runtime::BitmapDataPtr& image,
                        uint32_t bg, double bgAlpha, double borderWidth, uint32_t border, double borderAlpha);
};

}  // namespace qob

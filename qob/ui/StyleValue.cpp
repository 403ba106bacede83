/*
 * Reads typed style values and paints the common widget box. number, text and flag read through
 * get, which throws when there is no sheet, and return the caller's default for a null or
 * undefined value. pixels and color build on number, so they never see NaN or infinity, and use
 * the default again when the value is out of range.
 */
#include "qob/ui/StyleValue.h"

#include <cmath>

#include "qob/Error.h"
#include "qob/graphic/DisplayValue.h"
#include "runtime/display/Graphics.h"

namespace qob {

Value StyleValue::get(const DictPtr& sheet, const std::string& key, const Value& def) {
    if (!sheet) throw ArgumentError("The widget has no style sheet");
    return sheet->get(Value(key), def);
}

double StyleValue::number(const DictPtr& sheet, const std::string& key, double def) {
    Value v = get(sheet, key, def);
    if (v.isNullish()) return def;
    double n = v.toNumber();
    return std::isfinite(n) ? n : def;
}

int32_t StyleValue::pixels(const DictPtr& sheet, const std::string& key, int32_t def) {
    double n = number(sheet, key, def);
    // The bound keeps the cast within int32_t; the fraction is dropped, so 12.9 gives 12.
    return std::fabs(n) < 1e9 ? static_cast<int32_t>(n) : def;
}

uint32_t StyleValue::color(const DictPtr& sheet, const std::string& key, uint32_t def) {
    double n = number(sheet, key, def);
    return n >= 0 && n <= 4294967295.0 ? static_cast<uint32_t>(n) : def;
}

std::string StyleValue::text(const DictPtr& sheet, const std::string& key, const std::string& def) {
    Value v = get(sheet, key, def);
    return v.isNullish() ? def : v.toString();
}

bool StyleValue::flag(const DictPtr& sheet, const std::string& key, bool def) {
    Value v = get(sheet, key, def);
    return v.isNullish() ? def : v.toBool();
}

runtime::BitmapDataPtr StyleValue::bitmap(const Value& v) {
    if (!v.isObject()) return nullptr;
    if (auto d = v.as<DisplayValue>()) return d->Bitmap;
    return nullptr;
}

void StyleValue::drawBox(runtime::Graphics& g, double width, double height, const runtime::BitmapDataPtr& image,
                         uint32_t bg, double bgAlpha, double borderWidth, uint32_t border, double borderAlpha) {
    if (image) {
        g.beginBitmapFill(image);
        g.drawRect(0, 0, width, height);
        g.endFill();
    }
    // Painted over the image, so a translucent bg tints it and an opaque one hides it.
    if (bgAlpha > 0) {
        g.beginFill(bg & 0xFFFFFF, bgAlpha);
        g.drawRect(0, 0, width, height);
        g.endFill();
    }
    if (borderWidth > 0) {
        g.lineStyle(borderWidth, border & 0xFFFFFF, borderAlpha, false, runtime::LineScaleMode::NORMAL,
                    runtime::CapsStyle::SQUARE, runtime::JointStyle::MITER);
        // A stroke is centred on its path, so insetting by half its width keeps it inside: width
        // 100 with a border of 4 draws from 2 to 98 and covers 0 to 100.
        g.drawRect(borderWidth / 2, borderWidth / 2, width - borderWidth, height - borderWidth);
        g.lineStyle();
    }
}

}  // namespace qob

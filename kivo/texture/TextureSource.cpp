/*
 * Answers questions about a texture source from the variant alternative it holds, without loading
 * pixels or calling a function source. The constructors turn null pointers into the empty
 * alternative, and toString relies on that when it dereferences what it visits. Code that assigns
 * the public value directly has to keep the same rule.
 */
#include "kivo/texture/TextureSource.h"

#include <sstream>

#include "kivo/texture/TextureBytes.h"
#include "kivo/texture/TextureLoader.h"
#include "runtime/display/Bitmap.h"

namespace kivo {

bool TextureSource::isNone() const { return std::holds_alternative<std::monostate>(value); }

// The result is a borrowed pointer that gives the caller no ownership. Function sources yield null
// here, even when calling them would produce a bitmap.
runtime::BitmapData* TextureSource::callerBitmap() const {
    if (const auto* bitmap = get<runtime::BitmapDataPtr>()) return bitmap->get();
    if (const auto* display = get<std::shared_ptr<runtime::DisplayObject>>()) {
        if (auto* b = dynamic_cast<runtime::Bitmap*>(display->get())) return b->bitmapData().get();
    }
    return nullptr;
}

std::string TextureSource::toString() const {
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(const std::shared_ptr<TextureLoader>& l) const { return l->toString(); }
        std::string operator()(const runtime::BitmapDataPtr& b) const {
            return "[BitmapData " + std::to_string(b->width()) + "x" + std::to_string(b->height()) + "]";
        }
        std::string operator()(const std::shared_ptr<runtime::DisplayObject>& d) const {
            return "[DisplayObject " + d->name() + "]";
        }
        std::string operator()(const TextureSourceFunction&) const { return "[Function]"; }
        std::string operator()(const std::string& path) const { return path; }
        std::string operator()(const std::shared_ptr<TextureBytes>& t) const {
            return "[TextureBytes " + std::to_string(t->Offset) + "+" + std::to_string(t->Length) + "]";
        }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace kivo

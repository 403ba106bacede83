#pragma once
// Where a texture page's pixels come from: a loader over an asset file or
// memory range, a bitmap, display content (a bitmap display, vector shapes,
// text, containers), a function or class factory returning one of these, a
// path of an encoded image, or encoded bytes in a buffer.

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "kivo/texture/TextureLoader.h"
#include "runtime/image/BitmapData.h"

namespace runtime {
class Bitmap;
class DisplayObject;
}  // namespace runtime

namespace kivo {

class TextureBytes;
struct TextureSource;

// A function source, and a class source (its constructor wrapped as a
// function): whatever it returns was made for the engine.
using TextureSourceFunction = std::function<TextureSource()>;

struct TextureSource {
    using Value = std::variant<std::monostate, std::shared_ptr<TextureLoader>, runtime::BitmapDataPtr,
                               std::shared_ptr<runtime::DisplayObject>, TextureSourceFunction, std::string,
                               std::shared_ptr<TextureBytes>>;

    TextureSource() = default;
    TextureSource(std::nullptr_t) {}
    TextureSource(std::shared_ptr<TextureLoader> loader) {
        if (loader) value = std::move(loader);
    }
    TextureSource(runtime::BitmapDataPtr bitmap) {
        if (bitmap) value = std::move(bitmap);
    }
    TextureSource(TextureSourceFunction function) {
        if (function) value = std::move(function);
    }
    TextureSource(std::string path) : value(std::move(path)) {}
    TextureSource(std::shared_ptr<TextureBytes> bytes) {
        if (bytes) value = std::move(bytes);
    }
    // Display objects of any derived type.
    template <typename D>
    requires std::is_base_of_v<runtime::DisplayObject, D> TextureSource(std::shared_ptr<D> object) {
        if (object) value = std::shared_ptr<runtime::DisplayObject>(std::move(object));
    }
    // Loaders of any derived type.
    template <typename L>
    requires std::is_base_of_v<TextureLoader, L> &&
        (!std::is_same_v<L, TextureLoader>)TextureSource(std::shared_ptr<L> loader) {
        if (loader) value = std::shared_ptr<TextureLoader>(std::move(loader));
    }
    TextureSource(const char* path) : value(std::string(path)) {}

    bool isNone() const;
    template <typename T>
    const T* get() const {
        return std::get_if<T>(&value);
    }
    // The bitmap a caller supplied through this source: the bitmap itself or
    // the one a bitmap display holds; none otherwise.
    runtime::BitmapData* callerBitmap() const;
    // The source's text form for diagnostics.
    std::string toString() const;

    Value value;
};

}  // namespace kivo

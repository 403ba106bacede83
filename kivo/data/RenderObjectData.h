#pragma once
// Settings shared by the objects animation data places.

namespace kivo {

class RenderObjectData {
public:
    // When a text object's bitmap font is not registered: false raises the
    // "Unknown font!" error, true falls back on native text.
    static bool NativeFontOverride;
};

}  // namespace kivo

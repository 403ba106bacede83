#pragma once
// A vector image: drawing command lists of the display list, text elements
// and nested images in drawing order, optional named frames (an animation)
// and free metadata. Its byte form is FVG (ImageDataFVG).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "qob/Dict.h"
#include "qob/Object.h"
#include "qob/QOBUtil.h"
#include "qob/Value.h"
#include "qob/graphic/SpriteBitmapData.h"
#include "qob/graphic/TextData.h"
#include "runtime/ByteArray.h"
#include "runtime/display/DisplayObject.h"
#include "runtime/display/GraphicsCommand.h"

namespace qob {

class ImageData;
using ImageDataPtr = std::shared_ptr<ImageData>;

// Drawing commands in order; an empty entry is a command that does nothing.
using GraphicsCommandList = std::vector<std::optional<runtime::GraphicsCommand>>;

// One entry of ImageData::Entities: empty, a command list, a text element or
// a nested image.
using ImageEntity = std::variant<std::monostate, GraphicsCommandList, TextDataPtr, ImageDataPtr>;

class ImageData : public Object, public Externalizable {
public:
    explicit ImageData(std::optional<std::string> name = std::nullopt) : Name(std::move(name)) {}

    std::optional<std::string> Name;
    // Text keys to texts or Vector2D objects; none when absent.
    DictPtr Metadata;
    std::optional<std::vector<ImageEntity>> Entities;
    // The frames of an animation, named by their Name.
    std::optional<std::vector<ImageDataPtr>> Frames;

    std::string typeName() const override { return "ImageData"; }

    // ---- FVG ----
    static ImageDataPtr readFromFVG(runtime::ByteArray& input);
    runtime::ByteArray write() const;
    void writeTo(runtime::ByteArray& output) const;
    // The object serialisation is the FVG single-image form.
    void writeExternal(runtime::ByteArray& output) const override { writeTo(output); }
    void readExternal(runtime::ByteArray& input) override;

    // ---- display ----
    // A container drawing the entities in order (later vector drawing above
    // earlier text and nested images), or an AnimatedSprite of the frames.
    runtime::DisplayObjectPtr toSprite() const;
    // A cached snapshot for exactly this scale when there is one (whatever
    // `cache` says); otherwise a new one, kept when `cache` is true.
    SpriteBitmapDataPtr toSpriteBitmapData(bool cache = true, double scale = 1, bool transparent = true);
    runtime::DisplayObjectPtr toBitmapObject(bool cache = true, double scale = 1, bool transparent = true,
                                             bool smooth = true);
    void clearCache() { cache_.clear(); }

    // ---- building ----
    // Joins a trailing command list, else appends a copy as a new entity.
    void addDrawCommands(const GraphicsCommandList& commands);
    void addDrawCommands(const std::vector<runtime::GraphicsCommand>& commands);
    void addTextData(const TextDataPtr& textData);
    void addChild(const ImageDataPtr& child);
    void addFrame(const ImageDataPtr& frame);
    // A negative index counts from the end; one past the end appends.
    void addFrameAt(const ImageDataPtr& frame, int32_t index);
    void addMetadata(const std::string& name, const Value& value);
    // Moves every path point, text position and nested image by `matrix`;
    // fills, strokes, gradients, triangles and frames stay as they are.
    void transform(const runtime::Matrix& matrix);

private:
    std::map<double, SpriteBitmapDataPtr> cache_;
};

}  // namespace qob

#pragma once
// A vector image: drawing command lists of the display list, text elements
// and nested images in drawing order, optional named frames (an animation)
// and free metadata. Its byte form is FVG (ImageDataFVG).

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "qob/Dict.h"
#include "qob/Object.h"
#include "qob/graphic/TextData.h"
#include "runtime/display/GraphicsCommand.h"

namespace qob {

class ImageData;
using ImageDataPtr = std::shared_ptr<ImageData>;

// Drawing commands in order; an empty entry is a command that does nothing.
using GraphicsCommandList = std::vector<std::optional<runtime::GraphicsCommand>>;

// One entry of ImageData::Entities: empty, a command list, a text element or
// a nested image.
using ImageEntity = std::variant<std::monostate, GraphicsCommandList, TextDataPtr, ImageDataPtr>;

class ImageData : public Object {
public:
    explicit ImageData(std::optional<std::string> name = std::nullopt) : Name(std::move(name)) {}

    std::optional<std::string> Name;
    // Text keys to texts or Vector2D objects; none when absent.
    DictPtr Metadata;
    std::optional<std::vector<ImageEntity>> Entities;
    // The frames of an animation, named by their Name.
    std::optional<std::vector<ImageDataPtr>> Frames;

    std::string typeName() const override { return "ImageData"; }
};

}  // namespace qob

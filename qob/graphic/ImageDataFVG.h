#pragma once
// FVG, the framework's little-endian byte form of vector images: one image
// (a version byte and an image record) or a library of named images (fvl).
// Whatever the writer produces, the reader restores. Every operation sets
// the stream to little-endian while it runs and gives the caller's byte
// order back afterwards, also when it raises.
//
// Bad data: a version below 1 logs a warning and reads nothing; an unknown
// drawing command tag logs "Corrupt FVG!" and reads as an empty command; a
// stream that ends early raises EOFError (readTo then leaves the image as it
// was); nesting deeper than MAX_DEPTH raises RangeError. Writing a count
// that its field cannot hold raises RangeError.

#include <optional>

#include "qob/Dict.h"
#include "qob/graphic/ImageData.h"
#include "runtime/ByteArray.h"
#include "runtime/display/Matrix.h"

namespace qob {

class ImageDataFVG {
public:
    static constexpr int VERSION = 1;
    // Nested images, frames and stroke fills deeper than this are refused, so
    // that a hostile file cannot exhaust the stack.
    static constexpr int MAX_DEPTH = 256;

    // A new image read from a single-image stream.
    static ImageDataPtr read(runtime::ByteArray& input);
    // Replaces Name and Entities of `image`, and Metadata and Frames when the
    // stream holds them.
    static void readTo(runtime::ByteArray& input, ImageData& image);
    // Image name to ImageData.
    static DictPtr readLibrary(runtime::ByteArray& input);

    // A new buffer, positioned at its start, holding the single-image form.
    static runtime::ByteArray write(const ImageData& image);
    static void writeTo(const ImageData& image, runtime::ByteArray& output);
    // Entries in the order of their names sorted as text. Every value must
    // be an ImageData (TypeError otherwise, before anything is written).
    static runtime::ByteArray writeLibrary(const DictPtr& dict);
    static void writeLibraryTo(const DictPtr& dict, runtime::ByteArray& output);

    // A matrix on its own: none, full, identity or translation only.
    static std::optional<runtime::Matrix> readMatrix(runtime::ByteArray& input);
    static void writeMatrix(const std::optional<runtime::Matrix>& matrix, runtime::ByteArray& output);
};

}  // namespace qob

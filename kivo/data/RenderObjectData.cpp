#include "kivo/data/RenderObjectData.h"

#include "kivo/text/KivoFont.h"
#include "runtime/ByteArray.h"
#include "runtime/Error.h"

namespace kivo {

bool RenderObjectData::NativeFontOverride = false;

namespace {

TextStyleData readTextStyle(runtime::ByteArray& bytes) {
    TextStyleData style;
    std::string textID = bytes.readUTF();
    if (!textID.empty()) style.TextID = std::move(textID);
    style.Width = bytes.readFloat();
    style.Height = bytes.readFloat();
    style.Fit = bytes.readUnsignedByte();
    style.Font = bytes.readUTF();
    style.Style = bytes.readUnsignedByte();
    style.Size = bytes.readUnsignedByte();
    style.Color = bytes.readUnsignedInt();
    style.Align = bytes.readUnsignedByte();
    style.FontRegistryID =
        KivoFont::makeRegistryNameStyle(style.Font, static_cast<int32_t>(style.Size), style.Style);
    return style;
}

void writeTextStyle(const TextStyleData& style, runtime::ByteArray& bytes) {
    bytes.writeUTF(style.TextID.value_or(""));
    bytes.writeFloat(static_cast<float>(style.Width));
    bytes.writeFloat(static_cast<float>(style.Height));
    bytes.writeByte(static_cast<int>(style.Fit));
    bytes.writeUTF(style.Font);
    bytes.writeByte(static_cast<int>(style.Style));
    bytes.writeByte(static_cast<int>(style.Size));
    bytes.writeUnsignedInt(style.Color);
    bytes.writeByte(static_cast<int>(style.Align));
}

}  // namespace

RenderObjectData RenderObjectData::readFrom(runtime::ByteArray& bytes) {
    RenderObjectData record;
    std::string name = bytes.readUTF();
    if (!name.empty()) record.Name = std::move(name);
    record.Type = bytes.readUnsignedByte();
    if (isStringKind(record.Type)) {
        record.Data = bytes.readUTF();
    } else if (isTextKind(record.Type)) {
        record.Data = readTextStyle(bytes);
    } else if (record.Type != SOCKET) {
        // Any other kind has no known payload, so the bytes after it cannot
        // be placed: the record is refused rather than misread.
        throw runtime::Error("Unknown animation object kind");
    }
    return record;
}

void RenderObjectData::writeTo(runtime::ByteArray& bytes) const {
    bytes.writeUTF(Name.value_or(""));
    bytes.writeByte(static_cast<int>(Type));
    if (isStringKind(Type)) {
        bytes.writeUTF(dataString());
    } else if (isTextKind(Type)) {
        writeTextStyle(textStyle(), bytes);
    }
}

const std::string& RenderObjectData::dataString() const {
    static const std::string empty;
    const std::string* text = std::get_if<std::string>(&Data);
    return text ? *text : empty;
}

const TextStyleData& RenderObjectData::textStyle() const {
    const TextStyleData* style = std::get_if<TextStyleData>(&Data);
    if (!style) throw runtime::Error("Not a text object");
    return *style;
}

}  // namespace kivo

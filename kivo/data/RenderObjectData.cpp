/*
 * Moves animation object records between bytes and memory and turns each record into a live scene
 * object. A record holds a name, a kind and a payload whose shape the kind decides, and the write
 * side repeats the order of the read side field for field, so the two must change together.
 * Instantiation branches on the same kind: named resources go through local helpers that resolve
 * them, text goes to the text factory, and a socket becomes an empty container.
 */
#include "kivo/data/RenderObjectData.h"

#include "kivo/KivoLibrary.h"
#include "kivo/data/KivoAnimData.h"
#include "kivo/display/KivoAnim.h"
#include "kivo/display/KivoBaseText.h"
#include "kivo/display/KivoEmitter.h"
#include "kivo/display/KivoImage.h"
#include "kivo/text/KivoFont.h"
#include "runtime/ByteArray.h"
#include "runtime/DebugOutput.h"
#include "runtime/Error.h"

namespace kivo {

bool RenderObjectData::NativeFontOverride = false;

namespace {

// The calls must keep the stored field order. The registry ID is not stored but derived last, once
// face, size and style code are known.
TextStyleData readTextStyle(runtime::ByteArray& bytes) {
    TextStyleData style;
    std::string textID = bytes.readUTF();
    // An empty stored ID becomes no ID at all, and writeTextStyle turns that back into an empty
    // string.
    if (!textID.empty()) style.TextID = std::move(textID);
    style.Width = bytes.readFloat();
    style.Height = bytes.readFloat();
    style.Fit = bytes.readUnsignedByte();
    style.Font = bytes.readUTF();
    style.Style = bytes.readUnsignedByte();
    style.Size = bytes.readUnsignedByte();
    style.Color = bytes.readUnsignedInt();
    style.Align = bytes.readUnsignedByte();
    style.FontRegistryID = KivoFont::makeRegistryNameStyle(style.Font, static_cast<int32_t>(style.Size), style.Style);
    return style;
}

// FontRegistryID is left out because readTextStyle rebuilds it from the font, size and style.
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

KivoObjectPtr makeImage(const std::string& textureID, const KivoLibrary* library) {
    // Without a library there is no page to name.
    if (!library) throw runtime::Error("Unknown texture page ID");
    return std::make_shared<KivoImage>(library->getTexture(textureID), true);
}

// A missing library and a name the library lacks end in the same error.
KivoObjectPtr makeAnim(const std::string& name, const KivoLibrary* library) {
    std::shared_ptr<KivoAnimData> data = library ? library->getAnimData(name) : nullptr;
    if (!data) throw runtime::Error("Unknown animation: " + name);
    return std::make_shared<KivoAnim>(data);
}

// A missing effect is not an error here, unlike a missing image or animation. The empty container
// takes its place, so a player's instances still line up by index with the records.
KivoObjectPtr makeEmitter(const std::string& name, const KivoLibrary* library) {
    ResourceCouplet couplet;
    if (library) {
        couplet = library->resolveResourceName(name);
    } else {
        // Without a library to resolve against, the name must carry its own library part:
        // "fx:smoke" splits into "fx" and "smoke". A name without a colon leaves the couplet empty
        // and counts as not found.
        const size_t colon = name.find(':');
        if (colon != std::string::npos) couplet = {name.substr(0, colon), name.substr(colon + 1)};
    }
    KivoParticlesPtr effect = couplet[0].empty() ? nullptr : KivoLibrary::getParticles(couplet);
    if (!effect) {
        runtime::DebugOutput::write("Couldn't find particles! " + name);
        return std::make_shared<KivoObjectContainer>();
    }
    return std::make_shared<KivoEmitter>(effect);
}

}  // namespace

KivoObjectPtr RenderObjectData::instantiate(const KivoLibrary* library) const {
    switch (Type) {
        case IMAGE: return makeImage(dataString(), library);
        case TEXT_DYNAMIC:
        case TEXT_STATIC:
        case TEXT_NATIVE: return KivoBaseText::fromTextStyle(textStyle(), Type);
        case ANIM: return makeAnim(dataString(), library);
        case PARTICLES: return makeEmitter(dataString(), library);
        case SOCKET: return std::make_shared<KivoObjectContainer>();
    }
    // Reached only by a record whose Type was set in code, since readFrom refuses unknown kinds.
    throw runtime::Error("Unknown animation object kind");
}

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

// Returns a reference, so the fallback is a static string that outlives the call.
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

// FVG reading and writing.
//
//   EndianScope            little-endian for the duration of one call
//   code tables            display-list enumerations <-> stored codes
//   Reader                 image records, entities, commands, text, matrices
//   Writer                 the same records, in the same order
//   ImageDataFVG           the public entry points

#include "qob/graphic/ImageDataFVG.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "qob/Log.h"
#include "qob/Error.h"
#include "qob/QOBUtil.h"
#include "qob/Vector2D.h"

namespace qob {

using runtime::ByteArray;
using runtime::GraphicsCommand;
using runtime::Matrix;

namespace {

// Sets little-endian and gives the caller's byte order back on every exit.
class EndianScope {
public:
    // The initialiser list runs before the body, so saved_ holds the caller's byte order and not
    // the one set here.
    explicit EndianScope(ByteArray& bytes) : bytes_(bytes), saved_(bytes.endian) {
        bytes.endian = runtime::Endian::LITTLE;
    }
    ~EndianScope() { bytes_.endian = saved_; }
    // A copy would give the caller's order back when it is destroyed, possibly while the original
    // is still reading or writing.
    EndianScope(const EndianScope&) = delete;
    EndianScope& operator=(const EndianScope&) = delete;

private:
    // Held by reference, so the stream must outlive the scope.
    ByteArray& bytes_;
    runtime::Endian saved_;
};

// --- code tables -------------------------------------------------------------
// Stored codes start at 1; 0 and unknown codes mean "not set", kept as no
// value in the model (drawing then uses the display list's own default) and
// written back as 0.

template <class E, size_t N>
std::optional<E> fromCode(int code, const E (&table)[N]) {
    // The lower bound is tested first, so the cast sees no negative number. With SPREADS, code 3
    // gives table[2], REPEAT, while 0 and 4 fall through to no value.
    if (code >= 1 && static_cast<size_t>(code) <= N) return table[code - 1];
    return std::nullopt;
}

// The inverse of fromCode by linear search: REFLECT is found in SPREADS at i = 1 and gives 2. An
// empty optional ends the loop at once, and a value missing from the table runs it to the end;
// both give 0.
template <class E, size_t N>
int toCode(const std::optional<E>& value, const E (&table)[N]) {
    for (size_t i = 0; value && i < N; ++i) {
        if (table[i] == *value) return static_cast<int>(i + 1);
    }
    return 0;
}

// In these tables the position is the stored format: an entry's code is its index plus one.
// Reordering or inserting entries would change the meaning of data already written, so new ones
// belong at the end.
constexpr runtime::GradientType GRADIENT_TYPES[] = {runtime::GradientType::LINEAR, runtime::GradientType::RADIAL};
constexpr runtime::SpreadMethod SPREADS[] = {runtime::SpreadMethod::PAD, runtime::SpreadMethod::REFLECT,
                                             runtime::SpreadMethod::REPEAT};
constexpr runtime::InterpolationMethod INTERPOLATIONS[] = {runtime::InterpolationMethod::LINEAR_RGB,
                                                           runtime::InterpolationMethod::RGB};
constexpr runtime::PathWinding WINDINGS[] = {runtime::PathWinding::EVEN_ODD, runtime::PathWinding::NON_ZERO};
// NONE is a real choice here with code 1, distinct from code 0, which leaves the caps unset.
constexpr runtime::CapsStyle CAPS[] = {runtime::CapsStyle::NONE, runtime::CapsStyle::ROUND, runtime::CapsStyle::SQUARE};
constexpr runtime::JointStyle JOINTS[] = {runtime::JointStyle::MITER, runtime::JointStyle::ROUND,
                                          runtime::JointStyle::BEVEL};
constexpr runtime::LineScaleMode SCALE_MODES[] = {runtime::LineScaleMode::NORMAL, runtime::LineScaleMode::NONE,
                                                  runtime::LineScaleMode::VERTICAL, runtime::LineScaleMode::HORIZONTAL};
constexpr runtime::TriangleCulling CULLINGS[] = {runtime::TriangleCulling::NEGATIVE, runtime::TriangleCulling::NONE,
                                                 runtime::TriangleCulling::POSITIVE};
// Unlike the enumeration tables, this one is used without fromCode and toCode. The format methods
// of Reader and Writer both hard-code its length of 4, so a new alignment has to be added in all
// three places.
const char* const ALIGNS[] = {"left", "right", "center", "justify"};

// Stored command tags.
enum Tag : int {
    // These numbers are stored in the data, so existing ones must keep their values.
    TAG_NONE = 0,
    TAG_BITMAP_FILL = 1,
    TAG_END_FILL = 2,
    TAG_GRADIENT_FILL = 3,
    TAG_PATH = 4,
    TAG_SHADER_FILL = 5,
    TAG_SOLID_FILL = 6,
    TAG_STROKE = 7,
    TAG_TRIANGLES = 8,
};

// Entity kinds and metadata value types.
enum : int { ENTITY_EMPTY = 0, ENTITY_COMMANDS = 1, ENTITY_TEXT = 2, ENTITY_IMAGE = 3 };
// Each metadata entry is a key, one of these bytes, and then a string, two floats or nothing.
enum : int { META_NONE = 0, META_TEXT = 1, META_VECTOR = 2 };

// Bitmap and shader fills are not stored; they come back as this fill.
constexpr uint32_t STANDIN_FILL_COLOR = 0xFFFF00;

// The kind byte decides how many floats follow: six for full, two for a translation, none for the
// others. A record is therefore 25, 9 or 1 bytes long.
enum : int { MATRIX_NONE = 0, MATRIX_FULL = 1, MATRIX_IDENTITY = 2, MATRIX_TRANSLATE = 3 };

// --- Reader ----------------------------------------------------------------

class Reader {
public:
    // Keeps a reference and does not set the byte order itself; the caller must have the stream in
    // little-endian already.
    explicit Reader(ByteArray& in) : in_(in) {}

    // Reads one image record, without the version byte, which the callers handle. The order of the
    // reads must mirror Writer::image exactly, since the fields carry no markers. Nested images
    // and frames come back here with depth + 1.
    void image(ImageData& image, int depth) {
        enter(depth);
        std::string name = in_.readUTF();
        image.Name = name.empty() ? std::nullopt : std::optional<std::string>(std::move(name));
        // Without the flag, Metadata is left untouched; readTo relies on this to keep the metadata
        // an image already had.
        if (in_.readBoolean()) image.Metadata = metadata();
        // Entities is reset even when the count is 0. The writer stores a missing list and an
        // empty one alike as 0, so both come back as an empty list.
        image.Entities.emplace();
        uint16_t entityCount = in_.readUnsignedShort();
        for (uint16_t i = 0; i < entityCount; ++i) image.Entities->push_back(entity(depth));
        uint16_t frameCount = in_.readUnsignedShort();
        // A count of 0 leaves Frames as it was, so an empty frame list is read into a new image as
        // no frames at all.
        if (frameCount > 0) {
            std::vector<ImageDataPtr> frames;
            for (uint16_t i = 0; i < frameCount; ++i) {
                auto frame = std::make_shared<ImageData>();
                // The parameter hides the method of the same name, hence the explicit this.
                this->image(*frame, depth + 1);
                frames.push_back(std::move(frame));
            }
            image.Frames = std::move(frames);
        }
    }

    std::optional<Matrix> matrix() {
        switch (in_.readByte()) {
            case MATRIX_FULL: {
                Matrix m;
                m.a = in_.readFloat();
                m.b = in_.readFloat();
                m.c = in_.readFloat();
                m.d = in_.readFloat();
                m.tx = in_.readFloat();
                m.ty = in_.readFloat();
                return m;
            }
            case MATRIX_IDENTITY: return Matrix();
            case MATRIX_TRANSLATE: {
                // A default Matrix is the identity, so only the offsets have to be filled in.
                Matrix m;
                m.tx = in_.readFloat();
                m.ty = in_.readFloat();
                return m;
            }
            // Covers MATRIX_NONE and unknown kinds; nothing beyond the kind byte is consumed.
            default: return std::nullopt;
        }
    }

private:
    // Room for the items of a leaf list, never more than the bytes left can
    // hold: a count alone must not make the reader allocate. Lists that hold
    // nested records are not reserved at all, since their levels would add up.
    template <class T>
    void reserve(std::vector<T>& list, size_t count, size_t bytesPerItem) {
        // With a count of 65535 of four-byte items but only 10 bytes left, this reserves 2. The
        // count still drives the loop in the caller, which then runs into the end of the data.
        list.reserve(std::min(count, in_.bytesAvailable() / bytesPerItem));
    }

    static void enter(int depth) {
        // The outermost image has depth 0, so depth 256 is still accepted and 257 raises.
        if (depth > ImageDataFVG::MAX_DEPTH) throw RangeError("FVG data nested too deeply");
    }

    DictPtr metadata() {
        auto dict = Dict::create();
        uint16_t count = in_.readUnsignedShort();
        for (uint16_t i = 0; i < count; ++i) {
            std::string key = in_.readUTF();
            Value value;
            switch (in_.readUnsignedByte()) {
                case META_TEXT: value = in_.readUTF(); break;
                case META_VECTOR: {
                    // Read into locals first: the evaluation order of function arguments is
                    // unspecified, so reading inside the make_shared call could swap x and y.
                    double x = in_.readFloat();
                    double y = in_.readFloat();
                    value = std::make_shared<Vector2D>(x, y);
                    break;
                }
                default: break;  // no payload; the key is kept without a value
            }
            dict->set(key, std::move(value));
        }
        return dict;
    }

    ImageEntity entity(int depth) {
        switch (in_.readUnsignedByte()) {
            case ENTITY_COMMANDS: return commandList(depth);
            case ENTITY_TEXT: return text();
            case ENTITY_IMAGE: {
                auto nested = std::make_shared<ImageData>();
                // A nested image is a full record with its own name, metadata and frames, but it
                // has no version byte.
                image(*nested, depth + 1);
                return nested;
            }
            default: return std::monostate{};
        }
    }

    GraphicsCommandList commandList(int depth) {
        GraphicsCommandList list;
        uint16_t count = in_.readUnsignedShort();
        // A command list is not a nesting level of its own, so its commands get the depth of the
        // image that holds them.
        for (uint16_t i = 0; i < count; ++i) list.push_back(command(depth));
        return list;
    }

    static GraphicsCommand solidFill(uint32_t color, double alpha) {
        GraphicsCommand c;
        c.kind = GraphicsCommand::Kind::SOLID_FILL;
        c.color = color;
        c.alpha = alpha;
        return c;
    }

    std::optional<GraphicsCommand> command(int depth) {
        // Checked here as well as in image, because a stroke reads its fill through this method. A
        // chain of strokes used as fills would otherwise recurse without limit.
        enter(depth);
        int tag = in_.readUnsignedByte();
        switch (tag) {
            case TAG_NONE: return std::nullopt;
            case TAG_BITMAP_FILL:
            // Neither tag has a payload, so the next command follows directly. The writer emits a
            // bitmap fill under TAG_SOLID_FILL, so these two tags are met only when reading.
            case TAG_SHADER_FILL: return solidFill(STANDIN_FILL_COLOR, 1);
            case TAG_END_FILL: {
                GraphicsCommand c;
                c.kind = GraphicsCommand::Kind::END_FILL;
                return c;
            }
            case TAG_GRADIENT_FILL: {
                GraphicsCommand c;
                c.kind = GraphicsCommand::Kind::GRADIENT_FILL;
                c.gradient = gradient();
                return c;
            }
            case TAG_PATH: return path();
            case TAG_SOLID_FILL: {
                // Colour and alpha are read in separate statements, since as call arguments their
                // order would be unspecified.
                uint32_t color = in_.readUnsignedInt();
                double alpha = in_.readFloat();
                return solidFill(color, alpha);
            }
            case TAG_STROKE: return stroke(depth);
            case TAG_TRIANGLES: return triangles();
            default: Log::error("Corrupt FVG!"); return std::nullopt;
        }
    }

    runtime::GraphicsGradient gradient() {
        runtime::GraphicsGradient g;
        g.type = fromCode(in_.readUnsignedByte(), GRADIENT_TYPES);
        g.spread = fromCode(in_.readUnsignedByte(), SPREADS);
        g.interpolation = fromCode(in_.readUnsignedByte(), INTERPOLATIONS);
        g.focalPointRatio = in_.readFloat();
        g.matrix = matrix();
        // One byte holds the count, so there are at most 255 stops, each of nine bytes: a u32
        // colour, an f32 alpha and a u8 ratio. The three lists grow together and end up equally
        // long.
        uint8_t stops = in_.readUnsignedByte();
        for (uint8_t i = 0; i < stops; ++i) {
            g.colors.push_back(in_.readUnsignedInt());
            g.alphas.push_back(in_.readFloat());
            g.ratios.push_back(in_.readUnsignedByte());
        }
        return g;
    }

    GraphicsCommand path() {
        GraphicsCommand c;
        c.kind = GraphicsCommand::Kind::PATH;
        c.winding = fromCode(in_.readUnsignedByte(), WINDINGS);
        uint16_t commands = in_.readUnsignedShort();
        reserve(c.commands, commands, 1);
        // The path codes are stored as plain bytes and taken over without a lookup or a check.
        for (uint16_t i = 0; i < commands; ++i) c.commands.push_back(in_.readUnsignedByte());
        // The coordinates have a count of their own; it is not compared here with what the path
        // commands need.
        c.data = floats();
        return c;
    }

    GraphicsCommand stroke(int depth) {
        GraphicsCommand c;
        c.kind = GraphicsCommand::Kind::LINE_STYLE;
        c.thickness = in_.readFloat();
        c.miterLimit = in_.readFloat();
        c.pixelHinting = in_.readBoolean();
        c.caps = fromCode(in_.readUnsignedByte(), CAPS);
        c.joints = fromCode(in_.readUnsignedByte(), JOINTS);
        c.scaleMode = fromCode(in_.readUnsignedByte(), SCALE_MODES);
        // The stroke's fill; none (or any other command) leaves the stroke
        // without one, drawn in the display list's default stroke colour.
        std::optional<GraphicsCommand> fill = command(depth + 1);
        // The fill may be missing, so it is tested before its kind. Bitmap and shader tags have
        // already become solid fills in command, so they also end up in this branch.
        if (fill && fill->kind == GraphicsCommand::Kind::SOLID_FILL) {
            c.color = fill->color;
            c.alpha = fill->alpha;
        } else if (fill && fill->kind == GraphicsCommand::Kind::GRADIENT_FILL) {
            // Writer::stroke looks at this flag before the colour, so the gradient is what gets
            // written back.
            c.hasGradient = true;
            c.gradient = std::move(fill->gradient);
        } else {
            // Writer::stroke turns this into TAG_NONE, so a stroke without a fill survives a round
            // trip.
            c.hasColor = false;
        }
        return c;
    }

    GraphicsCommand triangles() {
        GraphicsCommand c;
        c.kind = GraphicsCommand::Kind::TRIANGLES;
        c.culling = fromCode(in_.readUnsignedByte(), CULLINGS);
        uint16_t indices = in_.readUnsignedShort();
        reserve(c.indices, indices, 2);
        for (uint16_t i = 0; i < indices; ++i) c.indices.push_back(in_.readUnsignedShort());
        // Both lists come from floats and look alike in the stream, so the order, uvtData before
        // vertices, is all that tells them apart.
        c.uvtData = floats();
        c.vertices = floats();
        return c;
    }

    // A u16 count and that many f32.
    std::vector<double> floats() {
        std::vector<double> values;
        uint16_t count = in_.readUnsignedShort();
        // Each item takes four bytes in the stream, although it is widened to a double in memory.
        reserve(values, count, 4);
        for (uint16_t i = 0; i < count; ++i) values.push_back(in_.readFloat());
        return values;
    }

    TextDataPtr text() {
        auto t = std::make_shared<TextData>();
        t->Text = in_.readUTF();
        t->X = in_.readFloat();
        t->Y = in_.readFloat();
        t->Width = in_.readFloat();
        t->Height = in_.readFloat();
        t->Alpha = in_.readFloat();
        t->Scale = in_.readFloat();
        t->Embed = in_.readBoolean();
        std::string name = in_.readUTF();
        // An absent name is stored as an empty string, so an empty one is left unset here.
        if (!name.empty()) t->Name = std::move(name);
        t->Transform = matrix();
        if (in_.readBoolean()) t->DefaultFormat = format();
        uint8_t spans = in_.readUnsignedByte();
        // With no spans the optional stays unset, so an empty span list comes back as an absent
        // one.
        if (spans > 0) {
            t->FormatSpans.emplace();
            for (uint8_t i = 0; i < spans; ++i) t->FormatSpans->push_back(format());
        }
        return t;
    }

    TextDataFormat format() {
        TextDataFormat f;
        f.Font = in_.readUTF();
        f.Color = in_.readUnsignedInt();
        f.Size = in_.readFloat();
        int align = in_.readUnsignedByte();
        // Code 3 gives ALIGNS[2], "center". Code 0 or one above 4 leaves the alignment a new
        // TextDataFormat starts with.
        if (align >= 1 && align <= 4) f.Align = ALIGNS[align - 1];
        // Weight and slant share one byte: 1 plain, 2 bold, 3 italic, 4 both. Code 1 and unknown
        // codes change neither flag.
        switch (in_.readUnsignedByte()) {
            case 2: f.Bold = true; break;
            case 3: f.Italic = true; break;
            case 4: f.Bold = f.Italic = true; break;
            default: break;
        }
        f.Leading = in_.readFloat();
        f.BeginIndex = in_.readUnsignedShort();
        f.EndIndex = in_.readUnsignedShort();
        return f;
    }

    ByteArray& in_;
};

// --- Writer ----------------------------------------------------------------

class Writer {
public:
    // Appends directly to the stream and can raise halfway through a record. For whole images the
    // callers therefore pass a temporary buffer, already set to little-endian.
    explicit Writer(ByteArray& out) : out_(out) {}

    // Writes the record without a version byte, in the order Reader::image reads it. Absent lists
    // still need their zero count, because the reader expects both counts in every record.
    void image(const ImageData& image) {
        out_.writeUTF(image.Name.value_or(""));
        out_.writeBoolean(image.Metadata != nullptr);
        if (image.Metadata) metadata(image.Metadata);
        if (image.Entities) {
            count16(image.Entities->size());
            for (const ImageEntity& e : *image.Entities) entity(e);
        } else {
            out_.writeShort(0);
        }
        if (image.Frames) {
            count16(image.Frames->size());
            for (const ImageDataPtr& frame : *image.Frames) {
                // An empty slot is stored as an image with nothing in it.
                this->image(frame ? *frame : ImageData());
            }
        } else {
            out_.writeShort(0);
        }
    }

    void matrix(const std::optional<Matrix>& m) {
        // Picks the shortest form that loses nothing. The comparisons are exact, so a matrix with
        // a = 1.0001 is written in full, while an identity moved by (5, 0) takes the translation
        // form.
        if (!m) {
            out_.writeByte(MATRIX_NONE);
        } else if (m->a == 1 && m->b == 0 && m->c == 0 && m->d == 1) {
            if (m->tx == 0 && m->ty == 0) {
                out_.writeByte(MATRIX_IDENTITY);
            } else {
                out_.writeByte(MATRIX_TRANSLATE);
                out_.writeFloat(static_cast<float>(m->tx));
                out_.writeFloat(static_cast<float>(m->ty));
            }
        } else {
            out_.writeByte(MATRIX_FULL);
            for (double v : {m->a, m->b, m->c, m->d, m->tx, m->ty}) out_.writeFloat(static_cast<float>(v));
        }
    }

    // Counts whose field would overflow are refused: a wrapped count would
    // make everything after it unreadable.
    void count16(size_t n) {
        if (n > 0xFFFF) throw RangeError("Too many entries for FVG: " + std::to_string(n));
        out_.writeShort(static_cast<int>(n));
    }
    // Used for gradient stops and format spans, whose count fields are a single byte.
    void count8(size_t n) {
        if (n > 0xFF) throw RangeError("Too many entries for FVG: " + std::to_string(n));
        out_.writeByte(static_cast<int>(n));
    }

private:
    void metadata(const DictPtr& dict) {
        // Sorting makes the bytes depend on the content and not on the dictionary's own order. The
        // caller has already checked that the dictionary is not null.
        Array keys = QOBUtil::getSortedKeys(Value(dict));
        count16(keys.size());
        for (const Value& key : keys) {
            Value value = dict->at(key);
            out_.writeUTF(key.toString());
            if (value.isText()) {
                out_.writeByte(META_TEXT);
                out_.writeUTF(value.asText());
            } else if (auto v = value.as<Vector2D>()) {
                out_.writeByte(META_VECTOR);
                out_.writeFloat(static_cast<float>(v->x));
                out_.writeFloat(static_cast<float>(v->y));
            } else {
                // A key read without a value goes back as it came; anything
                // else is not storable, and is kept as a key alone.
                if (!value.isUndefined()) Log::error("Unknown type in metadata: " + value.toString());
                out_.writeByte(META_NONE);
            }
        }
    }

    void entity(const ImageEntity& e) {
        // The null tests in the later branches send an empty text or image pointer to
        // ENTITY_EMPTY. Such an entity still has to be written, because the list's count already
        // includes it.
        if (auto* list = std::get_if<GraphicsCommandList>(&e)) {
            out_.writeByte(ENTITY_COMMANDS);
            count16(list->size());
            for (const auto& c : *list) command(c);
        } else if (auto* t = std::get_if<TextDataPtr>(&e); t && *t) {
            out_.writeByte(ENTITY_TEXT);
            text(**t);
        } else if (auto* nested = std::get_if<ImageDataPtr>(&e); nested && *nested) {
            out_.writeByte(ENTITY_IMAGE);
            image(**nested);
        } else {
            out_.writeByte(ENTITY_EMPTY);
        }
    }

    void solidFill(uint32_t color, double alpha) {
        out_.writeByte(TAG_SOLID_FILL);
        out_.writeUnsignedInt(color);
        out_.writeFloat(static_cast<float>(alpha));
    }

    void command(const std::optional<GraphicsCommand>& c) {
        // An empty command keeps its place as a tag byte; leaving it out would make the count
        // written before it wrong.
        if (!c) {
            out_.writeByte(TAG_NONE);
            return;
        }
        switch (c->kind) {
            case GraphicsCommand::Kind::SOLID_FILL: solidFill(c->color, c->alpha); break;
            case GraphicsCommand::Kind::BITMAP_FILL: solidFill(STANDIN_FILL_COLOR, 1); break;
            case GraphicsCommand::Kind::END_FILL: out_.writeByte(TAG_END_FILL); break;
            case GraphicsCommand::Kind::GRADIENT_FILL:
                out_.writeByte(TAG_GRADIENT_FILL);
                gradient(c->gradient);
                break;
            case GraphicsCommand::Kind::PATH: path(*c); break;
            case GraphicsCommand::Kind::LINE_STYLE: stroke(*c); break;
            case GraphicsCommand::Kind::TRIANGLES: triangles(*c); break;
        }
    }

    void gradient(const runtime::GraphicsGradient& g) {
        out_.writeByte(toCode(g.type, GRADIENT_TYPES));
        out_.writeByte(toCode(g.spread, SPREADS));
        out_.writeByte(toCode(g.interpolation, INTERPOLATIONS));
        out_.writeFloat(static_cast<float>(g.focalPointRatio));
        matrix(g.matrix);
        // A stop needs all three of its parts.
        size_t stops = std::min({g.colors.size(), g.alphas.size(), g.ratios.size()});
        // A gradient with 256 or more complete stops is refused here.
        count8(stops);
        for (size_t i = 0; i < stops; ++i) {
            out_.writeUnsignedInt(g.colors[i]);
            out_.writeFloat(static_cast<float>(g.alphas[i]));
            // The ratio must fit one byte: 300 becomes 255, -4 becomes 0 and 127.9 is cut to 127
            // by the cast. NaN is handled separately because clamp would pass it on, and
            // converting it to an integer is undefined.
            double ratio = std::isnan(g.ratios[i]) ? 0 : std::clamp(g.ratios[i], 0.0, 255.0);
            out_.writeByte(static_cast<int>(ratio));
        }
    }

    void path(const GraphicsCommand& c) {
        out_.writeByte(TAG_PATH);
        out_.writeByte(toCode(c.winding, WINDINGS));
        count16(c.commands.size());
        for (int code : c.commands) out_.writeByte(code);
        floats(c.data);
    }

    // The fill at the end is a complete command with its own tag, since Reader::stroke reads it
    // through command.
    void stroke(const GraphicsCommand& c) {
        out_.writeByte(TAG_STROKE);
        out_.writeFloat(static_cast<float>(c.thickness));
        out_.writeFloat(static_cast<float>(c.miterLimit));
        out_.writeBoolean(c.pixelHinting);
        out_.writeByte(toCode(c.caps, CAPS));
        out_.writeByte(toCode(c.joints, JOINTS));
        out_.writeByte(toCode(c.scaleMode, SCALE_MODES));
        // The gradient wins when both flags are set; the plain colour is then not stored.
        if (c.hasGradient) {
            out_.writeByte(TAG_GRADIENT_FILL);
            gradient(c.gradient);
        } else if (!c.hasColor) {
            out_.writeByte(TAG_NONE);
        } else {
            solidFill(c.color, c.alpha);
        }
    }

    void triangles(const GraphicsCommand& c) {
        out_.writeByte(TAG_TRIANGLES);
        out_.writeByte(toCode(c.culling, CULLINGS));
        count16(c.indices.size());
        for (int index : c.indices) {
            // Indices are stored in 16 bits, so -1 or 65536 could not be read back as the same
            // vertex.
            if (index < 0 || index > 0xFFFF) throw RangeError("Triangle index out of range for FVG");
            out_.writeShort(index);
        }
        floats(c.uvtData);
        floats(c.vertices);
    }

    void floats(const std::vector<double>& values) {
        count16(values.size());
        // Doubles are narrowed to 32 bits, so 0.1 comes back as roughly 0.100000001; values such
        // as 0.5 stay exact.
        for (double v : values) out_.writeFloat(static_cast<float>(v));
    }

    void text(const TextData& t) {
        out_.writeUTF(t.Text);
        // These six share a type, so a change in their order here without the same change in
        // Reader::text would mix them up without any error.
        for (double v : {t.X, t.Y, t.Width, t.Height, t.Alpha, t.Scale}) out_.writeFloat(static_cast<float>(v));
        out_.writeBoolean(t.Embed);
        out_.writeUTF(t.Name.value_or(""));
        matrix(t.Transform);
        out_.writeBoolean(t.DefaultFormat.has_value());
        if (t.DefaultFormat) format(*t.DefaultFormat);
        if (t.FormatSpans) {
            count8(t.FormatSpans->size());
            for (const TextDataFormat& f : *t.FormatSpans) format(f);
        } else {
            out_.writeByte(0);
        }
    }

    void format(const TextDataFormat& f) {
        out_.writeUTF(f.Font);
        out_.writeUnsignedInt(f.Color);
        out_.writeFloat(static_cast<float>(f.Size));
        int align = 0;
        for (int i = 0; i < 4; ++i) {
            // Text that matches no entry leaves the code at 0, which the reader treats as no
            // alignment given.
            if (f.Align == ALIGNS[i]) align = i + 1;
        }
        out_.writeByte(align);
        // Bold and italic give 4, bold alone 2, italic alone 3, neither 1; Reader::format undoes
        // this.
        out_.writeByte(f.Bold ? (f.Italic ? 4 : 2) : (f.Italic ? 3 : 1));
        out_.writeFloat(static_cast<float>(f.Leading));
        out_.writeShort(f.BeginIndex);
        out_.writeShort(f.EndIndex);
    }

    ByteArray& out_;
};

// The images of a library in the order they are written.
std::vector<std::pair<std::string, ImageDataPtr>> libraryEntries(const DictPtr& dict) {
    std::vector<std::pair<std::string, ImageDataPtr>> entries;
    // A missing dictionary is written as a library with no entries.
    if (!dict) return entries;
    for (const Value& key : QOBUtil::getSortedKeys(Value(dict))) {
        // The result is null for a value of another type. Checking all entries here means a wrong
        // one is found before the first byte is produced.
        auto image = dict->at(key).as<ImageData>();
        if (!image) throw TypeError("Not an ImageData in FVG library: " + key.toString());
        entries.emplace_back(key.toString(), std::move(image));
    }
    // The limit is that of a signed 16-bit count, because readLibrary reads it with readShort:
    // 40000 would come back as -25536 and no entry would be read.
    if (entries.size() > 0x7FFF) throw RangeError("Too many entries for FVG: " + std::to_string(entries.size()));
    return entries;
}

}  // namespace

// --- ImageDataFVG ------------------------------------------------------------

ImageDataPtr ImageDataFVG::read(ByteArray& input) {
    auto image = std::make_shared<ImageData>();
    // When the version is refused, the result is still an object, but one without name or
    // entities, not a null pointer.
    readTo(input, *image);
    return image;
}

void ImageDataFVG::readTo(ByteArray& input, ImageData& image) {
    EndianScope scope(input);
    // The byte is read as signed, so 0x80 to 0xFF are negative and refused together with 0.
    // Numbers above VERSION are accepted and read with the same layout.
    if (input.readByte() < 1) {
        Log::warning("Tried to load bad/incompatible FVG");
        return;
    }
    // Read aside first, so that a stream ending early leaves the image whole.
    ImageData read;
    // Reader::image sets these two only if the stream holds them. Seeding them with the present
    // values keeps those for a stream that has none, as the assignments below replace all four
    // members.
    read.Metadata = image.Metadata;
    read.Frames = image.Frames;
    Reader(input).image(read, 0);
    // Reached only once the whole record has been read; an exception from the reader skips these
    // moves.
    image.Name = std::move(read.Name);
    image.Metadata = std::move(read.Metadata);
    image.Entities = std::move(read.Entities);
    image.Frames = std::move(read.Frames);
}

DictPtr ImageDataFVG::readLibrary(ByteArray& input) {
    EndianScope scope(input);
    auto library = Dict::create();
    // The count is signed; a negative one skips the loop and gives an empty library.
    int count = input.readShort();
    for (int i = 0; i < count; ++i) {
        std::string name = input.readUTF();
        // Each entry is a complete single-image stream with its own version byte. The inner
        // EndianScope saves and restores little-endian, so the next name is still read in the
        // right order.
        library->set(name, read(input));
    }
    return library;
}

ByteArray ImageDataFVG::write(const ImageData& image) {
    ByteArray out;
    writeTo(image, out);
    // Writing leaves the position at the end, and the caller is to read from the start.
    out.setPosition(0);
    return out;
}

void ImageDataFVG::writeTo(const ImageData& image, ByteArray& output) {
    // Written aside and appended whole, so that a refused write leaves the
    // output as it was.
    ByteArray bytes;
    bytes.endian = runtime::Endian::LITTLE;
    bytes.writeByte(VERSION);
    Writer(bytes).image(image);
    // Finished bytes are copied, so the byte order set on the output plays no part and needs no
    // EndianScope.
    output.writeBytes(bytes);
}

ByteArray ImageDataFVG::writeLibrary(const DictPtr& dict) {
    ByteArray out;
    writeLibraryTo(dict, out);
    out.setPosition(0);
    return out;
}

void ImageDataFVG::writeLibraryTo(const DictPtr& dict, ByteArray& output) {
    // Collected and checked first, as the count has to precede the entries.
    auto entries = libraryEntries(dict);
    ByteArray bytes;
    bytes.endian = runtime::Endian::LITTLE;
    bytes.writeShort(static_cast<int>(entries.size()));
    for (const auto& [name, image] : entries) {
        bytes.writeUTF(name);
        // Repeated for every entry, because readLibrary hands each one to read, which expects it.
        bytes.writeByte(VERSION);
        Writer(bytes).image(*image);
    }
    output.writeBytes(bytes);
}

std::optional<Matrix> ImageDataFVG::readMatrix(ByteArray& input) {
    // The stream is left just after the matrix, so a caller can embed one among its own fields.
    EndianScope scope(input);
    return Reader(input).matrix();
}

void ImageDataFVG::writeMatrix(const std::optional<Matrix>& matrix, ByteArray& output) {
    // The matrix goes straight into the caller's stream without a temporary buffer, so here the
    // output's own byte order has to be switched.
    EndianScope scope(output);
    Writer(output).matrix(matrix);
}

}  // namespace qob

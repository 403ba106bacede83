// Map: JSON helpers, pages and pictures, animations, fonts, particles,
// strings, then Catalog::load which ties them together and checks references.
#include "AssetCatalog.h"

#include "SvgPicture.h"

#include "kivo/text/KivoFont.h"
#include "runtime/ByteArray.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;
using nlohmann::json;

namespace assets {

// ---- JSON helpers ------------------------------------------------------

json readJsonFile(const std::string& path) {
    // Parses the whole stream as a single JSON document. A parser error is caught only so that it
    // can be thrown again with the path in front, because the library's own message does not say
    // which file was being read.
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot open");
    try {
        return json::parse(in);
    } catch (const json::exception& e) {
        throw std::runtime_error(path + ": bad JSON: " + e.what());
    }
}

namespace {

// The noreturn attribute lets callers end on a failed check. parseColor, for one, finishes with
// this call and needs no return value after it.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

// A missing key yields def without any check, and callers use that: they pass a default outside
// their own range so that absence fails the range test that follows (-1 for an action's frame, 0
// for a font's size), or NAN to mark a value to be filled in later. A key that is present must
// hold a finite number. Ranges are left to the caller.
double num(const json& o, const char* key, double def, const std::string& where) {
    if (!o.contains(key)) return def;
    const json& v = o[key];
    if (!v.is_number() || !std::isfinite(v.get<double>())) fail(where, std::string("\"") + key + "\" must be a number");
    return v.get<double>();
}

// With required false only absence is forgiven. A key that is there but holds something other than
// a text still fails.
std::string str(const json& o, const char* key, const std::string& where, bool required = true) {
    if (!o.contains(key)) {
        if (required) fail(where, std::string("missing \"") + key + "\"");
        return "";
    }
    if (!o[key].is_string()) fail(where, std::string("\"") + key + "\" must be a text");
    return o[key].get<std::string>();
}

// Returns a reference into o rather than a copy, so the parsed document has to outlive its use.
// The readers keep theirs in a local variable for the whole loop.
const json& arr(const json& o, const char* key, const std::string& where) {
    if (!o.contains(key) || !o[key].is_array()) fail(where, std::string("\"") + key + "\" must be a list");
    return o[key];
}

// Turns a word from the JSON into its number. Callers pass a null value for a missing mandatory
// key, which lands in the same error as an unknown word. The message lists the accepted words in
// the map's alphabetical order: "fit": "stretch" reports that it must be one of clip, scale, wrap.
int lookup(const std::map<std::string, int>& table, const json& v, const char* key, const std::string& where) {
    if (!v.is_string() || !table.count(v.get<std::string>())) {
        std::string names;
        for (const auto& [n, _] : table) names += (names.empty() ? "" : ", ") + n;
        fail(where, std::string("\"") + key + "\" must be one of " + names);
    }
    return table.at(v.get<std::string>());
}

}  // namespace

// Numbers are taken as they are, texts as hexadecimal digits after "#" or "0x": "#FF8000" gives
// 0xFF8000, which is 16744448. Up to eight digits are accepted, so a caller that wants plain RGB
// has to limit the result itself, as readTextStyle does.
unsigned parseColor(const json& v, const std::string& where) {
    if (v.is_number_unsigned() || v.is_number_integer()) return v.get<unsigned>();
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        std::string hex = s.rfind("#", 0) == 0 ? s.substr(1) : s.rfind("0x", 0) == 0 ? s.substr(2) : "";
        // The digits are checked before std::stoul sees them, since stoul would stop quietly at
        // the first character that does not fit. Eight hex digits fill 32 bits, so the cast to
        // unsigned loses nothing.
        if (!hex.empty() && hex.size() <= 8 && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
            return static_cast<unsigned>(std::stoul(hex, nullptr, 16));
    }
    fail(where, "bad colour " + v.dump() + " (use \"#RRGGBB\")");
}

// Decodes one code point per round: the lead byte gives the length, then each following byte adds
// six bits. For "é", stored as C3 A9, C3 means two bytes and contributes 3, and A9 contributes
// 0x29, so the result is (3 << 6) | 0x29 = 0xE9.
std::u32string utf8ToUtf32(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        // The cast matters where char is signed: a byte from 0x80 up would otherwise be negative
        // and the shifts below would match none of the patterns.
        unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Length 0 means the byte cannot start a sequence, for example a continuation byte such as
        // 0x80. The second test catches a sequence cut off by the end of the text and must come
        // before the loop that reads s[i + k].
        if (len == 0 || i + len > s.size()) throw std::runtime_error("invalid UTF-8 in \"" + s + "\"");
        // The mask strips the length marker from the lead byte: 0x7F >> len leaves 0x1F for two
        // bytes, 0x0F for three and 0x07 for four.
        char32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

namespace {

// ---- text styles -------------------------------------------------------

const std::map<std::string, int> kStyles{{"normal", kivo::TextStyleData::NORMAL},
                                         {"bold", kivo::TextStyleData::BOLD},
                                         {"italic", kivo::TextStyleData::ITALIC},
                                         {"boldItalic", kivo::TextStyleData::BOLD_ITALIC}};

// Builds the style of one text object. readObject passes null when "text" is missing, so the
// object test also makes the key mandatory for all three text kinds. Only "font" is required
// inside it; the rest have defaults.
kivo::TextStyleData readTextStyle(const json& t, const std::string& where) {
    if (!t.is_object()) fail(where, "\"text\" must be an object");
    kivo::TextStyleData s;
    const std::string textId = str(t, "textId", where, false);
    if (!textId.empty()) s.TextID = textId;
    s.Width = num(t, "width", 0, where);
    s.Height = num(t, "height", 0, where);
    s.Fit = t.contains("fit") ? lookup({{"scale", 0}, {"wrap", 1}, {"clip", 2}}, t["fit"], "fit", where) : 0;
    s.Font = str(t, "font", where);
    s.Style = t.contains("style") ? lookup(kStyles, t["style"], "style", where) : kivo::TextStyleData::NORMAL;
    const double size = num(t, "size", 12, where);
    // The test runs on the double, before the cast, because converting a negative or too large
    // double to uint32_t is undefined. The cast then drops any fraction, so 12.7 becomes 12.
    if (size < 1 || size > 255) fail(where, "text size must be 1 to 255");
    s.Size = static_cast<uint32_t>(size);
    s.Color = t.contains("color") ? parseColor(t["color"], where) : 0xFFFFFF;
    // parseColor lets eight digits through. This refuses a value with anything above the low 24
    // bits, such as "#80FFFFFF".
    if (s.Color > 0xFFFFFF) fail(where, "text colour must be \"#RRGGBB\"");
    s.Align = t.contains("align") ? lookup({{"left", 0}, {"right", 1}, {"center", 2}}, t["align"], "align", where) : 0;
    // This is the key under which Catalog::load looks for the font. readFonts builds its expected
    // name with the same function, so face, size and style must all agree with a font source for
    // the text to be accepted. It needs the final Size and Style and therefore comes last.
    s.FontRegistryID = kivo::KivoFont::makeRegistryNameStyle(s.Font, static_cast<int32_t>(s.Size), s.Style);
    return s;
}

// ---- animations --------------------------------------------------------

const std::map<std::string, int> kKinds{{"image", kivo::RenderObjectData::IMAGE},
                                        {"dynamicText", kivo::RenderObjectData::TEXT_DYNAMIC},
                                        {"staticText", kivo::RenderObjectData::TEXT_STATIC},
                                        {"nativeText", kivo::RenderObjectData::TEXT_NATIVE},
                                        {"anim", kivo::RenderObjectData::ANIM},
                                        {"socket", kivo::RenderObjectData::SOCKET},
                                        {"particles", kivo::RenderObjectData::PARTICLES}};
const std::map<std::string, int> kOps{{"noop", kivo::KivoAnimAction::NOOP},
                                      {"stop", kivo::KivoAnimAction::STOP},
                                      {"gotoAndPlay", kivo::KivoAnimAction::GOTO_AND_PLAY},
                                      {"gotoAndStop", kivo::KivoAnimAction::GOTO_AND_STOP},
                                      {"playSound", kivo::KivoAnimAction::PLAY_SOUND}};

// Reads one key of a span. The file names objects by id; the record stores the index, taken from
// ids, so all objects must be read before the first key. Absent fields take neutral values: 0 for
// what is added and 1 for what is multiplied.
kivo::ObjectKeyData readKey(const json& k, const std::map<std::string, int>& ids, const std::string& where) {
    if (!k.is_object()) fail(where, "a key must be an object");
    kivo::ObjectKeyData key;
    std::string obj = str(k, "object", where);
    if (!ids.count(obj)) fail(where, "key names unknown object \"" + obj + "\"");
    key.ObjID = static_cast<uint32_t>(ids.at(obj));
    key.X = num(k, "x", 0, where);
    key.Y = num(k, "y", 0, where);
    key.OffsetX = num(k, "offsetX", 0, where);
    key.OffsetY = num(k, "offsetY", 0, where);
    key.ScaleX = num(k, "scaleX", 1, where);
    key.ScaleY = num(k, "scaleY", 1, where);
    key.Rotation = num(k, "rotation", 0, where);
    key.AlphaMult = num(k, "alpha", 1, where);
    // Keys without "color" take this common default instead of allocating their own. A new object
    // is made below only when the key has a colour, so no key writes into the default.
    key.ColorData = kivo::KivoAnimData::DefaultColorData;
    if (k.contains("color")) {
        const json& c = k["color"];
        if (!c.is_object()) fail(where, "\"color\" must be an object");
        auto d = std::make_shared<kivo::ObjectColorData>();
        d->AlphaAdd = num(c, "alphaAdd", 0, where);
        d->RedMult = num(c, "redMult", 1, where);
        d->RedAdd = num(c, "redAdd", 0, where);
        d->GreenMult = num(c, "greenMult", 1, where);
        d->GreenAdd = num(c, "greenAdd", 0, where);
        d->BlueMult = num(c, "blueMult", 1, where);
        d->BlueAdd = num(c, "blueAdd", 0, where);
        key.ColorData = std::move(d);
    }
    return key;
}

// The kind decides what Data holds: a name for images, animations and particles, a text style for
// the text kinds, and nothing set for a socket. Names are not resolved here, because the things
// they refer to may not have been read yet; Catalog::load checks them at the end.
kivo::RenderObjectData readObject(const json& o, const std::string& where) {
    kivo::RenderObjectData obj;
    const std::string name = str(o, "name", where, false);
    if (!name.empty()) obj.Name = name;
    obj.Type = static_cast<uint32_t>(lookup(kKinds, o.value("kind", json()), "kind", where));
    switch (obj.Type) {
        case kivo::RenderObjectData::IMAGE: obj.Data = str(o, "texture", where); break;
        case kivo::RenderObjectData::ANIM: obj.Data = str(o, "anim", where); break;
        case kivo::RenderObjectData::PARTICLES: obj.Data = str(o, "particles", where); break;
        case kivo::RenderObjectData::SOCKET: break;
        // The default branch covers the three text kinds, as lookup has already refused any word
        // outside kKinds. A new kind added to that table would end up here unless it gets a case
        // of its own.
        default: obj.Data = readTextStyle(o.value("text", json()), where);
    }
    return obj;
}

// Flattens the actions into one list in which each opcode is followed directly by its operand, if
// it has one. A jump to frame 5 followed by a stop becomes GOTO_AND_PLAY, 5, STOP. A span without
// "actions" gives nullopt, while an empty list in the JSON stays an empty list.
std::optional<kivo::KivoAnimAction::List> readActions(const json& s, uint32_t frames, const std::string& where) {
    if (!s.contains("actions")) return std::nullopt;
    if (!s["actions"].is_array()) fail(where, "\"actions\" must be a list");
    kivo::KivoAnimAction::List list;
    for (const json& act : s["actions"]) {
        if (!act.is_object()) fail(where, "an action must be an object");
        const auto opcode = static_cast<uint32_t>(lookup(kOps, act.value("op", json()), "op", where));
        list.emplace_back(opcode);
        if (opcode == kivo::KivoAnimAction::GOTO_AND_PLAY || opcode == kivo::KivoAnimAction::GOTO_AND_STOP) {
            const double frame = num(act, "frame", -1, where);
            // Frames count from 0, so an animation of 30 frames accepts 0 to 29. The default of -1
            // makes a jump without "frame" fail here too.
            if (frame < 0 || frame >= frames) fail(where, "action jumps outside the animation");
            list.emplace_back(static_cast<uint32_t>(frame));
        }
        // The library is named when the record is read; a plain name resolves there.
        if (opcode == kivo::KivoAnimAction::PLAY_SOUND)
            list.emplace_back(kivo::ResourceCouplet{"", str(act, "sound", where)});
    }
    return list;
}

// A tween runs toward the next span of its layer, so it needs one, and a
// tweening span animates the object of its first key.
void checkTweens(std::vector<std::shared_ptr<kivo::FrameData>>& spans, const std::string& lwhere) {
    // Needs the complete layer, since each tweening span is compared with the one after it. Spans
    // without a tween are passed over.
    for (size_t si = 0; si < spans.size(); ++si) {
        kivo::FrameData& span = *spans[si];
        if (!span.Tween) continue;
        std::string where = lwhere + " span at frame " + std::to_string(span.Keyframe);
        if (si + 1 == spans.size()) fail(where, "a tweening span needs a following span in its layer");
        const kivo::FrameData& next = *spans[si + 1];
        if (span.Objects.empty() || next.Objects.empty() || next.Objects[0].ObjID != span.Objects[0].ObjID)
            fail(where, "a tween needs the same object as first key in this span and the next");
        if (next.Keyframe <= span.Keyframe) fail(where, "the next span must start later");
        // NAN is the mark readAnim leaves when the source gives no "rotationTarget". It becomes
        // the rotation of the next span's first key: if that key stands at 90, the target is 90. A
        // target given in the source is kept.
        if (std::isnan(span.Tween->RotationTarget)) span.Tween->RotationTarget = next.Objects[0].Rotation;
    }
}

// Works in a fixed order: objects first, so that ids is filled, then layers with their spans and
// keys, then the tween check, and last the round trip through the stored record. The returned
// source holds the record as read back, not the local data built from the JSON.
AnimSource readAnim(const std::string& path, const std::string& name) {
    json j = readJsonFile(path);
    AnimSource a;
    a.name = name;
    kivo::KivoAnimData data;
    data.FPS = num(j, "fps", 30, path);
    if (data.FPS <= 0) fail(path, "\"fps\" must be above 0");
    const double frames = num(j, "frames", 1, path);
    if (frames < 1 || frames > 65535) fail(path, "\"frames\" must be 1 to 65535");
    data.FrameLength = static_cast<uint32_t>(frames);

    std::map<std::string, int> ids;
    for (const json& o : arr(j, "objects", path)) {
        const std::string id = str(o, "id", path);
        std::string where = path + ": object \"" + id + "\"";
        if (ids.count(id)) fail(where, "duplicate object id");
        // The size before push_back is the index the object is about to get, so the first id maps
        // to 0. objectIds grows in the same step, which keeps its positions equal to those in
        // RenderObjects; Catalog::load relies on that to name an object in its messages.
        ids[id] = static_cast<int>(data.RenderObjects.size());
        data.RenderObjects.push_back(readObject(o, where));
        a.objectIds.push_back(id);
    }

    const json& layers = arr(j, "layers", path);
    if (layers.size() > 255) fail(path, "at most 255 layers");
    for (size_t li = 0; li < layers.size(); ++li) {
        std::string lwhere = path + ": layer " + std::to_string(li);
        kivo::LayerData layer;
        for (const json& s : arr(layers[li], "spans", lwhere)) {
            auto span = std::make_shared<kivo::FrameData>();
            const double first = num(s, "frame", 0, lwhere), length = num(s, "length", 1, lwhere);
            std::string where = lwhere + " span at frame " + std::to_string(static_cast<long>(first));
            // first + length is the frame just after the span, so it may equal the frame count:
            // with 15 frames, 10+5 fits and 11+5 does not.
            if (first < 0 || length < 1 || first + length > frames)
                fail(where, "frames " + std::to_string(static_cast<long>(first)) + "+" +
                                std::to_string(static_cast<long>(length)) + " lie outside the animation's " +
                                std::to_string(data.FrameLength) + " frames");
            span->Keyframe = static_cast<uint32_t>(first);
            span->FrameCount = static_cast<uint32_t>(length);
            for (const json& k : arr(s, "keys", where)) span->Objects.push_back(readKey(k, ids, where));
            if (span->Objects.size() > 255) fail(where, "at most 255 keys");
            if (s.contains("tween")) {
                const json& t = s["tween"];
                span->Tween =
                    kivo::TweenData{num(t, "easing", 0, where), num(t, "rotationTarget", NAN, where), nullptr};
            }
            span->Actions = readActions(s, data.FrameLength, where);
            layer.Spans.push_back(span);
        }
        // Has to run before the record is written, because it replaces the NAN rotation targets.
        checkTweens(layer.Spans, lwhere);
        data.Layers.push_back(std::move(layer));
    }
    // The engine's reader builds the frame table and links the tweens, so the
    // source is compiled through the stored record: what the library holds
    // and what the preview shows are one and the same.
    runtime::ByteArray record;
    try {
        data.writeTo(record);
        // Writing leaves the position behind the last byte; reading must start again at the first.
        record.setPosition(0);
        a.data = std::make_shared<kivo::KivoAnimData>();
        a.data->readFrom(record);
    } catch (const std::exception& e) {
        fail(path, std::string("cannot be stored as an animation record: ") + e.what());
    }
    return a;
}

// ---- pages, fonts, particles -------------------------------------------

void readPages(Catalog& c) {
    std::string path = c.root + "/art/pages.json";
    json j = readJsonFile(path);
    for (const json& p : arr(j, "pages", path)) {
        Page page;
        page.name = str(p, "name", path);
        std::string pwhere = path + ": page \"" + page.name + "\"";
        // Pictures are filed under page + "." + name, so a dot in a page name would make ids
        // ambiguous: page "a.b" with picture "c" and page "a" with picture "b.c" would both be
        // "a.b.c".
        if (page.name.empty() || page.name.find('.') != std::string::npos)
            fail(pwhere, "page names need text and no \".\"");
        if (c.pages.count(page.name)) fail(pwhere, "duplicate page");
        page.density = num(p, "density", 1, pwhere);
        page.transparent = p.value("transparent", true);
        for (const json& v : arr(p, "variants", pwhere)) {
            if (!v.is_number() || v.get<double>() <= 0) fail(pwhere, "variant densities must be above 0");
            page.variants.push_back(v.get<double>());
        }
        if (page.variants.empty() || !std::is_sorted(page.variants.begin(), page.variants.end()))
            fail(pwhere, "variants must list at least one density, lowest first");
        for (const json& e : arr(p, "pictures", pwhere)) {
            Picture pic;
            pic.page = page.name;
            pic.name = str(e, "name", pwhere);
            std::string where = pwhere + " picture \"" + pic.name + "\"";
            if (c.pictures.count(pic.id())) fail(where, "duplicate picture");
            pic.svgPath = c.root + "/art/" + str(e, "svg", where);
            // The SVG is opened to learn its size, which the "slice" check below needs.
            SvgPicture svg(pic.svgPath);
            pic.width = svg.width();
            pic.height = svg.height();
            if (!e.contains("origin") || !e["origin"].is_array() || e["origin"].size() != 2)
                fail(where, "\"origin\" must be [x, y]");
            pic.originX = e["origin"][0].get<double>();
            pic.originY = e["origin"][1].get<double>();
            if (e.contains("slice")) {
                std::vector<double> s = e["slice"].get<std::vector<double>>();
                // All four numbers are positions measured from the left and top edges, not border
                // widths. For a 100 by 40 picture, [10, 10, 90, 30] passes, while [10, 10, 10, 10]
                // fails because right must lie beyond left.
                if (s.size() != 4 || s[0] < 0 || s[1] < 0 || s[2] <= s[0] || s[3] <= s[1] || s[2] > pic.width ||
                    s[3] > pic.height)
                    fail(where, "\"slice\" must be [left, top, right, bottom] inside the picture");
                pic.slice = s;
            }
            page.pictures.push_back(pic.id());
            c.pictures[pic.id()] = pic;
        }
        c.pages[page.name] = page;
    }
}

void readFonts(Catalog& c) {
    for (const auto& entry : fs::directory_iterator(c.root + "/fonts")) {
        if (entry.path().extension() != ".json") continue;
        std::string path = entry.path().string();
        json j = readJsonFile(path);
        FontSource f;
        f.file = path;
        f.face = str(j, "face", path);
        f.style = j.contains("style") ? lookup(kStyles, j["style"], "style", path) : kivo::TextStyleData::NORMAL;
        const double size = num(j, "size", 0, path);
        if (size < 1 || size > 255) fail(path, "\"size\" must be 1 to 255");
        f.size = static_cast<uint32_t>(size);
        const std::string expected =
            kivo::KivoFont::makeRegistryNameStyle(f.face, static_cast<int32_t>(f.size), f.style);
        f.registryName = str(j, "registryName", path);
        // The name is written out in the source although it can be derived, and the two must
        // match. Changing face, size or style therefore means changing "registryName" in the same
        // file.
        if (f.registryName != expected)
            fail(path, "registry name should be \"" + expected + "\" for this face, style and size");
        f.density = num(j, "density", 2, path);
        if (f.density <= 0) fail(path, "\"density\" must be above 0");
        if (j.contains("variants")) {
            for (const json& v : arr(j, "variants", path)) {
                if (!v.is_number() || v.get<double>() <= 0) fail(path, "variant densities must be above 0");
                f.variants.push_back(v.get<double>());
            }
        } else {
            // Without "variants" the font is rendered at its own density only.
            f.variants.push_back(f.density);
        }
        if (f.variants.empty() || !std::is_sorted(f.variants.begin(), f.variants.end()))
            fail(path, "variants must list at least one density, lowest first");
        f.fontFile = str(j, "fontFile", path);
        f.package = str(j, "package", path);
        f.charset = utf8ToUtf32(str(j, "charset", path));
        if (j.contains("strings")) f.strings = j["strings"].get<std::vector<std::string>>();
        f.fill = j.contains("fill") ? parseColor(j["fill"], path) : 0xFFFFFF;
        f.padding = num(j, "padding", 0, path);
        if (j.contains("outline")) {
            f.outline = parseColor(j["outline"].value("color", json("#000000")), path);
            f.outlineWidth = num(j["outline"], "width", 0, path);
        }
        // Fonts are filed by registry name rather than file name, so two files can collide; the
        // second one read is refused instead of replacing the first.
        if (c.fonts.count(f.registryName)) fail(path, "font " + f.registryName + " defined twice");
        c.fonts[f.registryName] = f;
    }
}

void readParticles(Catalog& c) {
    // The complete list of accepted settings. A misspelt key stops the load instead of being
    // ignored, so a new setting must be added here before a source can use it.
    static const std::set<std::string> keys{
        "number",       "duration",        "granularity", "startsize",     "startsizevary",  "endsize",
        "endsizevary",  "sourcevaryx",     "sourcevaryy", "startcolor",    "startcolorvary", "endcolor",
        "endcolorvary", "velocityx",       "velocityy",   "velocityvaryx", "velocityvaryy",  "accelx",
        "accely",       "accelvaryx",      "accelvaryy",  "polar",         "sourceradius",   "sourceradiusvary",
        "sourceangle",  "sourceanglevary", "spawnrange",  "seed"};
    for (const auto& entry : fs::directory_iterator(c.root + "/particles")) {
        if (entry.path().extension() != ".json") continue;
        std::string path = entry.path().string();
        json j = readJsonFile(path);
        ParticleSource p;
        p.name = entry.path().stem().string();
        p.texture = str(j, "texture", path);
        if (!j.contains("config") || !j["config"].is_object()) fail(path, "\"config\" must be an object");
        p.config = j["config"];
        for (const auto& [k, v] : p.config.items())
            if (!keys.count(k)) fail(path, "unknown configuration key \"" + k + "\"");
        // Measures the compact form that dump() writes, so spaces and line breaks in the source
        // file do not count.
        if (p.config.dump().size() > 65535) fail(path, "configuration longer than 65535 bytes");
        c.particles[p.name] = p;
    }
}

}  // namespace

// ---- the catalog -------------------------------------------------------

const kivo::RenderObjectData* AnimSource::find(const std::string& instanceName) const {
    const kivo::RenderObjectData* found = nullptr;
    for (const auto& o : data->RenderObjects)
        if (o.Name == instanceName) found = &o;  // a later record with the same name wins
    return found;
}

// Uses find so that an unknown id throws and leaves the map alone. The reference stays valid while
// the entry remains in the catalog.
const Picture& Catalog::picture(const std::string& textureId) const {
    auto it = pictures.find(textureId);
    if (it == pictures.end()) throw std::runtime_error("unknown texture \"" + textureId + "\"");
    return it->second;
}

std::vector<std::string> Catalog::locales() const {
    std::vector<std::string> out;
    for (const auto& [k, _] : strings.items()) out.push_back(k);
    return out;
}

// If a locale's table has no text for the id, the search moves on to the table named by its
// "_parent". At most eight tables are visited, which also ends a circle: two locales naming each
// other as parent are looked at four times each.
std::string Catalog::text(const std::string& locale, const std::string& id) const {
    std::string loc = locale;
    for (int depth = 0; depth < 8 && strings.contains(loc); ++depth) {
        const json& table = strings[loc];
        if (table.contains(id) && table[id].is_string()) return table[id].get<std::string>();
        loc = table.value("_parent", std::string());
    }
    return "";
}

// Reads all sources first and compares them afterwards, since animations may refer to one another
// and the folder is listed in no particular order. The fonts, particles and anim folders must
// exist even when empty, because directory_iterator throws on a missing one. The first fault ends
// the load, so a caller gets a fully checked catalog or none.
Catalog Catalog::load(const std::string& root) {
    Catalog c;
    c.root = root;
    if (!fs::is_directory(root)) throw std::runtime_error(root + ": no such assets folder");
    readPages(c);
    readFonts(c);
    readParticles(c);
    for (const auto& entry : fs::directory_iterator(root + "/anim")) {
        if (entry.path().extension() != ".json") continue;
        std::string name = entry.path().stem().string();
        // The file name without its extension is the name other animations use: walk.json is
        // placed as "walk".
        c.anims[name] = readAnim(entry.path().string(), name);
    }
    c.strings = readJsonFile(root + "/strings/strings.json");
    if (!c.strings.is_object()) throw std::runtime_error(root + "/strings/strings.json: must map locales to strings");
    c.sounds = readJsonFile(root + "/sounds/sounds.json");
    std::set<std::string> soundNames;
    for (const json& sound : c.sounds.value("sounds", json::array()))
        if (sound.is_object()) soundNames.insert(sound.value("name", std::string()));

    // Cross references: every name a source uses must exist in the catalog.
    using kivo::RenderObjectData;
    for (const auto& [name, a] : c.anims) {
        for (size_t i = 0; i < a.data->RenderObjects.size(); ++i) {
            const RenderObjectData& o = a.data->RenderObjects[i];
            std::string where = root + "/anim/" + name + ".json: object \"" + a.objectIds[i] + "\"";
            if (o.Type == RenderObjectData::IMAGE && !c.pictures.count(o.dataString()))
                fail(where, "texture \"" + o.dataString() + "\" is not in pages.json");
            // An animation that places itself is refused along with one that names an unknown
            // animation.
            if (o.Type == RenderObjectData::ANIM && (!c.anims.count(o.dataString()) || o.dataString() == name))
                fail(where, "animation \"" + o.dataString() + "\" does not exist");
            if (o.Type == RenderObjectData::PARTICLES && !c.particles.count(o.dataString()))
                fail(where, "particle effect \"" + o.dataString() + "\" does not exist");
            // Native text is left out on purpose of this test: only dynamic and static text need a
            // font source.
            if ((o.Type == RenderObjectData::TEXT_DYNAMIC || o.Type == RenderObjectData::TEXT_STATIC) &&
                !c.fonts.count(o.textStyle().FontRegistryID))
                fail(where, "font \"" + o.textStyle().FontRegistryID + "\" has no source in fonts/");
        }
        for (const kivo::LayerData& layer : a.data->Layers)
            for (const auto& span : layer.Spans)
                for (const kivo::KivoAnimAction::Slot& slot : span->Actions.value_or(kivo::KivoAnimAction::List{}))
                    if (const auto* sound = std::get_if<kivo::ResourceCouplet>(&slot);
                        sound && !soundNames.count((*sound)[1]))
                        fail(root + "/anim/" + name + ".json", "sound \"" + (*sound)[1] + "\" is not in sounds.json");
    }
    for (const auto& [name, p] : c.particles)
        if (!c.pictures.count(p.texture))
            fail(root + "/particles/" + name + ".json", "texture \"" + p.texture + "\" is not in pages.json");
    return c;
}

}  // namespace assets

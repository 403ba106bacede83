// Map: JSON helpers, pages and pictures, animations, fonts, particles,
// strings, then Catalog::load which ties them together and checks references.
#include "AssetCatalog.h"

#include "SvgPicture.h"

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
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot open");
    try {
        return json::parse(in);
    } catch (const json::exception& e) {
        throw std::runtime_error(path + ": bad JSON: " + e.what());
    }
}

namespace {

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

double num(const json& o, const char* key, double def, const std::string& where) {
    if (!o.contains(key)) return def;
    const json& v = o[key];
    if (!v.is_number() || !std::isfinite(v.get<double>())) fail(where, std::string("\"") + key + "\" must be a number");
    return v.get<double>();
}

std::string str(const json& o, const char* key, const std::string& where, bool required = true) {
    if (!o.contains(key)) {
        if (required) fail(where, std::string("missing \"") + key + "\"");
        return "";
    }
    if (!o[key].is_string()) fail(where, std::string("\"") + key + "\" must be a text");
    return o[key].get<std::string>();
}

const json& arr(const json& o, const char* key, const std::string& where) {
    if (!o.contains(key) || !o[key].is_array()) fail(where, std::string("\"") + key + "\" must be a list");
    return o[key];
}

int lookup(const std::map<std::string, int>& table, const json& v, const char* key, const std::string& where) {
    if (!v.is_string() || !table.count(v.get<std::string>())) {
        std::string names;
        for (const auto& [n, _] : table) names += (names.empty() ? "" : ", ") + n;
        fail(where, std::string("\"") + key + "\" must be one of " + names);
    }
    return table.at(v.get<std::string>());
}

}  // namespace

unsigned parseColor(const json& v, const std::string& where) {
    if (v.is_number_unsigned() || v.is_number_integer()) return v.get<unsigned>();
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        std::string hex = s.rfind("#", 0) == 0 ? s.substr(1) : s.rfind("0x", 0) == 0 ? s.substr(2) : "";
        if (!hex.empty() && hex.size() <= 8 && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
            return static_cast<unsigned>(std::stoul(hex, nullptr, 16));
    }
    fail(where, "bad colour " + v.dump() + " (use \"#RRGGBB\")");
}

std::u32string utf8ToUtf32(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) throw std::runtime_error("invalid UTF-8 in \"" + s + "\"");
        char32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

// ---- text styles -------------------------------------------------------

std::string TextStyle::registryName() const {
    static const char* suffix[] = {"", "-normal", "-bold", "-italic", "-bolditalic"};
    std::string face;
    for (char c : font)
        if (c != ' ' && c != '-') face += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return face + (style >= 1 && style <= 4 ? suffix[style] : "") + std::to_string(size);
}

namespace {

const std::map<std::string, int> kStyles{{"normal", 1}, {"bold", 2}, {"italic", 3}, {"boldItalic", 4}};

TextStyle readTextStyle(const json& t, const std::string& where) {
    if (!t.is_object()) fail(where, "\"text\" must be an object");
    TextStyle s;
    s.textId = str(t, "textId", where, false);
    s.width = num(t, "width", 0, where);
    s.height = num(t, "height", 0, where);
    s.fit = t.contains("fit") ? lookup({{"scale", 0}, {"wrap", 1}, {"clip", 2}}, t["fit"], "fit", where) : 0;
    s.font = str(t, "font", where);
    s.style = t.contains("style") ? lookup(kStyles, t["style"], "style", where) : 1;
    s.size = static_cast<int>(num(t, "size", 12, where));
    if (s.size < 1 || s.size > 255) fail(where, "text size must be 1 to 255");
    s.color = t.contains("color") ? parseColor(t["color"], where) : 0xFFFFFF;
    s.align = t.contains("align") ? lookup({{"left", 0}, {"right", 1}, {"center", 2}}, t["align"], "align", where) : 0;
    return s;
}

// ---- animations --------------------------------------------------------

const std::map<std::string, int> kKinds{{"image", 1}, {"dynamicText", 2}, {"staticText", 3}, {"nativeText", 4},
                                        {"anim", 5},  {"socket", 6},      {"particles", 7}};
const std::map<std::string, int> kOps{{"noop", 0}, {"stop", 1}, {"gotoAndPlay", 2}, {"gotoAndStop", 3}, {"playSound", 4}};

Key readKey(const json& k, const std::map<std::string, int>& ids, const std::string& where) {
    if (!k.is_object()) fail(where, "a key must be an object");
    Key key;
    std::string obj = str(k, "object", where);
    if (!ids.count(obj)) fail(where, "key names unknown object \"" + obj + "\"");
    key.object = ids.at(obj);
    key.x = num(k, "x", 0, where);
    key.y = num(k, "y", 0, where);
    key.offsetX = num(k, "offsetX", 0, where);
    key.offsetY = num(k, "offsetY", 0, where);
    key.scaleX = num(k, "scaleX", 1, where);
    key.scaleY = num(k, "scaleY", 1, where);
    key.rotation = num(k, "rotation", 0, where);
    key.alpha = num(k, "alpha", 1, where);
    if (k.contains("color")) {
        const json& c = k["color"];
        if (!c.is_object()) fail(where, "\"color\" must be an object");
        ColorData d;
        d.alphaAdd = num(c, "alphaAdd", 0, where);
        d.redMult = num(c, "redMult", 1, where);
        d.redAdd = num(c, "redAdd", 0, where);
        d.greenMult = num(c, "greenMult", 1, where);
        d.greenAdd = num(c, "greenAdd", 0, where);
        d.blueMult = num(c, "blueMult", 1, where);
        d.blueAdd = num(c, "blueAdd", 0, where);
        key.color = d;
    }
    return key;
}

AnimSource readAnim(const std::string& path, const std::string& name) {
    json j = readJsonFile(path);
    AnimSource a;
    a.name = name;
    a.fps = num(j, "fps", 30, path);
    if (a.fps <= 0) fail(path, "\"fps\" must be above 0");
    a.frames = static_cast<int>(num(j, "frames", 1, path));
    if (a.frames < 1 || a.frames > 65535) fail(path, "\"frames\" must be 1 to 65535");

    std::map<std::string, int> ids;
    for (const json& o : arr(j, "objects", path)) {
        AnimObject obj;
        obj.id = str(o, "id", path);
        std::string where = path + ": object \"" + obj.id + "\"";
        if (ids.count(obj.id)) fail(where, "duplicate object id");
        obj.name = str(o, "name", where, false);
        obj.kind = static_cast<ObjectKind>(lookup(kKinds, o.value("kind", json()), "kind", where));
        switch (obj.kind) {
        case ObjectKind::Image: obj.payload = str(o, "texture", where); break;
        case ObjectKind::Anim: obj.payload = str(o, "anim", where); break;
        case ObjectKind::Particles: obj.payload = str(o, "particles", where); break;
        case ObjectKind::Socket: break;
        default: obj.text = readTextStyle(o.value("text", json()), where);
        }
        ids[obj.id] = static_cast<int>(a.objects.size());
        a.objects.push_back(obj);
    }

    const json& layers = arr(j, "layers", path);
    if (layers.size() > 255) fail(path, "at most 255 layers");
    for (size_t li = 0; li < layers.size(); ++li) {
        std::string lwhere = path + ": layer " + std::to_string(li);
        std::vector<Span> spans;
        for (const json& s : arr(layers[li], "spans", lwhere)) {
            Span span;
            span.frame = static_cast<int>(num(s, "frame", 0, lwhere));
            span.length = static_cast<int>(num(s, "length", 1, lwhere));
            std::string where = lwhere + " span at frame " + std::to_string(span.frame);
            if (span.frame < 0 || span.length < 1 || span.frame + span.length > a.frames)
                fail(where, "frames " + std::to_string(span.frame) + "+" + std::to_string(span.length) +
                                " lie outside the animation's " + std::to_string(a.frames) + " frames");
            for (const json& k : arr(s, "keys", where)) span.keys.push_back(readKey(k, ids, where));
            if (span.keys.size() > 255) fail(where, "at most 255 keys");
            if (s.contains("tween")) {
                const json& t = s["tween"];
                span.tween = true;
                span.easing = num(t, "easing", 0, where);
                span.rotationTarget = num(t, "rotationTarget", NAN, where);
            }
            if (s.contains("actions")) {
                for (const json& act : s["actions"]) {
                    Action action;
                    action.opcode = lookup(kOps, act.value("op", json()), "op", where);
                    if (action.opcode == 2 || action.opcode == 3) {
                        action.frame = static_cast<int>(num(act, "frame", -1, where));
                        if (action.frame < 0 || action.frame >= a.frames) fail(where, "action jumps outside the animation");
                    }
                    if (action.opcode == 4) action.sound = str(act, "sound", where);
                    span.actions.push_back(action);
                }
            }
            spans.push_back(span);
        }
        // A tween runs toward the next span of its layer, so it needs one,
        // and a tweening span animates the object of its first key.
        for (size_t si = 0; si < spans.size(); ++si) {
            Span& span = spans[si];
            if (!span.tween) continue;
            std::string where = lwhere + " span at frame " + std::to_string(span.frame);
            if (si + 1 == spans.size()) fail(where, "a tweening span needs a following span in its layer");
            const Span& next = spans[si + 1];
            if (span.keys.empty() || next.keys.empty() || next.keys[0].object != span.keys[0].object)
                fail(where, "a tween needs the same object as first key in this span and the next");
            if (next.frame <= span.frame) fail(where, "the next span must start later");
            if (std::isnan(span.rotationTarget)) span.rotationTarget = next.keys[0].rotation;
        }
        a.layers.push_back(spans);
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
        if (page.name.empty() || page.name.find('.') != std::string::npos) fail(pwhere, "page names need text and no \".\"");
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
            SvgPicture svg(pic.svgPath);
            pic.width = svg.width();
            pic.height = svg.height();
            if (!e.contains("origin") || !e["origin"].is_array() || e["origin"].size() != 2)
                fail(where, "\"origin\" must be [x, y]");
            pic.originX = e["origin"][0].get<double>();
            pic.originY = e["origin"][1].get<double>();
            if (e.contains("slice")) {
                std::vector<double> s = e["slice"].get<std::vector<double>>();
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
        f.style = j.contains("style") ? lookup(kStyles, j["style"], "style", path) : 1;
        f.size = static_cast<int>(num(j, "size", 0, path));
        TextStyle probe;
        probe.font = f.face;
        probe.style = f.style;
        probe.size = f.size;
        f.registryName = str(j, "registryName", path);
        if (f.registryName != probe.registryName())
            fail(path, "registry name should be \"" + probe.registryName() + "\" for this face, style and size");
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
        if (c.fonts.count(f.registryName)) fail(path, "font " + f.registryName + " defined twice");
        c.fonts[f.registryName] = f;
    }
}

void readParticles(Catalog& c) {
    static const std::set<std::string> keys{
        "number", "duration", "granularity", "startsize", "startsizevary", "endsize", "endsizevary", "sourcevaryx",
        "sourcevaryy", "startcolor", "startcolorvary", "endcolor", "endcolorvary", "velocityx", "velocityy",
        "velocityvaryx", "velocityvaryy", "accelx", "accely", "accelvaryx", "accelvaryy", "polar", "sourceradius",
        "sourceradiusvary", "sourceangle", "sourceanglevary", "spawnrange", "seed"};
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
        if (p.config.dump().size() > 65535) fail(path, "configuration longer than 65535 bytes");
        c.particles[p.name] = p;
    }
}

}  // namespace

// ---- the catalog -------------------------------------------------------

const AnimObject* AnimSource::find(const std::string& instanceName) const {
    const AnimObject* found = nullptr;
    for (const auto& o : objects)
        if (o.name == instanceName) found = &o;  // a later record with the same name wins
    return found;
}

const Span* AnimSource::spanAt(size_t layer, int frame) const {
    const Span* found = nullptr;
    for (const Span& s : layers.at(layer))
        if (frame >= s.frame && frame < s.frame + s.length) found = &s;
    return found;
}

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

std::string Catalog::text(const std::string& locale, const std::string& id) const {
    std::string loc = locale;
    for (int depth = 0; depth < 8 && strings.contains(loc); ++depth) {
        const json& table = strings[loc];
        if (table.contains(id) && table[id].is_string()) return table[id].get<std::string>();
        loc = table.value("_parent", std::string());
    }
    return "";
}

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
        c.anims[name] = readAnim(entry.path().string(), name);
    }
    c.strings = readJsonFile(root + "/strings/strings.json");
    if (!c.strings.is_object()) throw std::runtime_error(root + "/strings/strings.json: must map locales to strings");
    c.sounds = readJsonFile(root + "/sounds/sounds.json");

    // Cross references: every name a source uses must exist in the catalog.
    for (const auto& [name, a] : c.anims) {
        for (const auto& o : a.objects) {
            std::string where = root + "/anim/" + name + ".json: object \"" + o.id + "\"";
            if (o.kind == ObjectKind::Image && !c.pictures.count(o.payload))
                fail(where, "texture \"" + o.payload + "\" is not in pages.json");
            if (o.kind == ObjectKind::Anim && (!c.anims.count(o.payload) || o.payload == name))
                fail(where, "animation \"" + o.payload + "\" does not exist");
            if (o.kind == ObjectKind::Particles && !c.particles.count(o.payload))
                fail(where, "particle effect \"" + o.payload + "\" does not exist");
            if ((o.kind == ObjectKind::DynamicText || o.kind == ObjectKind::StaticText) &&
                !c.fonts.count(o.text.registryName()))
                fail(where, "font \"" + o.text.registryName() + "\" has no source in fonts/");
        }
    }
    for (const auto& [name, p] : c.particles)
        if (!c.pictures.count(p.texture))
            fail(root + "/particles/" + name + ".json", "texture \"" + p.texture + "\" is not in pages.json");
    return c;
}

}  // namespace assets

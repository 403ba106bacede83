#pragma once
// The asset sources under assets/, read and cross-checked:
//   Picture / Page     assets/art/pages.json and the SVG files it names
//   AnimSource         assets/anim/*.json (objects, layers, spans, keys, tweens, actions)
//   FontSource         assets/fonts/*.json
//   ParticleSource     assets/particles/*.json
//   strings            assets/strings/strings.json
//   SoundManifest      assets/sounds/sounds.json (see SoundSynth.h)
// Every problem is reported as std::runtime_error naming the file and the fault.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace assets {

struct Picture {
    std::string page;
    std::string name;
    std::string svgPath;    // absolute path of the SVG source
    double width = 0;       // logical units, from the SVG's intrinsic size
    double height = 0;
    double originX = 0;     // registration point, logical units from the top-left
    double originY = 0;
    std::optional<std::vector<double>> slice;  // nine-slice left, top, right, bottom
    std::string id() const { return page + "." + name; }
};

struct Page {
    std::string name;
    double density = 1;            // source pixels per logical unit
    std::vector<double> variants;  // densities the page is rendered at
    bool transparent = true;
    std::vector<std::string> pictures;  // texture IDs in manifest order
};

enum class ObjectKind { Image = 1, DynamicText = 2, StaticText = 3, NativeText = 4, Anim = 5, Socket = 6, Particles = 7 };

struct TextStyle {
    std::string textId;
    double width = 0, height = 0;
    int fit = 0;    // 0 scale, 1 wrap, 2 clip
    std::string font;
    int style = 1;  // 1 normal, 2 bold, 3 italic, 4 bold italic
    int size = 12;
    unsigned color = 0xFFFFFF;
    int align = 0;  // 0 left, 1 right, 2 center
    std::string registryName() const;
};

struct AnimObject {
    std::string id;
    std::string name;      // empty: unnamed instance
    ObjectKind kind = ObjectKind::Socket;
    std::string payload;   // texture ID, animation name or particle resource
    TextStyle text;
};

struct ColorData {
    double alphaAdd = 0, redMult = 1, redAdd = 0, greenMult = 1, greenAdd = 0, blueMult = 1, blueAdd = 0;
};

struct Key {
    int object = 0;  // index into AnimSource::objects
    double x = 0, y = 0, offsetX = 0, offsetY = 0, scaleX = 1, scaleY = 1, rotation = 0, alpha = 1;
    std::optional<ColorData> color;
};

struct Action {
    int opcode = 0;  // 0 noop, 1 stop, 2 gotoAndPlay, 3 gotoAndStop, 4 playSound
    int frame = 0;
    std::string sound;
};

struct Span {
    int frame = 0;
    int length = 1;
    std::vector<Key> keys;
    bool tween = false;
    double easing = 0;
    double rotationTarget = 0;
    std::vector<Action> actions;
};

struct AnimSource {
    std::string name;
    double fps = 30;
    int frames = 1;
    std::vector<AnimObject> objects;
    std::vector<std::vector<Span>> layers;
    const AnimObject* find(const std::string& instanceName) const;
    // The span of a layer at a frame (later spans win), or nullptr.
    const Span* spanAt(size_t layer, int frame) const;
};

struct FontSource {
    std::string file;  // the source JSON
    std::string registryName, face, fontFile, package;
    int style = 2, size = 0;
    std::u32string charset;
    std::vector<std::string> strings;  // string IDs the font has to be able to show
    unsigned fill = 0xFFFFFF, outline = 0;
    double outlineWidth = 0, padding = 0;
};

struct ParticleSource {
    std::string name, texture;
    nlohmann::json config;
};

struct Catalog {
    std::string root;  // the assets/ folder
    std::map<std::string, Page> pages;
    std::map<std::string, Picture> pictures;  // by texture ID
    std::map<std::string, AnimSource> anims;
    std::map<std::string, FontSource> fonts;  // by registry name
    std::map<std::string, ParticleSource> particles;
    nlohmann::json strings;  // locale -> { id -> text }
    nlohmann::json sounds;   // the sound manifest

    // Reads everything under root and checks the cross references.
    static Catalog load(const std::string& root);
    const Picture& picture(const std::string& textureId) const;
    // Texts of a string ID in a locale, following "_parent"; empty when absent.
    std::string text(const std::string& locale, const std::string& id) const;
    std::vector<std::string> locales() const;
};

nlohmann::json readJsonFile(const std::string& path);
std::u32string utf8ToUtf32(const std::string& s);
// "#RRGGBB", "0xRRGGBB" or a number.
unsigned parseColor(const nlohmann::json& v, const std::string& where);

}  // namespace assets

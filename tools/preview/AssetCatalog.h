#pragma once
// The asset sources under assets/, read and cross-checked:
//   Picture / Page     assets/art/pages.json and the SVG files it names
//   AnimSource         assets/anim/*.json, as the engine's animation records
//   FontSource         assets/fonts/*.json
//   ParticleSource     assets/particles/*.json
//   strings            assets/strings/strings.json
//   SoundManifest      assets/sounds/sounds.json (see SoundSynth.h)
// Every problem is reported as std::runtime_error naming the file and the fault.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kivo/data/KivoAnimData.h"

namespace assets {

struct Picture {
    std::string page;
    std::string name;
    std::string svgPath;  // absolute path of the SVG source
    double width = 0;     // logical units, from the SVG's intrinsic size
    double height = 0;
    double originX = 0;  // registration point, logical units from the top-left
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

// One animation source: the engine's own animation record, read from the
// JSON and checked exactly as the engine reads the stored record, plus the
// file-local object ids the keys refer to.
struct AnimSource {
    std::string name;
    std::shared_ptr<kivo::KivoAnimData> data;
    std::vector<std::string> objectIds;  // by object index
    // The object record given that instance name (a later one wins), or nullptr.
    const kivo::RenderObjectData* find(const std::string& instanceName) const;
};

struct FontSource {
    std::string file;                                   // the source JSON
    std::string registryName, face, fontFile, package;  // registry name as the engine makes it
    uint32_t style = kivo::TextStyleData::BOLD, size = 0;
    double density = 2;            // source pixels per logical unit
    std::vector<double> variants;  // densities the glyph pages are rendered at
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

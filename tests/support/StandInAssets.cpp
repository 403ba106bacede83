/*
 * Builds small trees of coloured quads from one table that maps a picture's name to its shapes.
 * Animations and images both go through shapesOf(), which makes a fresh container on each call and
 * groups the shapes by part, so a caller can look a part up by its ID. Fonts and effects are
 * looked up among what is already registered or loaded, so they depend on what the test set up
 * before. The level button and the pause dialog are put together by hand, and their pieces are
 * returned next to the container that holds them.
 */
#include "tests/support/StandInAssets.h"

#include <map>
#include <vector>

#include "kivo/KivoLibrary.h"
#include "kivo/display/KivoDynamicText.h"
#include "kivo/display/KivoQuad.h"

namespace gulpotest {

namespace {

// One shape of a stand-in: a quad, optionally inside a named part; a part
// with no size is an empty slot.
struct Shape {
    std::string part;  // empty: directly in the picture
    double x, y;
    uint32_t w, h, color;
};

const std::map<std::string, std::vector<Shape>>& standInShapes() {
    static const std::map<std::string, std::vector<Shape>> shapes = {
        {"Shark",
         {{"tail", -110, -25, 40, 50, 0x4A6A8A},
          {"", -80, -35, 150, 70, 0x6A8AAA},
          {"fin", -20, -65, 40, 30, 0x4A6A8A},
          {"head_closed", 60, -30, 45, 60, 0x6A8AAA},
          {"head_open", 60, -30, 45, 60, 0xCC4444}}},
        {"ThoughtBubble", {{"", -55, -250, 110, 100, 0xFFFFFF}, {"", -10, -150, 20, 20, 0xFFFFFF}}},
        {"Wave", {{"", -20, -8, 40, 8, 0xCCEEFF}}},
        {"scenery.Piling",
         {{"", -20, -220, 40, 220, 0x8A6A4A},
          {"coin1", 0, -200, 0, 0, 0},
          {"coin2", 0, -150, 0, 0, 0},
          {"coin3", 0, -100, 0, 0, 0}}},
        {"scenery.Coral1",
         {{"", -40, -80, 80, 80, 0xEE7788},
          {"coin1", -25, -60, 0, 0, 0},
          {"coin2", 0, -70, 0, 0, 0},
          {"coin3", 25, -60, 0, 0, 0}}},
        {"scenery.Coral2",
         {{"", -35, -90, 70, 90, 0xDD9944},
          {"coin1", -20, -70, 0, 0, 0},
          {"coin2", 0, -80, 0, 0, 0},
          {"coin3", 20, -70, 0, 0, 0}}},
        {"base.pause", {{"", 0, 0, 50, 50, 0xFFFFFF}}},
        {"base.rock", {{"", -45, -160, 90, 160, 0x556677}}},
        {"base.sunbeam", {{"", -15, 0, 30, 300, 0xDDEEFF}}},
        {"base.surface_gradient", {{"", 0, 0, 1, 40, 0x2FA8F0}}},
        {"base.coin", {{"", -12, -12, 24, 24, 0xFFD700}}},
    };
    return shapes;
}

// Shapes that share a part name share one container: the first creates it under that ID, later
// ones find it. An empty name means the picture itself. The picture holds the new part, so the
// returned reference lasts as long as the part stays in it.
kivo::KivoObjectContainer& partFor(kivo::KivoObjectContainer& picture, const std::string& name) {
    if (name.empty()) return picture;
    if (auto* found = dynamic_cast<kivo::KivoObjectContainer*>(picture.findChild(name))) return *found;
    auto part = std::make_shared<kivo::KivoObjectContainer>();
    part->ID = name;
    picture.addChild(part);
    return *part;
}

// A name missing from the table gives an empty container, not null, so callers can add children
// without a check.
kivo::KivoObjectContainerPtr shapesOf(const std::string& name) {
    auto picture = std::make_shared<kivo::KivoObjectContainer>();
    const auto& shapes = standInShapes();
    auto it = shapes.find(name);
    if (it == shapes.end()) return picture;
    for (const auto& s : it->second) {
        auto& holder = partFor(*picture, s.part);
        // The part was made just above, so an entry with no width still leaves its named, empty
        // container in the picture.
        if (s.w == 0) continue;
        auto quad = std::make_shared<kivo::KivoQuad>(s.w, s.h, s.color);
        quad->setX(s.x);
        quad->setY(s.y);
        holder.addChild(quad);
    }
    return picture;
}

}  // namespace

kivo::KivoObjectContainerPtr StandInAssets::anim(const gulpo::AssetNames::Animation& which, qob::Time&) {
    auto picture = shapesOf(which.Name);
    // The letter is not in the table because its type depends on the fonts: dynamic text when the
    // munchie font is registered, otherwise an empty container. Both carry the same ID, so a
    // lookup by name works either way.
    if (std::string(which.Name) == gulpo::AssetNames::ThoughtBubble.Name) {
        kivo::KivoObjectPtr letter;
        if (auto f = font(gulpo::AssetNames::MunchieFont)) letter = std::make_shared<kivo::KivoDynamicText>(f);
        else letter = std::make_shared<kivo::KivoObjectContainer>();
        letter->ID = "ThoughtLetter";
        // The middle of the bubble's large quad, which starts at -250 and is 100 high: -250 + 50 =
        // -200.
        letter->setY(-200);
        picture->addChild(letter);
    }
    return picture;
}

kivo::KivoObjectPtr StandInAssets::image(const gulpo::AssetNames::Picture& which) { return shapesOf(which.ID); }

// Uses find() so that asking for an unknown name adds no entry to the registry.
kivo::KivoFontPtr StandInAssets::font(const std::string& name) {
    auto it = kivo::KivoFont::Registry.find(name);
    return it == kivo::KivoFont::Registry.end() ? nullptr : it->second;
}

kivo::KivoParticlesPtr StandInAssets::effect(const std::string& name) {
    return kivo::KivoLibrary::getParticles(kivo::ResourceCouplet{gulpo::AssetNames::LibraryKey, name});
}

// The chains are added last, after the name and the three star frames. Each filled star is a child
// of its own frame, so hiding a frame hides its star too.
gulpo::LevelButtonParts StandInAssets::levelButton() {
    gulpo::LevelButtonParts parts;
    auto assembly = std::make_shared<kivo::KivoObjectContainer>();
    parts.Assembly = assembly;
    parts.LevelName = std::make_shared<kivo::KivoQuad>(40, 40, 0xFFFFFF);
    assembly->addChild(parts.LevelName);
    for (int i = 0; i < 3; ++i) {
        auto frame = std::make_shared<kivo::KivoObjectContainer>();
        parts.Filled[i] = std::make_shared<kivo::KivoQuad>(10, 10, 0xFFFF00);
        frame->addChild(parts.Filled[i]);
        parts.Frames[i] = frame;
        assembly->addChild(frame);
    }
    parts.Chains = std::make_shared<kivo::KivoQuad>(100, 100, 0x888888);
    assembly->addChild(parts.Chains);
    // The callback keeps a pointer to this object to count the bursts, so the assets must outlive
    // every button that may still call it.
    parts.ChainBurst = [this]() -> kivo::KivoObjectPtr {
        ++ChainBursts;
        return std::make_shared<kivo::KivoObjectContainer>();
    };
    return parts;
}

// The text is ignored: each call gives a new empty container and the same 300, so no font is
// needed.
gulpo::TextLine StandInAssets::title(const std::string&) {
    return {std::make_shared<kivo::KivoObjectContainer>(), 300};
}

// Both buttons stay at the dialog's origin and overlap; a test tells them apart by the returned
// pointers or by colour.
gulpo::PauseDialogParts StandInAssets::pauseDialog() {
    auto dialog = std::make_shared<kivo::KivoObjectContainer>();
    auto menu = std::make_shared<kivo::KivoQuad>(50, 50, 0xFF8800);
    auto resume = std::make_shared<kivo::KivoQuad>(50, 50, 0x00FF00);
    dialog->addChild(menu);
    dialog->addChild(resume);
    return {dialog, menu, resume};
}

}  // namespace gulpotest

#pragma once
// Draws pictures and animation frames of the catalog with cairo, composed the
// way the game places them: image registration points, key transforms,
// alpha, nested animations, text objects and filled sockets.

#include "AssetCatalog.h"
#include "SvgPicture.h"
#include "TextPainter.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <cairo.h>

namespace assets {

// What game code changes on a player's named instances before it is drawn.
struct InstanceState {
    std::set<std::string> hidden;
    std::map<std::string, std::string> texts;
    std::map<std::string, std::function<void(cairo_t*)>> sockets;
    std::map<std::string, InstanceState> children;  // nested animations
};

class SceneRenderer {
public:
    SceneRenderer(const Catalog& catalog, const TextPainter& text, std::string locale);

    // Draws a picture with its registration point at the current origin.
    void picture(cairo_t* cr, const std::string& textureId);
    // Draws one frame of an animation at the current origin.
    void anim(cairo_t* cr, const std::string& name, int frame = 0, const InstanceState& state = {});
    // Runs draw into a layer, multiplies it by tint (0xRRGGBB) and alpha, and composites it.
    static void tinted(cairo_t* cr, unsigned tint, double alpha, const std::function<void(cairo_t*)>& draw);

    const TextPainter& text() const { return text_; }

private:
    SvgPicture& svg(const std::string& path);
    void object(cairo_t* cr, const kivo::RenderObjectData& o, const InstanceState& state);

    const Catalog& catalog_;
    const TextPainter& text_;
    std::string locale_;
    std::map<std::string, std::unique_ptr<SvgPicture>> svgs_;
};

}  // namespace assets

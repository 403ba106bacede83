/*
 * Draws catalog content by recursion: anim() places the objects of one frame, object() acts on
 * their type, and a nested animation leads back to anim() with the state stored for that child.
 * Images end in picture(), which takes parsed SVGs from a cache shared by all calls. Transforms
 * are applied to the caller's context between save and restore, so a caller gets it back as it
 * was. tinted() puts a layer between when colour or opacity must apply to a drawing as a whole.
 */
#include "SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace assets {

// Keeps references to catalog and text, so both must outlive the renderer.
SceneRenderer::SceneRenderer(const Catalog& catalog, const TextPainter& text, std::string locale)
    : catalog_(catalog), text_(text), locale_(std::move(locale)) {}

// Parses a file on first use. If that throws, the slot stays null and the next call tries again.
SvgPicture& SceneRenderer::svg(const std::string& path) {
    auto& slot = svgs_[path];
    if (!slot) slot = std::make_unique<SvgPicture>(path);
    return *slot;
}

void SceneRenderer::picture(cairo_t* cr, const std::string& textureId) {
    const Picture& p = catalog_.picture(textureId);
    cairo_save(cr);
    cairo_translate(cr, -p.originX, -p.originY);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double det = m.xx * m.yy - m.xy * m.yx;
    // Plain scaling and shifting go straight to librsvg. A mirrored shark has a negative
    // determinant, and a rotated key has non-zero xy and yx, so both take the other branch.
    if (det > 0 && m.xy == 0 && m.yx == 0) {
        svg(p.svgPath).render(cr);
    } else {
        // librsvg refuses some mirrored and rotated transforms: rasterise upright, then transform the pixels.
        double scale = std::sqrt(std::fabs(det));
        int w = int(std::ceil(p.width * scale)), h = int(std::ceil(p.height * scale));
        cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(w, 1), std::max(h, 1));
        cairo_t* ic = cairo_create(img);
        cairo_scale(ic, scale, scale);
        svg(p.svgPath).render(ic);
        cairo_destroy(ic);
        cairo_scale(cr, 1 / scale, 1 / scale);
        cairo_set_source_surface(cr, img, 0, 0);
        cairo_paint(cr);
        cairo_surface_destroy(img);
    }
    cairo_restore(cr);
}

void SceneRenderer::tinted(cairo_t* cr, unsigned tint, double alpha, const std::function<void(cairo_t*)>& draw) {
    // White would leave the colours unchanged, so a cairo group with alpha is enough.
    if (tint == 0xFFFFFF) {
        cairo_push_group(cr);
        draw(cr);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
        return;
    }
    // Draw into a device-space layer, multiply its premultiplied pixels.
    cairo_surface_t* target = cairo_get_target(cr);
    // Takes the size from the target, so this branch needs a context that draws on an image
    // surface.
    int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
    cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* lc = cairo_create(layer);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // With the same matrix the drawing lands on the layer where it would on the target; the
    // identity matrix below then copies it pixel for pixel.
    cairo_set_matrix(lc, &m);
    draw(lc);
    cairo_destroy(lc);
    cairo_surface_flush(layer);
    unsigned char* px = cairo_image_surface_get_data(layer);
    int stride = cairo_image_surface_get_stride(layer);
    // Blue, green, red, in the order of the bytes. Alpha is left alone; as no factor exceeds 1,
    // colours stay within it, as premultiplied pixels require.
    double mul[3] = {(tint & 255) / 255.0, ((tint >> 8) & 255) / 255.0, ((tint >> 16) & 255) / 255.0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                unsigned char& v = px[y * stride + x * 4 + c];  // BGRA in memory
                v = static_cast<unsigned char>(v * mul[c]);
            }
    cairo_surface_mark_dirty(layer);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, layer, 0, 0);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(layer);
}

void SceneRenderer::object(cairo_t* cr, const kivo::RenderObjectData& o, const InstanceState& state) {
    using kivo::RenderObjectData;
    const std::string name = o.Name.value_or("");
    switch (o.Type) {
        case RenderObjectData::IMAGE: picture(cr, o.dataString()); break;
        case RenderObjectData::ANIM: {
            auto it = state.children.find(name);
            // A child without an entry gets an empty state; names hidden in the parent do not
            // carry over.
            anim(cr, o.dataString(), 0, it == state.children.end() ? InstanceState{} : it->second);
            break;
        }
        case RenderObjectData::SOCKET: {
            auto it = state.sockets.find(name);
            if (it != state.sockets.end()) it->second(cr);
            break;
        }
        case RenderObjectData::PARTICLES: break;  // emitters start empty
        default: {
            const kivo::TextStyleData& style = o.textStyle();
            auto it = state.texts.find(name);
            // A text set on the instance wins over the catalog's text for the locale; with
            // neither, nothing is shown.
            std::string shown = it != state.texts.end() ? it->second
                                : style.TextID          ? catalog_.text(locale_, *style.TextID)
                                                        : "";
            double w = 0, h = 0;
            text_.measure(style.FontRegistryID, shown, w, h);
            // Shrinks but never enlarges: 300 wide in a box of 200 gives 2/3.
            double scale = (style.Fit == 0 && style.Width > 0 && w > style.Width) ? style.Width / w : 1;
            double box = style.Width > 0 ? style.Width : w * scale;
            // Text 120 wide in a box of 200 starts at 40 when centred (2), at 80 when set right
            // (1), else at 0. Without a width the box is the text itself and the shift is 0.
            double x = style.Align == 2 ? (box - w * scale) / 2 : style.Align == 1 ? box - w * scale : 0;
            cairo_save(cr);
            cairo_translate(cr, x, 0);
            cairo_scale(cr, scale, scale);
            text_.draw(cr, style.FontRegistryID, shown, 0, 0, style.Color);
            cairo_restore(cr);
        }
    }
}

void SceneRenderer::anim(cairo_t* cr, const std::string& name, int frame, const InstanceState& state) {
    auto it = catalog_.anims.find(name);
    if (it == catalog_.anims.end()) throw std::runtime_error("unknown animation " + name);
    const kivo::KivoAnimData& a = *it->second.data;
    for (size_t layer = 0; layer < a.Layers.size(); ++layer) {
        const kivo::FrameData* span = a.spanAt(layer, static_cast<uint32_t>(frame));
        if (!span) continue;
        for (const kivo::ObjectKeyData& k : span->Objects) {
            const kivo::RenderObjectData& o = a.RenderObjects.at(k.ObjID);
            if (o.Name && state.hidden.count(*o.Name)) continue;
            // Besides saving work, this keeps a zero scale from cairo, which would put the context
            // into a lasting error state.
            if (k.AlphaMult <= 0 || k.ScaleX == 0 || k.ScaleY == 0) continue;
            cairo_save(cr);
            cairo_translate(cr, k.X, k.Y);
            cairo_rotate(cr, k.Rotation * M_PI / 180);
            cairo_scale(cr, k.ScaleX, k.ScaleY);
            // Applied to points first, so the offset is the pivot: that point lands on X, Y
            // whatever the scale and rotation.
            cairo_translate(cr, -k.OffsetX, -k.OffsetY);
            if (k.AlphaMult < 1) tinted(cr, 0xFFFFFF, k.AlphaMult, [&](cairo_t* c) { object(c, o, state); });
            else object(cr, o, state);
            cairo_restore(cr);
        }
    }
}

}  // namespace assets

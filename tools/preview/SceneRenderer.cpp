#include "SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace assets {

SceneRenderer::SceneRenderer(const Catalog& catalog, const TextPainter& text, std::string locale)
    : catalog_(catalog), text_(text), locale_(std::move(locale)) {}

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
    if (tint == 0xFFFFFF) {
        cairo_push_group(cr);
        draw(cr);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
        return;
    }
    // Draw into a device-space layer, multiply its premultiplied pixels.
    cairo_surface_t* target = cairo_get_target(cr);
    int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
    cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* lc = cairo_create(layer);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_set_matrix(lc, &m);
    draw(lc);
    cairo_destroy(lc);
    cairo_surface_flush(layer);
    unsigned char* px = cairo_image_surface_get_data(layer);
    int stride = cairo_image_surface_get_stride(layer);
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

void SceneRenderer::object(cairo_t* cr, const AnimSource& a, const AnimObject& o, const InstanceState& state) {
    switch (o.kind) {
    case ObjectKind::Image: picture(cr, o.payload); break;
    case ObjectKind::Anim: {
        auto it = state.children.find(o.name);
        anim(cr, o.payload, 0, it == state.children.end() ? InstanceState{} : it->second);
        break;
    }
    case ObjectKind::Socket: {
        auto it = state.sockets.find(o.name);
        if (it != state.sockets.end()) it->second(cr);
        break;
    }
    case ObjectKind::Particles: break;  // emitters start empty
    default: {
        auto it = state.texts.find(o.name);
        std::string shown = it != state.texts.end() ? it->second
                            : o.text.textId.empty() ? "" : catalog_.text(locale_, o.text.textId);
        double w = 0, h = 0;
        text_.measure(o.text.registryName(), shown, w, h);
        double scale = (o.text.fit == 0 && o.text.width > 0 && w > o.text.width) ? o.text.width / w : 1;
        double box = o.text.width > 0 ? o.text.width : w * scale;
        double x = o.text.align == 2 ? (box - w * scale) / 2 : o.text.align == 1 ? box - w * scale : 0;
        cairo_save(cr);
        cairo_translate(cr, x, 0);
        cairo_scale(cr, scale, scale);
        text_.draw(cr, o.text.registryName(), shown, 0, 0, o.text.color);
        cairo_restore(cr);
        (void)a;
    }
    }
}

void SceneRenderer::anim(cairo_t* cr, const std::string& name, int frame, const InstanceState& state) {
    auto it = catalog_.anims.find(name);
    if (it == catalog_.anims.end()) throw std::runtime_error("unknown animation " + name);
    const AnimSource& a = it->second;
    for (size_t layer = 0; layer < a.layers.size(); ++layer) {
        const Span* span = a.spanAt(layer, frame);
        if (!span) continue;
        for (const Key& k : span->keys) {
            const AnimObject& o = a.objects[k.object];
            if (!o.name.empty() && state.hidden.count(o.name)) continue;
            if (k.alpha <= 0 || k.scaleX == 0 || k.scaleY == 0) continue;
            cairo_save(cr);
            cairo_translate(cr, k.x, k.y);
            cairo_rotate(cr, k.rotation * M_PI / 180);
            cairo_scale(cr, k.scaleX, k.scaleY);
            cairo_translate(cr, -k.offsetX, -k.offsetY);
            if (k.alpha < 1) tinted(cr, 0xFFFFFF, k.alpha, [&](cairo_t* c) { object(c, a, o, state); });
            else object(cr, a, o, state);
            cairo_restore(cr);
        }
    }
}

}  // namespace assets

/*
 * Draws cairo-style image surfaces through the page's 2D canvas while their pixels stay readable
 * in program memory. A canvas is made on first use, and syncToCanvas uploads the pixels when
 * pixelsNewer is set. Drawing then changes only the canvas, and drawnOn sets canvasNewer so that
 * cairo_surface_flush copies the result back once, however many draws came before. Code that
 * writes pixels itself has to flush first and mark the surface dirty afterwards, because an upload
 * replaces the whole canvas, unflushed drawing included.
 */
#include "runtime/web/display/CanvasSurface.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>

struct _cairo_surface {
    int refs = 1;
    int width = 0, height = 0, stride = 0;
    unsigned char* data = nullptr;
    bool ownsData = false;
    // Zero until canvasOf makes one. The page keeps slot 0 null, so 0 can mean "no canvas" on both
    // sides.
    int canvas = 0;
    bool pixelsNewer = true;   // the pixels changed since the canvas last had them
    bool canvasNewer = false;  // drawn on since the pixels were last brought up to date
};

namespace {

// The page's side: canvases by number, the copies between pixels and
// canvas, and the drawing of one path or paint with one source.
EM_JS(void, gulpoCanvasInstall, (), {
    if (Module.gulpoCanvas) return;
    var canvases = [null];
    var free = [];
    function make(width, height) {
        var canvas = typeof OffscreenCanvas != "undefined" ? new OffscreenCanvas(width, height)
                                                           : document.createElement("canvas");
        canvas.width = width;
        canvas.height = height;
        return {canvas : canvas, ctx : canvas.getContext("2d")};
    }
    function replay(ctx, path, length) {
        // The path is a byte address of doubles, hence the shift by 3, and length counts doubles,
        // not segments. Each segment is an opcode followed by its coordinates, so the step is 3,
        // 3, 7 or 1 and must match what the case reads.
        var p = HEAPF64.subarray(path >> 3, (path >> 3) + length);
        ctx.beginPath();
        for (var i = 0; i < length;) {
            switch (p[i]) {
                case 0:
                    ctx.moveTo(p[i + 1], p[i + 2]);
                    i += 3;
                    break;
                case 1:
                    ctx.lineTo(p[i + 1], p[i + 2]);
                    i += 3;
                    break;
                case 2:
                    ctx.bezierCurveTo(p[i + 1], p[i + 2], p[i + 3], p[i + 4], p[i + 5], p[i + 6]);
                    i += 7;
                    break;
                default:
                    ctx.closePath();
                    i += 1;
                    break;
            }
        }
    }
    function colour(r, g, b, a) {
        return "rgba(" + Math.round(r * 255) + "," + Math.round(g * 255) + "," + Math.round(b * 255) + "," + a + ")";
    }
    // The source as a fill style, in the pattern space the transform sets.
    function style(ctx, s) {
        var kind = s[0];
        if (kind == 0) return colour(s[1], s[2], s[3], s[4]);
        if (kind == 1) {
            var source = canvases[s[5]];
            // A source whose canvas is gone paints nothing instead of throwing.
            if (!source) return "rgba(0,0,0,0)";
            ctx.imageSmoothingEnabled = s[7] != 3;
            return ctx.createPattern(source.canvas, s[6] == 1 ? "repeat" : "no-repeat");
        }
        // Negative radii are raised to 0 because createRadialGradient throws on them.
        var g = kind == 2 ? ctx.createLinearGradient(s[8], s[9], s[10], s[11])
                          : ctx.createRadialGradient(s[8], s[9], Math.max(0, s[10]), s[11], s[12], Math.max(0, s[13]));
        for (var i = 0; i < s[22]; ++i) {
            // Each stop takes five doubles from slot 24 on: offset, then red, green, blue and
            // alpha. Stop 1 has its offset at 29 and its colour at 30 to 33.
            var o = 24 + 5 * i;
            g.addColorStop(s[o], colour(s[o + 1], s[o + 2], s[o + 3], s[o + 4]));
        }
        return g;
    }
    Module.gulpoCanvas = {get : function(id){return canvases[id]; },
        make: function (width, height) {
    // Dropped numbers are used again, so a number kept after its drop can come to name another
    // surface's canvas.
    var id = free.length ? free.pop() : canvases.length;
    canvases[id] = make(width, height);
    return id;
        },
        drop: function (id) {
    canvases[id] = null;
    free.push(id);
        },
        // Premultiplied B, G, R, A bytes to the canvas.
        upload: function (id, data, width, height, stride) {
    var c = canvases[id];
    var image = c.ctx.createImageData(width, height);
    var out = image.data;
    for (var y = 0; y < height; ++y) {
        var row = HEAPU8.subarray(data + y * stride, data + y * stride + width * 4);
        for (var x = 0, o = y * width * 4; x < width * 4; x += 4, o += 4) {
            // Canvas image data is not premultiplied and runs R, G, B, A, so the colour is divided
            // by alpha and the order swapped. With alpha 128 a stored 64 becomes 64 * 255 / 128 =
            // 127.5, which the clamped array rounds to 128. Alpha 0 gets factor 0 to avoid
            // dividing by zero.
            var a = row[x + 3];
            var k = a ? 255 / a : 0;
            out[o] = row[x + 2] * k;
            out[o + 1] = row[x + 1] * k;
            out[o + 2] = row[x] * k;
            out[o + 3] = a;
        }
    }
    c.ctx.save();
    c.ctx.setTransform(1, 0, 0, 1, 0, 0);
    c.ctx.putImageData(image, 0, 0);
    c.ctx.restore();
        },
        download: function (id, data, width, height, stride) {
    var c = canvases[id];
    var pixels = c.ctx.getImageData(0, 0, width, height).data;
    for (var y = 0; y < height; ++y) {
        var row = HEAPU8.subarray(data + y * stride, data + y * stride + width * 4);
        for (var x = 0, i = y * width * 4; x < width * 4; x += 4, i += 4) {
            var a = pixels[i + 3];
            // Premultiplies again. Adding 127 before the division rounds to nearest once the byte
            // array drops the fraction: 128 at alpha 128 gives 16511 / 255 = 64.7, stored as 64,
            // the value the upload started from.
            row[x] = (pixels[i + 2] * a + 127) / 255;
            row[x + 1] = (pixels[i + 1] * a + 127) / 255;
            row[x + 2] = (pixels[i] * a + 127) / 255;
            row[x + 3] = a;
        }
    }
        },
        draw: function (id, what, path, pathLength, paintData, hitX, hitY) {
    var c = canvases[id];
    if (!c) return 0;
    var ctx = c.ctx;
    // The block holds 24 fixed doubles, 5 for each gradient stop and 10 for the stroke. Two stops
    // make 44 doubles, with the stroke part at 34 to 43.
    var s = HEAPF64.subarray(paintData >> 3, (paintData >> 3) + 34 + 5 * HEAPF64[(paintData >> 3) + 22]);
    var rule = s[23] == 1 ? "evenodd" : "nonzero";
    if (what == 4) {
        ctx.save();
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        replay(ctx, path, pathLength);
        var inside = ctx.isPointInPath(hitX, hitY, rule);
        ctx.restore();
        return inside ? 1 : 0;
    }
    if (what == 2) {
        // No save and restore here, as the clip has to outlive this call. Canvas clips intersect,
        // so each one narrows the last.
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        replay(ctx, path, pathLength);
        ctx.clip(rule);
        return 0;
    }
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    // Clearing erases by coverage: destination-out with an opaque colour removes what lies under
    // the shape, so the source itself is not needed.
    var clear = s[21] == 0;
    ctx.globalAlpha = s[20];
    ctx.globalCompositeOperation = clear ? "destination-out" : s[21] == 1 ? "copy" : "source-over";
    if (what == 3) {
        if (clear) {
            ctx.globalCompositeOperation = "source-over";
            ctx.clearRect(0, 0, c.canvas.width, c.canvas.height);
        } else {
            ctx.beginPath();
            ctx.rect(0, 0, c.canvas.width, c.canvas.height);
            // Canvas fixes path points when they are added, so a transform set after the path
            // moves only the pattern and leaves the shape where it was. The fill below relies on
            // the same order.
            ctx.setTransform(s[14], s[15], s[16], s[17], s[18], s[19]);
            ctx.fillStyle = style(ctx, s);
            ctx.fill();
        }
    } else if (what == 0) {
        replay(ctx, path, pathLength);
        ctx.setTransform(s[14], s[15], s[16], s[17], s[18], s[19]);
        ctx.fillStyle = clear ? "#000" : style(ctx, s);
        ctx.fill(rule);
    } else {
        var k = 24 + 5 * s[22];
        replay(ctx, path, pathLength);
        // Set after the path is built, this transform shapes the pen alone: under an uneven scale
        // the line width differs by direction while the path stays put.
        ctx.setTransform(s[k + 4], s[k + 5], s[k + 6], s[k + 7], s[k + 8], s[k + 9]);
        ctx.lineWidth = s[k];
        ctx.lineCap = [ "butt", "round", "square" ][s[k + 1]];
        ctx.lineJoin = [ "miter", "round", "bevel" ][s[k + 2]];
        ctx.miterLimit = s[k + 3];
        // Tested only now because width, caps, joins and transform decide what the stroke covers.
        // The context is restored before returning to balance the save above.
        if (what == 5) {
            var hit = ctx.isPointInStroke(hitX, hitY);
            ctx.restore();
            return hit ? 1 : 0;
        }
        ctx.strokeStyle = clear ? "#000" : style(ctx, s);
        ctx.stroke();
    }
    ctx.restore();
    return 0;
        },
};
});

EM_JS(int, gulpoCanvasMake, (int width, int height), { return Module.gulpoCanvas.make(width, height); });
EM_JS(void, gulpoCanvasDrop, (int canvas), { Module.gulpoCanvas.drop(canvas); });
EM_JS(void, gulpoCanvasUpload, (int canvas, const unsigned char* data, int width, int height, int stride),
      { Module.gulpoCanvas.upload(canvas, data, width, height, stride); });
EM_JS(void, gulpoCanvasDownload, (int canvas, unsigned char* data, int width, int height, int stride),
      { Module.gulpoCanvas.download(canvas, data, width, height, stride); });

void syncToCanvas(cairo_surface_t* s) {
    canvasSurface::canvasOf(s);
    if (!s->pixelsNewer) return;
    s->pixelsNewer = false;
    if (s->data && s->width > 0 && s->height > 0) gulpoCanvasUpload(s->canvas, s->data, s->width, s->height, s->stride);
}

cairo_surface_t* makeSurface(unsigned char* data, int width, int height, int stride, bool owns) {
    auto* s = new _cairo_surface;
    s->width = width > 0 ? width : 0;
    s->height = height > 0 ? height : 0;
    s->stride = stride;
    s->data = data;
    s->ownsData = owns;
    return s;
}

}  // namespace

namespace canvasSurface {

int canvasOf(cairo_surface_t* s) {
    if (!s) return 0;
    if (!s->canvas) {
        gulpoCanvasInstall();
        // An empty surface still gets a 1 by 1 canvas, since a canvas without area cannot be used
        // as a pattern.
        s->canvas = gulpoCanvasMake(s->width > 0 ? s->width : 1, s->height > 0 ? s->height : 1);
    }
    return s->canvas;
}

void prepareForDrawing(cairo_surface_t* s) {
    if (s) syncToCanvas(s);
}

void prepareAsSource(cairo_surface_t* s) {
    if (s) syncToCanvas(s);
}

void drawnOn(cairo_surface_t* s) {
    if (s) s->canvasNewer = true;
}

void retain(cairo_surface_t* s) {
    if (s) ++s->refs;
}

void release(cairo_surface_t* s) { cairo_surface_destroy(s); }

}  // namespace canvasSurface

extern "C" {

cairo_surface_t* cairo_image_surface_create(cairo_format_t, int width, int height) {
    const int w = width > 0 ? width : 0, h = height > 0 ? height : 0;
    // Zeroed memory is fully transparent. The 4 extra bytes keep the request above zero for an
    // empty surface; 10 by 2 pixels ask for 84. The format is ignored, as all surfaces use 4 bytes
    // a pixel.
    auto* data = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(w) * h * 4 + 4, 1));
    cairo_surface_t* s = makeSurface(data, w, h, w * 4, true);
    return s;
}

cairo_surface_t* cairo_image_surface_create_for_data(unsigned char* data, cairo_format_t, int width, int height,
                                                     int stride) {
    // The caller keeps ownership, so the memory must outlive the surface. Its stride is used as
    // given and may exceed width * 4.
    return makeSurface(data, width, height, stride, false);
}

void cairo_surface_destroy(cairo_surface_t* s) {
    if (!s || --s->refs > 0) return;
    if (s->canvas) gulpoCanvasDrop(s->canvas);
    if (s->ownsData) std::free(s->data);
    delete s;
}

void cairo_surface_flush(cairo_surface_t* s) {
    if (!s || !s->canvasNewer || !s->canvas) return;
    s->canvasNewer = false;
    if (s->data && s->width > 0 && s->height > 0)
        gulpoCanvasDownload(s->canvas, s->data, s->width, s->height, s->stride);
}

void cairo_surface_mark_dirty(cairo_surface_t* s) {
    if (s) s->pixelsNewer = true;
}

cairo_surface_type_t cairo_surface_get_type(cairo_surface_t*) { return CAIRO_SURFACE_TYPE_IMAGE; }
// Hands out the pixels without flushing, so flush first to see what was drawn.
unsigned char* cairo_image_surface_get_data(cairo_surface_t* s) { return s ? s->data : nullptr; }
int cairo_image_surface_get_width(cairo_surface_t* s) { return s ? s->width : 0; }
int cairo_image_surface_get_height(cairo_surface_t* s) { return s ? s->height : 0; }
int cairo_image_surface_get_stride(cairo_surface_t* s) { return s ? s->stride : 0; }

}  // extern "C"

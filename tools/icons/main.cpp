// gulpo-icons: the game's application icon, drawn from the shark's own
// pictures (assets/art/shark) on a round patch of sea, as PNG at the asked
// sizes and once as SVG for the scalable icon.
//
//   gulpo-icons --art assets/art/shark --out DIR --sizes 48 128 256
//       writes DIR/gulpo-48.png, DIR/gulpo-128.png, ... and DIR/gulpo.svg
#include <cairo-svg.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "SvgPicture.h"

namespace fs = std::filesystem;

namespace {

// The shark's parts share one coordinate space: each picture's viewBox
// places it there. Drawn back to front, as the shark's animation stacks them.
const char* const Parts[] = {"tail.svg", "fin.svg", "body.svg", "head_closed.svg"};
// The part of that space the icon shows: the whole shark with a margin.
constexpr double SharkLeft = -180, SharkTop = -120, SharkSize = 328;

struct Part {
    double x = 0, y = 0;
    std::string path;
};

Part readPart(const fs::path& file) {
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(R"(viewBox=\"\s*(-?[0-9.]+)\s+(-?[0-9.]+))"))) {
        throw std::runtime_error(file.string() + ": no viewBox placing the part");
    }
    return {std::stod(m[1]), std::stod(m[2]), file.string()};
}

// Draws the icon into a square of `size` units at the origin.
void drawIcon(cairo_t* cr, double size, const std::vector<Part>& parts) {
    // A round patch of sea, lighter at the surface, with a dark rim.
    const double r = size * 0.47;
    cairo_arc(cr, size / 2, size / 2, r, 0, 2 * 3.141592653589793);
    cairo_pattern_t* sea = cairo_pattern_create_linear(0, size * 0.03, 0, size * 0.97);
    cairo_pattern_add_color_stop_rgb(sea, 0, 0x33 / 255.0, 0xCC / 255.0, 1);
    cairo_pattern_add_color_stop_rgb(sea, 1, 0x37 / 255.0, 0x52 / 255.0, 0xFE / 255.0);
    cairo_set_source(cr, sea);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(sea);
    cairo_set_source_rgb(cr, 0x1E / 255.0, 0x2A / 255.0, 0x5A / 255.0);
    cairo_set_line_width(cr, size * 0.025);
    cairo_stroke(cr);
    // The shark, centred, a little larger than the patch so that it swims out of it.
    const double scale = size / SharkSize;
    for (const Part& part : parts) {
        const assets::SvgPicture picture(part.path);
        cairo_save(cr);
        cairo_scale(cr, scale, scale);
        cairo_translate(cr, part.x - SharkLeft, part.y - SharkTop + (SharkSize - 180) / 2 - 24);
        picture.render(cr);
        cairo_restore(cr);
    }
}

void check(cairo_surface_t* surface, const std::string& what) {
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(what + ": " + cairo_status_to_string(cairo_surface_status(surface)));
    }
}

void writePng(const fs::path& file, int size, const std::vector<Part>& parts) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    drawIcon(cr, size, parts);
    cairo_destroy(cr);
    const cairo_status_t written = cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
    if (written != CAIRO_STATUS_SUCCESS) throw std::runtime_error(file.string() + ": cannot write");
}

void writeSvg(const fs::path& file, const std::vector<Part>& parts) {
    cairo_surface_t* surface = cairo_svg_surface_create(file.c_str(), 256, 256);
    check(surface, file.string());
    cairo_t* cr = cairo_create(surface);
    drawIcon(cr, 256, parts);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    check(surface, file.string());
    cairo_surface_destroy(surface);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path art, out;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--art" && i + 1 < argc) {
            art = argv[++i];
        } else if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--sizes") {
            while (i + 1 < argc && argv[i + 1][0] != '-') sizes.push_back(std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: gulpo-icons --art DIR --out DIR --sizes N...\n");
            return 2;
        }
    }
    try {
        std::vector<Part> parts;
        for (const char* name : Parts) parts.push_back(readPart(art / name));
        fs::create_directories(out);
        for (int size : sizes) {
            if (size < 16 || size > 1024)
                throw std::runtime_error("icon size " + std::to_string(size) + " is not 16-1024");
            writePng(out / ("gulpo-" + std::to_string(size) + ".png"), size, parts);
        }
        writeSvg(out / "gulpo.svg", parts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gulpo-icons: %s\n", e.what());
        return 1;
    }
    return 0;
}

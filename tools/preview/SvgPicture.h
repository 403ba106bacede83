#pragma once
// One SVG source opened with librsvg; its intrinsic size is in logical units.

#include <string>

#include <cairo.h>

typedef struct _RsvgHandle RsvgHandle;

namespace assets {

class SvgPicture {
public:
    // Throws std::runtime_error with librsvg's message when the file does not parse.
    explicit SvgPicture(const std::string& path);
    ~SvgPicture();
    SvgPicture(const SvgPicture&) = delete;
    SvgPicture& operator=(const SvgPicture&) = delete;

    double width() const { return width_; }
    double height() const { return height_; }
    // Draws the picture with its top-left corner at the current origin, in the
    // context's current user space (one unit = one logical unit).
    void render(cairo_t* cr) const;

private:
    std::string path_;
    RsvgHandle* handle_ = nullptr;
    double width_ = 0, height_ = 0;
};

}  // namespace assets

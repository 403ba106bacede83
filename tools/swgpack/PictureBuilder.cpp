/*
 * Turns each catalog page into a texture page record in two parallel passes with serial steps
 * between them. Picture sizes are first measured in grid cells and laid out once per page, so all
 * variants share one layout and differ only in pixels per cell. The first pass draws every picture
 * at every density; the second composes each page variant from those bitmaps and encodes it.
 * Threads share the PageJob objects but write to separate slots that were sized beforehand.
 */
#include "PictureBuilder.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>

#include "Atlas.h"
#include "Parallel.h"
#include "SvgPicture.h"
#include "tools/swg/SwgWriter.h"

namespace swgpack {

namespace {

// Working state of one page through both passes. The page and picture pointers refer into the
// catalog, which must outlive the job.
struct PageJob {
    const assets::Page* page = nullptr;
    std::vector<const assets::Picture*> pictures;
    std::unique_ptr<Atlas> atlas;
    std::vector<std::vector<Bitmap>> rendered;  // [variant][picture]
    swg::TexturePageRecord record;
};

std::string where(const assets::Catalog& catalog, const assets::Page& page) {
    return catalog.root + "/art/pages.json: page \"" + page.name + "\"";
}

// Rounds up so that a picture never gets less room than it needs. The small subtraction absorbs
// floating-point noise: a product of 25.0000000004 stays 25 cells instead of becoming 26. Even a
// picture of zero size takes one cell.
int cells(double logical, double cellsPerUnit) {
    return std::max(1, static_cast<int>(std::ceil(logical * cellsPerUnit - 1e-6)));
}

// Rounds to the nearest whole number, halves away from zero, and checks the range before the cast,
// because converting an out-of-range double to an integer is undefined. For uint16_t, 65535.4 is
// stored as 65535 while 65535.5 rounds to 65536 and throws.
template <typename T>
T fitField(double value, const std::string& what, const std::string& at) {
    const double rounded = std::round(value);
    if (rounded < double(std::numeric_limits<T>::min()) || rounded > double(std::numeric_limits<T>::max()))
        throw std::runtime_error(at + ": " + what + " " + std::to_string(value) + " does not fit the file's field");
    return static_cast<T>(rounded);
}

// Converts one picture's placement to source pixels. Place and size come from the atlas in cells:
// cell 3 with 4 source pixels per cell gives X 12. Origin and slice come in logical units and
// scale by density instead: an origin of 8 at density 2 gives an offset of -16.
swg::SubTexture subTexture(const assets::Picture& pic, const Atlas& atlas, size_t i, const std::string& at) {
    const DensityGrid& g = atlas.grid();
    const int spc = g.sourcePerCell;
    const std::string here = at + " picture \"" + pic.name + "\"";
    swg::SubTexture s;
    s.Name = pic.name;
    s.X = fitField<uint16_t>(atlas.cellOf(i).x * spc, "x", here);
    s.Y = fitField<uint16_t>(atlas.cellOf(i).y * spc, "y", here);
    s.Width = fitField<uint16_t>(atlas.sizeOf(i).width * spc, "width", here);
    s.Height = fitField<uint16_t>(atlas.sizeOf(i).height * spc, "height", here);
    s.OffsetX = fitField<int16_t>(-pic.originX * g.density, "origin x", here);
    s.OffsetY = fitField<int16_t>(-pic.originY * g.density, "origin y", here);
    if (pic.slice) {
        const std::vector<double>& c = *pic.slice;
        s.Slice = swg::SliceRect{fitField<uint16_t>(c[0] * g.density, "slice left", here),
                                 fitField<uint16_t>(c[1] * g.density, "slice top", here),
                                 fitField<uint16_t>(c[2] * g.density, "slice right", here),
                                 fitField<uint16_t>(c[3] * g.density, "slice bottom", here)};
    }
    return s;
}

}  // namespace

// The scale is set before drawing, so the SVG renders in its own logical units at the wanted
// density. The SVG is opened anew on each call, which lets several threads draw the same picture
// at different densities without sharing a parsed document.
Bitmap PictureBuilder::rasterise(const assets::Picture& picture, double density, int width, int height) {
    assets::SvgPicture svg(picture.svgPath);
    Canvas canvas(width, height);
    cairo_scale(canvas.context(), density, density);
    svg.render(canvas.context());
    return canvas.bitmap();
}

std::vector<swg::TexturePageRecord> PictureBuilder::build(const assets::Catalog& catalog, int jobs,
                                                          std::vector<PageReport>* report) {
    // Pages in name order (the catalog keeps them by name); pictures in manifest order.
    std::vector<PageJob> pages;
    for (const auto& [name, page] : catalog.pages) {
        PageJob job;
        job.page = &page;
        for (const std::string& id : page.pictures) job.pictures.push_back(&catalog.picture(id));
        pages.push_back(std::move(job));
    }

    struct RasterTask {
        PageJob* page;
        size_t variant, picture;
    };
    // Tasks keep raw pointers to the elements of pages, so nothing may be added to that vector
    // from here on; a reallocation would leave them dangling.
    std::vector<RasterTask> tasks;
    for (PageJob& job : pages) {
        const std::string at = where(catalog, *job.page);
        const DensityGrid grid = DensityGrid::make(job.page->density, job.page->variants, at);
        std::vector<PackSize> sizes;
        for (const assets::Picture* pic : job.pictures)
            sizes.push_back({cells(pic->width, grid.cellsPerUnit()), cells(pic->height, grid.cellsPerUnit())});
        job.atlas = std::make_unique<Atlas>(grid, sizes, true, at);
        // Every slot exists before the threads start, so each task assigns its own bitmap and no
        // vector grows during the pass.
        job.rendered.assign(grid.variants.size(), std::vector<Bitmap>(job.pictures.size()));
        for (size_t v = 0; v < grid.variants.size(); ++v)
            for (size_t p = 0; p < job.pictures.size(); ++p) tasks.push_back({&job, v, p});
    }

    parallelFor(tasks.size(), jobs, [&](size_t i) {
        const RasterTask& t = tasks[i];
        const Atlas& atlas = *t.page->atlas;
        // The canvas covers the whole packed area, not just the picture: 10 cells at 3 pixels per
        // cell make 30 pixels.
        const int r = atlas.grid().pixelsPerCell[t.variant];
        const PackSize size = atlas.sizeOf(t.picture);
        t.page->rendered[t.variant][t.picture] =
            rasterise(*t.page->pictures[t.picture], atlas.grid().variants[t.variant], size.width * r, size.height * r);
    });

    struct EncodeTask {
        PageJob* page;
        size_t variant;
    };
    // Encoding starts only after the first parallelFor has joined its threads, since composing a
    // variant needs the bitmaps of all the page's pictures.
    std::vector<EncodeTask> encodes;
    for (PageJob& job : pages) {
        const Atlas& atlas = *job.atlas;
        const std::string at = where(catalog, *job.page);
        swg::TexturePageRecord& r = job.record;
        r.Name = job.page->name;
        r.Format = swg::TEXTURE_BGRA;
        r.Transparent = job.page->transparent;
        r.Density = static_cast<float>(job.page->density);
        r.Width = static_cast<uint16_t>(atlas.pageCells(0).width * atlas.grid().sourcePerCell);
        r.Height = static_cast<uint16_t>(atlas.pageCells(0).height * atlas.grid().sourcePerCell);
        // Sized before the tasks run, so that each one can assign its variant by index.
        r.Variants.resize(atlas.grid().variants.size());
        for (size_t p = 0; p < job.pictures.size(); ++p)
            r.SubTextures.push_back(subTexture(*job.pictures[p], atlas, p, at));
        for (size_t v = 0; v < r.Variants.size(); ++v) encodes.push_back({&job, v});
    }
    parallelFor(encodes.size(), jobs, [&](size_t i) {
        const EncodeTask& t = encodes[i];
        const Atlas& atlas = *t.page->atlas;
        const Bitmap image = atlas.compose(0, t.variant, t.page->rendered[t.variant]);
        t.page->record.Variants[t.variant] = swg::SwgWriter::bgraVariant(
            static_cast<float>(atlas.grid().variants[t.variant]), static_cast<uint16_t>(image.width),
            static_cast<uint16_t>(image.height), image.bgraBytes());
    });

    std::vector<swg::TexturePageRecord> out;
    for (PageJob& job : pages) {
        if (report) {
            const Atlas& atlas = *job.atlas;
            // The reported size uses the last variant's pixels per cell.
            const int r = atlas.grid().pixelsPerCell.back();
            report->push_back({job.page->name, atlas.pageCells(0).width * r, atlas.pageCells(0).height * r,
                               job.pictures.size(), atlas.fillRatio(0)});
        }
        out.push_back(std::move(job.record));
    }
    return out;
}

}  // namespace swgpack

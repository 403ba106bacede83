/*
 * Packs item sizes, given in grid cells, into pages once, then draws any page at any variant by
 * scaling that one layout. The constructor pads each size, lets RectPacker place the padded boxes
 * and moves each place inward to the content corner. compose() multiplies those places by the
 * variant's pixels per cell, so all variants share one arrangement.
 */
#include "Atlas.h"

#include <stdexcept>

namespace swgpack {

Atlas::Atlas(const DensityGrid& grid, const std::vector<PackSize>& sizes, bool onePage, const std::string& where)
    : grid_(grid), sizes_(sizes) {
    std::vector<PackSize> cells;
    // A 10x4 item asks for 13x7 cells: one border cell on each side plus one gap cell to the right
    // and below. Empty items still take 3x3.
    for (const PackSize& s : sizes) cells.push_back({s.width + 2 * Extrude + Gap, s.height + 2 * Extrude + Gap});
    const int maxCells = grid.maxCells(MaxPagePixels);
    if (onePage) {
        auto bin = RectPacker::packSmallestBin(cells, maxCells);
        if (!bin)
            throw std::runtime_error(where + ": the pictures do not fit one page of " + std::to_string(MaxPagePixels) +
                                     "x" + std::to_string(MaxPagePixels) + " pixels");
        pages_.push_back({bin->width, bin->height});
        pageOf_.assign(sizes.size(), 0);
        cellOf_ = bin->places;
    } else {
        try {
            RectPacker::MultiBin bins = RectPacker::packBins(cells, maxCells);
            pages_ = bins.bins;
            pageOf_ = bins.binOf;
            cellOf_ = bins.placeOf;
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(where + ": " + e.what());
        }
    }
    // The packer returned corners of the padded boxes. After this shift a box placed at (0, 0) has
    // its content at (1, 1).
    for (PackPlace& p : cellOf_) {
        p.x += Extrude;
        p.y += Extrude;
    }
}

double Atlas::fillRatio(size_t page) const {
    double used = 0;
    for (size_t i = 0; i < sizes_.size(); ++i)
        if (pageOf_[i] == int(page)) used += double(sizes_[i].width) * sizes_[i].height;
    return used / (double(pages_[page].width) * pages_[page].height);
}

// rendered is indexed by item over the whole atlas, not just this page. At 4 pixels per cell,
// content at cell (1, 1) lands on pixel (4, 4) with a 4 pixel border.
Bitmap Atlas::compose(size_t page, size_t variant, const std::vector<Bitmap>& rendered) const {
    const int r = grid_.pixelsPerCell[variant];
    Bitmap out(pages_[page].width * r, pages_[page].height * r);
    for (size_t i = 0; i < sizes_.size(); ++i) {
        if (pageOf_[i] != int(page)) continue;
        out.blitExtruded(rendered[i], cellOf_[i].x * r, cellOf_[i].y * r, Extrude * r);
    }
    return out;
}

}  // namespace swgpack

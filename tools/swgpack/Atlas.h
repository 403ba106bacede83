#pragma once
// Lays pictures (or glyphs) out on power-of-two pages of a density grid and
// composes each page variant from the pictures rendered at that variant.
// Every picture gets `Extrude` cells of its own edge pixels around it and
// `Gap` empty cells to its right and below, so linear filtering never mixes
// in a neighbour.

#include <string>
#include <vector>

#include "Bitmap.h"
#include "DensityGrid.h"
#include "RectPacker.h"

namespace swgpack {

class Atlas {
public:
    static constexpr int MaxPagePixels = 2048;
    static constexpr int Extrude = 1;
    static constexpr int Gap = 1;

    // sizes: each item's content size in grid cells. With onePage, every item
    // must fit one page (else std::runtime_error naming `where`).
    Atlas(const DensityGrid& grid, const std::vector<PackSize>& sizes, bool onePage, const std::string& where);

    const DensityGrid& grid() const { return grid_; }
    size_t pageCount() const { return pages_.size(); }
    PackSize pageCells(size_t page) const { return pages_[page]; }
    int pageOf(size_t item) const { return pageOf_[item]; }
    // Top-left of the item's content (inside its extruded border), in cells.
    PackPlace cellOf(size_t item) const { return cellOf_[item]; }
    PackSize sizeOf(size_t item) const { return sizes_[item]; }
    // Content cells over page cells.
    double fillRatio(size_t page) const;

    // The page at one variant: rendered[i] is item i drawn at that variant
    // (its size is the item's cells times the variant's pixels per cell).
    Bitmap compose(size_t page, size_t variant, const std::vector<Bitmap>& rendered) const;

private:
    DensityGrid grid_;
    std::vector<PackSize> sizes_;
    std::vector<PackSize> pages_;
    std::vector<int> pageOf_;
    std::vector<PackPlace> cellOf_;
};

}  // namespace swgpack

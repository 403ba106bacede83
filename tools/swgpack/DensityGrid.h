#pragma once
// The pixel grid shared by every rendering of one page. Pages are laid out
// once, in pixels of their lowest variant density; each variant is that
// layout scaled by a whole power of two, and the page's source pixels (the
// coordinates the file stores) are grid cells times `sourcePerCell`. So a
// picture's rectangle lands on whole pixels in every variant.

#include <string>
#include <vector>

namespace swgpack {

struct DensityGrid {
    double density = 1;              // source pixels per logical unit
    std::vector<double> variants;    // lowest first
    int sourcePerCell = 1;           // source pixels per grid cell
    std::vector<int> pixelsPerCell;  // per variant

    // Throws std::runtime_error (prefixed with `where`) unless every variant
    // and the source density are power-of-two multiples of the lowest variant.
    static DensityGrid make(double density, const std::vector<double>& variants, const std::string& where);

    double cellsPerUnit() const { return variants.front(); }
    // The largest grid side whose finest variant stays within maxPixels.
    int maxCells(int maxPixels) const { return maxPixels / pixelsPerCell.back(); }
};

}  // namespace swgpack

/*
 * Turns a source density and a list of variant densities into whole power-of-two ratios to the
 * first variant, rejecting anything else.
 */
#include "DensityGrid.h"

#include <cmath>
#include <stdexcept>

namespace swgpack {

namespace {

// The whole power of two that `value` is, or 0.
int powerOfTwo(double value) {
    const double rounded = std::round(value);
    // The tolerance absorbs rounding in the division. A ratio of 1 passes, while 0.5 fails, as
    // does 6, because 6 & 5 is 4.
    if (rounded < 1 || std::fabs(value - rounded) > 1e-9) return 0;
    const int n = static_cast<int>(rounded);
    return (n & (n - 1)) == 0 ? n : 0;
}

}  // namespace

DensityGrid DensityGrid::make(double density, const std::vector<double>& variants, const std::string& where) {
    if (variants.empty() || variants.front() <= 0) throw std::runtime_error(where + ": no variant densities");
    DensityGrid g;
    g.density = density;
    g.variants = variants;
    g.sourcePerCell = powerOfTwo(density / variants.front());
    if (g.sourcePerCell == 0)
        throw std::runtime_error(where + ": density " + std::to_string(density) +
                                 " must be a power-of-two multiple of the lowest variant");
    // Density 4 with variants 1 and 2 gives sourcePerCell 4 and pixelsPerCell {1, 2}. A variant
    // below the first has a ratio under 1 and is refused.
    for (double v : variants) {
        const int ratio = powerOfTwo(v / variants.front());
        if (ratio == 0)
            throw std::runtime_error(where + ": variant " + std::to_string(v) +
                                     " must be a power-of-two multiple of the lowest variant");
        g.pixelsPerCell.push_back(ratio);
    }
    return g;
}

}  // namespace swgpack

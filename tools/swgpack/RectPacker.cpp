/*
 * Packs rectangles by keeping a list of free areas that may overlap one another. An insert picks
 * the best free area, split cuts the used rectangle out of every area it touches, and prune
 * removes the redundant leftovers. The two static packers build on this: one tries power-of-two
 * bins from small to large with several placement orders, the other fills full-size bins and
 * passes each one's contents to the first to be shrunk.
 */
#include "RectPacker.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <stdexcept>
#include <string>

namespace swgpack {

RectPacker::RectPacker(int width, int height) : width_(width), height_(height) {
    free_.push_back({0, 0, width, height});
}

std::optional<PackPlace> RectPacker::insert(int width, int height) {
    // An empty rectangle succeeds even in a full bin and takes no space.
    if (width <= 0 || height <= 0) return PackPlace{0, 0};
    const Rect* best = nullptr;
    int bestShort = INT_MAX, bestLong = INT_MAX;
    for (const Rect& r : free_) {
        if (r.w < width || r.h < height) continue;
        const int leftW = r.w - width, leftH = r.h - height;
        const int shortSide = std::min(leftW, leftH), longSide = std::max(leftW, leftH);
        // For a 30x20 rectangle, a 100x25 area leaves 70 and 5, while a 40x40 area leaves 10 and
        // 20; the first wins with 5 against 10. The longer leftover settles ties, and after that
        // the earlier area stays, because the comparisons are strict.
        if (shortSide < bestShort || (shortSide == bestShort && longSide < bestLong)) {
            best = &r;
            bestShort = shortSide;
            bestLong = longSide;
        }
    }
    if (!best) return std::nullopt;
    // Copied out because best points into free_, which split replaces.
    const Rect used{best->x, best->y, width, height};
    split(used);
    prune();
    return PackPlace{used.x, used.y};
}

// Every free rectangle the new one overlaps is replaced by the (up to four)
// maximal rectangles around it.
void RectPacker::split(const Rect& u) {
    std::vector<Rect> next;
    next.reserve(free_.size() + 4);
    for (const Rect& f : free_) {
        // The comparisons are strict, so rectangles that merely share an edge do not overlap and
        // the free one is kept whole.
        const bool overlaps = u.x < f.x + f.w && u.x + u.w > f.x && u.y < f.y + f.h && u.y + u.h > f.y;
        if (!overlaps) {
            next.push_back(f);
            continue;
        }
        // Each strip keeps the full height or width of the free area, so strips overlap at the
        // corners. Placing 30x20 at the origin of a 100x100 bin leaves 70x100 on the right and
        // 100x80 below.
        if (u.x > f.x) next.push_back({f.x, f.y, u.x - f.x, f.h});
        if (u.x + u.w < f.x + f.w) next.push_back({u.x + u.w, f.y, f.x + f.w - (u.x + u.w), f.h});
        if (u.y > f.y) next.push_back({f.x, f.y, f.w, u.y - f.y});
        if (u.y + u.h < f.y + f.h) next.push_back({f.x, u.y + u.h, f.w, f.y + f.h - (u.y + u.h)});
    }
    free_ = std::move(next);
}

// Drops free rectangles that lie inside another (keeping the first of equals).
void RectPacker::prune() {
    auto inside = [](const Rect& a, const Rect& b) {
        return a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h;
    };
    std::vector<bool> drop(free_.size(), false);
    for (size_t i = 0; i < free_.size(); ++i) {
        for (size_t j = 0; j < free_.size() && !drop[i]; ++j) {
            // Areas already dropped can be passed over: whatever contains them also contains
            // everything inside them.
            if (i == j || drop[j] || !inside(free_[i], free_[j])) continue;
            const bool equal = inside(free_[j], free_[i]);
            if (!equal || j < i) drop[i] = true;
        }
    }
    std::vector<Rect> kept;
    for (size_t i = 0; i < free_.size(); ++i)
        if (!drop[i]) kept.push_back(free_[i]);
    free_ = std::move(kept);
}

namespace {

// Placement orders worth trying, each largest first by its own measure
// (longest side, area, height, width); ties keep the input order, so the
// result is repeatable.
std::vector<std::vector<size_t>> placementOrders(const std::vector<PackSize>& sizes) {
    using Key = long (*)(const PackSize&);
    // Where a key is shifted, the main measure sits in the high bits and the tie-breaker below it:
    // 30x20 sorts by 30 first, then by its area of 600.
    const Key keys[] = {
        [](const PackSize& s) { return long(std::max(s.width, s.height)) << 32 | long(s.width) * s.height; },
        [](const PackSize& s) { return long(s.width) * s.height; },
        [](const PackSize& s) { return long(s.height) << 32 | s.width; },
        [](const PackSize& s) { return long(s.width) << 32 | s.height; },
    };
    std::vector<std::vector<size_t>> orders;
    for (Key key : keys) {
        std::vector<size_t> order(sizes.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(sizes[a]) > key(sizes[b]); });
        orders.push_back(std::move(order));
    }
    return orders;
}

// Lists every pair of power-of-two sides, smallest area first. With maxSide 4, the area of 4 comes
// as 2x2, 4x1, 1x4. A limit that is no power of two is rounded down, so 100 stops at 64.
std::vector<PackSize> binSizes(int maxSide) {
    std::vector<PackSize> out;
    for (int w = 1; w <= maxSide; w *= 2)
        for (int h = 1; h <= maxSide; h *= 2) out.push_back({w, h});
    std::stable_sort(out.begin(), out.end(), [](const PackSize& a, const PackSize& b) {
        const long aa = long(a.width) * a.height, ab = long(b.width) * b.height;
        if (aa != ab) return aa < ab;
        const int da = std::abs(a.width - a.height), db = std::abs(b.width - b.height);
        if (da != db) return da < db;
        return a.width > b.width;
    });
    return out;
}

// Gives up at the first rectangle that does not fit. Places are stored under the original index,
// not in the order of insertion.
std::optional<std::vector<PackPlace>> tryBin(const std::vector<PackSize>& sizes, const std::vector<size_t>& order,
                                             int width, int height) {
    RectPacker packer(width, height);
    std::vector<PackPlace> places(sizes.size());
    for (size_t i : order) {
        auto place = packer.insert(sizes[i].width, sizes[i].height);
        if (!place) return std::nullopt;
        places[i] = *place;
    }
    return places;
}

}  // namespace

std::optional<RectPacker::Bin> RectPacker::packSmallestBin(const std::vector<PackSize>& sizes, int maxSide) {
    long area = 0;
    for (const PackSize& s : sizes) area += long(s.width) * s.height;
    const std::vector<std::vector<size_t>> orders = placementOrders(sizes);
    for (const PackSize& bin : binSizes(maxSide)) {
        // Bins smaller than the total area cannot succeed, so they are skipped without a trial: an
        // area of 600 starts at 1024, with 32x32. An empty list has area 0 and gets a 1x1 bin.
        if (long(bin.width) * bin.height < area) continue;
        for (const std::vector<size_t>& order : orders)
            if (auto places = tryBin(sizes, order, bin.width, bin.height)) return Bin{bin.width, bin.height, *places};
    }
    return std::nullopt;
}

RectPacker::MultiBin RectPacker::packBins(const std::vector<PackSize>& sizes, int maxSide) {
    MultiBin out;
    out.binOf.assign(sizes.size(), -1);
    out.placeOf.resize(sizes.size());
    for (const PackSize& s : sizes)
        if (s.width > maxSide || s.height > maxSide)
            throw std::runtime_error("a rectangle of " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                                     " exceeds the largest page (" + std::to_string(maxSide) + ")");
    // Once every size is known to fit an empty bin, the first one left always finds a place, so
    // each round shortens the list and the loop ends.
    std::vector<size_t> left = placementOrders(sizes).front();
    while (!left.empty()) {
        // Fill a full-size bin, then repack what it took into the smallest bin that holds it.
        RectPacker packer(maxSide, maxSide);
        std::vector<size_t> taken, rest;
        // A failed insert leaves the packer unchanged, so smaller rectangles later in the list can
        // still fill its gaps. Both lists keep the sorted order.
        for (size_t i : left) (packer.insert(sizes[i].width, sizes[i].height) ? taken : rest).push_back(i);
        std::vector<PackSize> takenSizes;
        for (size_t i : taken) takenSizes.push_back(sizes[i]);
        auto bin = packSmallestBin(takenSizes, maxSide);
        if (!bin) throw std::runtime_error("rectangle packing failed");  // the full-size bin held them in this order
        for (size_t k = 0; k < taken.size(); ++k) {
            // Read before the bin is appended below, so the count is this bin's index.
            out.binOf[taken[k]] = static_cast<int>(out.bins.size());
            out.placeOf[taken[k]] = bin->places[k];
        }
        out.bins.push_back({bin->width, bin->height});
        left = std::move(rest);
    }
    return out;
}

}  // namespace swgpack

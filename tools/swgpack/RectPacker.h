#pragma once
// A MaxRects rectangle packer (best short side fit, no rotation): keeps the
// list of maximal free rectangles of a bin, places each rectangle where the
// shorter leftover side is smallest, then splits and prunes the free list.
// Placement depends only on the sizes and their order, so packing is
// repeatable.

#include <cstdint>
#include <optional>
#include <vector>

namespace swgpack {

struct PackSize {
    int width = 0, height = 0;
};

struct PackPlace {
    int x = 0, y = 0;
};

class RectPacker {
public:
    RectPacker(int width, int height);

    // The top-left corner of a new rectangle of that size, or none when it fits nowhere.
    std::optional<PackPlace> insert(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    // Packs every size into one bin of the smallest power-of-two size (by
    // area, then the squarer, then the wider) up to maxSide on each side.
    // The places follow the order of sizes; none when they do not fit.
    struct Bin {
        int width = 0, height = 0;
        std::vector<PackPlace> places;
    };
    static std::optional<Bin> packSmallestBin(const std::vector<PackSize>& sizes, int maxSide);

    // Packs into as many bins of at most maxSide as needed, filling each in
    // turn, each then shrunk to its smallest power-of-two size. binOf[i] and
    // placeOf[i] give the bin and place of size i. Sizes larger than a bin
    // raise std::runtime_error.
    struct MultiBin {
        std::vector<PackSize> bins;
        std::vector<int> binOf;
        std::vector<PackPlace> placeOf;
    };
    static MultiBin packBins(const std::vector<PackSize>& sizes, int maxSide);

private:
    struct Rect {
        int x, y, w, h;
    };
    void split(const Rect& used);
    void prune();

    int width_, height_;
    std::vector<Rect> free_;
};

}  // namespace swgpack

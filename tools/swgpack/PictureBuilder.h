#pragma once
// Texture pages from assets/art/pages.json: every picture of a page is
// rasterised from its SVG at each variant density, packed onto one
// power-of-two page, and stored with its registration offset and nine-slice
// centre in the page's source pixels.

#include <string>
#include <vector>

#include "AssetCatalog.h"
#include "Bitmap.h"
#include "tools/swg/SwgRecords.h"

namespace swgpack {

struct PageReport {
    std::string name;
    int width = 0, height = 0;  // finest variant, pixels
    size_t pictures = 0;
    double fill = 0;
};

class PictureBuilder {
public:
    // Builds every page of the catalog in name order, rasterising and
    // compressing on up to `jobs` threads.
    static std::vector<swg::TexturePageRecord> build(const assets::Catalog& catalog, int jobs,
                                                     std::vector<PageReport>* report = nullptr);

    // One picture drawn at a pixel density into a canvas of the given size.
    static Bitmap rasterise(const assets::Picture& picture, double density, int width, int height);
};

}  // namespace swgpack

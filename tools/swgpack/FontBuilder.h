#pragma once
// Bitmap fonts from assets/fonts: for each font source, the glyphs of the
// characters the game shows in it (printable ASCII plus every character of
// its strings in every locale) are rendered from the font file at each
// variant density with the source's fill and outline, packed onto
// power-of-two pages, and stored with their metrics and the face's kerning.

#include <string>
#include <vector>

#include "AssetCatalog.h"
#include "tools/swg/SwgRecords.h"

namespace swgpack {

struct FontReport {
    std::string registryName;
    size_t glyphs = 0, kernings = 0, pages = 0;
};

class FontBuilder {
public:
    static std::vector<swg::FontRecord> build(const assets::Catalog& catalog, int jobs,
                                              std::vector<FontReport>* report = nullptr);

    // The characters a font needs, in code order.
    static std::u32string characters(const assets::Catalog& catalog, const assets::FontSource& font);
};

}  // namespace swgpack

#pragma once
// The style-sheet registry. The global sheet maps selector names to sheets;
// nested sheets fall back to the sheets that contain them and finally to
// the global sheet through their (weak) parent links. So that a nested sheet
// never outlives the root its fall-back runs through, the registry keeps the
// root of every sheet it hands out for as long as some part of that tree is
// still held outside it.

#include <vector>

#include "qob/Dict.h"
#include "qob/Value.h"

namespace qob {

class StyleManager {
public:
    StyleManager() = delete;

    static DictPtr Stylesheet;

    // Installs `stylesheet` as the global sheet, or a fresh built-in sheet with none.
    static void init(const DictPtr& stylesheet = nullptr);
    // A selector name (dotted paths reach nested sheets) gives the shared
    // sheet itself; a dictionary gives a new parentless copy; anything else,
    // or a name of no sheet, logs "Couldn't find stylesheet: " and gives none.
    // Null and undefined give none without a message.
    static DictPtr getStylesheet(const Value& styleselector);

    // The roots kept alive (the global sheet, earlier global sheets and
    // copies still in use).
    static size_t rootCount() { return Roots.size(); }

private:
    static void keepRoot(const DictPtr& root);
    static void dropUnusedRoots();
    static std::vector<DictPtr> Roots;
};

}  // namespace qob

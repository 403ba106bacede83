#pragma once
// The style-sheet registry. The global sheet maps selector names to sheets;
// nested sheets fall back to the sheets that contain them and finally to
// the global sheet through their (weak) parent links. Every sheet tree the
// registry hands out is marked with Dict::handOutWithChains, so a sheet read
// from it owns its fall-back: it keeps answering through the tree it came
// from after a new global sheet is installed or its copy is dropped.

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
};

}  // namespace qob

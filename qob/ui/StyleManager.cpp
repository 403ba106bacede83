/*
 * Turns a style selector into a sheet, installing the built-in global sheet on first use if init
 * has not run. Named sheets are shared, so changing one affects every widget using it, while
 * dictionary selectors are copied.
 */
#include "qob/ui/StyleManager.h"

#include "qob/Log.h"
#include "qob/Error.h"
#include "qob/ui/DefaultStyle.h"

namespace qob {

DictPtr StyleManager::Stylesheet;

namespace {

const char* const kNotFound = "Couldn't find stylesheet: ";

}  // namespace

void StyleManager::init(const DictPtr& stylesheet) {
    Stylesheet = stylesheet ? stylesheet : DefaultStyle::getDefaultStyle();
    Stylesheet->handOutWithChains();
}

DictPtr StyleManager::getStylesheet(const Value& styleselector) {
    if (!Stylesheet) init();
    if (styleselector.isNullish()) return nullptr;
    if (styleselector.isText() && !styleselector.asText().empty()) {
        Value found;
        try {
            found = Stylesheet->getProp(styleselector.asText());
        } catch (const Error&) {
            // A path through something other than a sheet names no sheet.
        }
        // A name that leads to a plain value, such as a number, counts as not found.
        if (found.isDict()) return found.asDict();
        Log::error(kNotFound + styleselector.asText());
        return nullptr;
    }
    // An empty name skips the lookup above and ends at the last error message.
    if (styleselector.isDict() || styleselector.isObject()) {
        DictPtr copy = Dict::fromObject(styleselector);
        if (copy) {
            copy->handOutWithChains();
            return copy;
        }
    }
    Log::error(kNotFound + styleselector.toString());
    return nullptr;
}

}  // namespace qob

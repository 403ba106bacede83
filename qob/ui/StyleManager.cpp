#include "qob/ui/StyleManager.h"

#include <algorithm>
#include <unordered_map>

#include "qob/Log.h"
#include "qob/Error.h"
#include "qob/ui/DefaultStyle.h"

namespace qob {

DictPtr StyleManager::Stylesheet;
std::vector<DictPtr> StyleManager::Roots;

namespace {

const char* const kNotFound = "Couldn't find stylesheet: ";

// How often each dictionary of a tree is referenced from inside the tree.
void countInTree(const Dict& d, std::unordered_map<const Dict*, long>& refs) {
    for (const auto& [key, value] : d) {
        if (!value.isDict()) continue;
        DictPtr child = value.asDict();
        if (refs[child.get()]++ == 0) countInTree(*child, refs);
    }
}

// Whether some dictionary of the tree is held from outside it; `held`
// counts the references of `d` that are ours (the registry's, the walk's).
bool heldOutside(const Dict& d, long useCount, long held, const std::unordered_map<const Dict*, long>& refs,
                 std::unordered_map<const Dict*, bool>& seen) {
    if (seen[&d]) return false;
    seen[&d] = true;
    auto it = refs.find(&d);
    long inTree = it == refs.end() ? 0 : it->second;
    if (useCount - held > inTree) return true;
    for (const auto& [key, value] : d) {
        if (!value.isDict()) continue;
        DictPtr child = value.asDict();  // one more reference while we look
        if (heldOutside(*child, child.use_count(), 1, refs, seen)) return true;
    }
    return false;
}

}  // namespace

void StyleManager::init(const DictPtr& stylesheet) {
    Stylesheet = stylesheet ? stylesheet : DefaultStyle::getDefaultStyle();
    keepRoot(Stylesheet);
}

void StyleManager::keepRoot(const DictPtr& root) {
    dropUnusedRoots();
    if (std::find(Roots.begin(), Roots.end(), root) == Roots.end()) Roots.push_back(root);
}

void StyleManager::dropUnusedRoots() {
    std::erase_if(Roots, [](const DictPtr& root) {
        if (root == Stylesheet) return false;
        std::unordered_map<const Dict*, long> refs;
        std::unordered_map<const Dict*, bool> seen;
        countInTree(*root, refs);
        return !heldOutside(*root, root.use_count(), 1, refs, seen);
    });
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
        if (found.isDict()) return found.asDict();
        Log::error(kNotFound + styleselector.asText());
        return nullptr;
    }
    if (styleselector.isDict() || styleselector.isObject()) {
        DictPtr copy = Dict::fromObject(styleselector);
        if (copy) {
            keepRoot(copy);
            return copy;
        }
    }
    Log::error(kNotFound + styleselector.toString());
    return nullptr;
}

}  // namespace qob

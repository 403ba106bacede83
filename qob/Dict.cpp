/*
 * Keeps a dictionary's own entries in a hash map and falls back to a weakly held parent when a
 * name is missing. The own-entry methods here drop expired weak keys before they touch the map;
 * get, has and getOne build on that and recurse into the parent, while getAncestors and flatten
 * walk the chain in a loop. In a marked tree, nested dictionaries leave through handOut, which
 * adds ownership of the chain, and come back through set, which takes it off. Somebody else must
 * hold a parent for as long as its children should fall back to it.
 */
#include "qob/Dict.h"

#include <algorithm>
#include <cmath>

#include "qob/Error.h"
#include "runtime/NativeApp.h"

namespace qob {

Dict::Dict(const DictPtr& parentDict, bool weakKeys) : __Parent__(parentDict), weakKeys_(weakKeys) {}

void Dict::purgeWeakKeys() const {
    if (!weakKeys_) return;
    // A use count of 1 means that the map's own copy of the key is the last one. Const readers may
    // erase here because entries_ is mutable.
    std::erase_if(entries_, [](const Map::value_type& e) { return e.first.useCount() == 1; });
}

// lock() gives an empty pointer, not an exception, for a dictionary that no shared pointer owns;
// setProp then creates children without a parent.
DictPtr Dict::self() { return weak_from_this().lock(); }

void Dict::handOutWithChains() {
    // Raw pointers suffice: the entry a nested dictionary was found in holds it, and the walk
    // changes no entries. Dictionaries inside arrays are not reached.
    std::vector<Dict*> todo{this};
    while (!todo.empty()) {
        Dict* d = todo.back();
        todo.pop_back();
        if (d->handsOutChains_) continue;  // also ends a cycle of containers
        d->handsOutChains_ = true;
        for (const auto& e : d->entries_) {
            if (e.second.isDict()) todo.push_back(e.second.asDict().get());
        }
    }
}

// The pointer handed out shares one owner with the dictionary's parent
// chain, so holding it holds everything its look-ups fall back to. The tree
// itself keeps its ordinary pointers: nothing in it owns the chain.
Value Dict::handOut(Value v) const {
    if (!handsOutChains_ || !v.isDict()) return v;
    DictPtr d = v.asDict();
    auto chain = std::make_shared<std::vector<DictPtr>>();
    chain->reserve(4);  // sheets nest a few levels deep
    for (DictPtr link = d; link; link = link->parent()) chain->push_back(link);
    // Points at d but shares ownership of the vector. For a leaf in mid in root the vector is
    // {leaf, mid, root}, so d itself is kept alive too.
    return Value(DictPtr(chain, d.get()));
}

// The plain pointer from the tree, without the cost of building a chain; getProp steps through its
// path with it.
Value Dict::stored(const Value& key) const {
    purgeWeakKeys();
    auto it = entries_.find(key);
    return it == entries_.end() ? Value() : it->second;
}

Value Dict::at(const Value& key) const { return handOut(stored(key)); }

void Dict::set(const Value& key, Value value) {
    purgeWeakKeys();
    if (handsOutChains_ && value.isDict()) {
        // A dictionary handed out with its chain is stored as its plain self:
        // otherwise a tree holding it could come to own itself.
        DictPtr stored = value.asDict();
        // weak_from_this leads back to the owner the dictionary was created with, not to the chain
        // vector the incoming pointer may share.
        if (DictPtr plain = stored->weak_from_this().lock()) value = Value(plain);
        stored->handOutWithChains();
    }
    entries_.insert_or_assign(key, std::move(value));
}

// The reference bypasses both handOut and the unwrapping in set. It survives rehashing, but not
// the removal of its entry, which with weak keys a later purge can cause.
Value& Dict::operator[](const Value& key) {
    purgeWeakKeys();
    return entries_[key];
}

bool Dict::remove(const Value& key) {
    purgeWeakKeys();
    return entries_.erase(key) > 0;
}

bool Dict::contains(const Value& key) const {
    purgeWeakKeys();
    return entries_.count(key) > 0;
}

size_t Dict::size() const {
    purgeWeakKeys();
    return entries_.size();
}

// Purging here lets a range-for start without expired keys. With weak keys, a call inside the loop
// that purges may erase the entry the loop stands on.
Dict::Map::const_iterator Dict::begin() const {
    purgeWeakKeys();
    return entries_.begin();
}

std::vector<Value> Dict::keys() const {
    std::vector<Value> out;
    for (const auto& e : *this) out.push_back(e.first);
    return out;
}

std::vector<Value> Dict::values() const {
    std::vector<Value> out;
    for (const auto& e : *this) out.push_back(handOut(e.second));
    return out;
}

namespace {

// Null counts as a container because convert answers nullptr for it, which the caller then stores
// as null.
bool isContainer(const Value& v) { return v.isArray() || v.isDict() || v.isNull(); }

// `path` holds the containers being converted, so a cycle ends in null
// instead of recursing without end.
DictPtr convert(const Value& obj, std::vector<const void*>& path) {
    // A value that is neither nullish nor a container passes through and gives an empty
    // dictionary, since neither branch below runs for it.
    if (obj.isNullish()) return nullptr;
    auto result = Dict::create();
    const void* id =
        obj.isArray() ? static_cast<const void*>(obj.asArray().get()) : static_cast<const void*>(obj.asDict().get());
    if (std::find(path.begin(), path.end(), id) != path.end()) return nullptr;
    path.push_back(id);
    auto store = [&](const Value& key, const Value& value) {
        if (isContainer(value)) {
            DictPtr child = convert(value, path);
            if (child) {
                child->setParent(result);
                result->set(key, child);
            } else {
                result->set(key, Value::null());
            }
        } else {
            result->set(key, value);
        }
    };
    if (auto array = obj.asArray()) {
        for (size_t i = 0; i < array->size(); ++i) store(Value(i), (*array)[i]);
    } else if (auto dict = obj.asDict()) {
        for (const auto& e : *dict) store(e.first, e.second);
    }
    // Only the containers on the current path are remembered, so one that occurs in two branches
    // is converted twice, into separate dictionaries.
    path.pop_back();
    return result;
}

// There is at least one piece, so callers may use back(): "" gives one empty piece and "a..b"
// gives "a", "" and "b". The pieces are views into the locator's text.
std::vector<std::string_view> splitDots(std::string_view locator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        size_t dot = locator.find('.', start);
        if (dot == std::string_view::npos) {
            pieces.push_back(locator.substr(start));
            return pieces;
        }
        pieces.push_back(locator.substr(start, dot - start));
        start = dot + 1;
    }
}

const char* const kNotADictionary = "Path segment is not a dictionary: ";

}  // namespace

DictPtr Dict::fromObject(const Value& obj) {
    std::vector<const void*> path;
    return convert(obj, path);
}

Value Dict::get(const Value& name, const Value& def) const {
    purgeWeakKeys();
    auto it = entries_.find(name);
    // An own entry ends the search even when it holds null or undefined; def is used only when the
    // whole chain lacks the name. The dictionary that holds the value hands it out.
    if (it != entries_.end()) return handOut(it->second);
    DictPtr p = parent();
    return p ? p->get(name, def) : def;
}

bool Dict::has(const Value& name) const {
    if (contains(name)) return true;
    DictPtr p = parent();
    return p && p->has(name);
}

Value Dict::getProp(std::string_view locator, const Value& def) const {
    auto pieces = splitDots(locator);
    const Dict* current = this;
    DictPtr hold;  // keeps the dictionary reached alive
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        Value v = current->stored(Value(pieces[i]));  // only the end of the path is handed out
        // A missing segment ends the walk early, and the last piece is then looked up from the
        // dictionary reached. With no "x" in "a", "a.x.c" gives the "c" of "a" or of its
        // ancestors.
        if (v.isNullish()) break;
        if (!v.isDict()) throw TypeError(kNotADictionary + std::string(pieces[i]));
        hold = v.asDict();
        current = hold.get();
    }
    return current->get(Value(pieces.back()), def);
}

void Dict::setProp(std::string_view locator, const Value& val) {
    auto pieces = splitDots(locator);
    Dict* current = this;
    DictPtr hold;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        Value key(pieces[i]);
        // Only own entries count, so a path never leads into a parent's dictionary. Once one
        // segment is created the later ones are new too, so the TypeError comes before anything is
        // added.
        Value v = current->at(key);
        if (v.isDict()) {
            hold = v.asDict();
        } else if (v.isNullish()) {
            auto child = Dict::create(current->self());
            current->set(key, child);
            hold = child;
        } else {
            throw TypeError(kNotADictionary + std::string(pieces[i]));
        }
        current = hold.get();
    }
    current->set(Value(pieces.back()), val);
}

Value Dict::getOne(const Value& name, const Value& def) const {
    if (contains(name)) {
        Value v = at(name);
        auto array = v.asArray();
        if (!array) return v;
        // An empty own array gives undefined; neither the parent nor def is asked.
        if (array->empty()) return Value();
        auto n = static_cast<double>(array->size());
        auto index = static_cast<size_t>(std::floor(runtime::NativeApp::get().random() * n));
        // With 3 elements, a random 0.7 gives floor(2.1) = 2, the last one. The min keeps the
        // index in range should the product reach the size.
        return (*array)[std::min(index, array->size() - 1)];
    }
    DictPtr p = parent();
    return p ? p->getOne(name, def) : def;
}

void Dict::add(const Value& name, const Value& value) {
    if (!contains(name)) {
        set(name, value);
        return;
    }
    Value current = at(name);
    // A fresh array leaves the one stored before unchanged for whoever still holds it. Adding 1,
    // then 2, then [3, 4] gives 1, then [1, 2], then [1, 2, 3, 4].
    auto combined = std::make_shared<Array>();
    if (auto a = current.asArray()) {
        *combined = *a;
    } else {
        combined->push_back(current);
    }
    if (auto more = value.asArray()) {
        combined->insert(combined->end(), more->begin(), more->end());
    } else {
        combined->push_back(value);
    }
    set(name, combined);
}

void Dict::removeOne(const Value& name, const Value& value) {
    if (!contains(name)) return;
    Value current = at(name);
    if (auto a = current.asArray()) {
        auto it = std::find_if(a->begin(), a->end(), [&](const Value& e) { return e.strictEquals(value); });
        // Edits the stored array in place, first match only. An array that becomes empty stays as
        // the entry, so the name still hides the parent's.
        if (it != a->end()) a->erase(it);
    } else if (current.looseEquals(value)) {
        remove(name);
    }
}

Value Dict::getAncestors(const Value& key) const {
    auto result = std::make_shared<Array>();
    if (contains(key)) result->push_back(at(key));
    for (DictPtr p = parent(); p; p = p->parent()) {
        if (p->contains(key)) result->push_back(p->at(key));
    }
    // The walk collects the nearest value first; reversing puts the own value last.
    std::reverse(result->begin(), result->end());
    return Value(result);
}

DictPtr Dict::flatten() const {
    std::vector<const Dict*> chain{this};
    std::vector<DictPtr> hold;
    for (DictPtr p = parent(); p; p = p->parent()) {
        hold.push_back(p);
        chain.push_back(p.get());
    }
    auto result = Dict::create();
    // Runs from the farthest ancestor to this dictionary, so nearer entries overwrite: parent
    // {x:1, y:2} and own {x:3} give {x:3, y:2}. Nested dictionaries are shared, not copied.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (const auto& e : **it) result->set(e.first, e.second);
    }
    return result;
}

std::string Dict::toString() const { return "Dict(" + toStringRaw() + ")"; }

std::string Dict::toStringRaw() const {
    std::vector<std::string> items;
    for (const auto& e : *this) items.push_back(e.first.toString() + ":" + e.second.toString());
    // Whole items are compared, colon included: "a1:2" comes before "a:1" because "1" sorts below
    // ":". sortedEntries compares keys alone and puts "a" first.
    std::sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) { return lessUtf16(a, b); });
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) text += ", ";
        text += items[i];
    }
    return text;
}

// The pointers lead into entries_ and hold until their entry is erased. Keys with equal text, such
// as the number 1 and the text "1", keep their iteration order.
std::vector<const Dict::Map::value_type*> Dict::sortedEntries() const {
    std::vector<std::pair<std::string, const Map::value_type*>> keyed;
    for (const auto& e : *this) keyed.emplace_back(e.first.toString(), &e);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return lessUtf16(a.first, b.first); });
    std::vector<const Map::value_type*> out;
    for (const auto& k : keyed) out.push_back(k.second);
    return out;
}

void Dict::writeStringProps(runtime::ByteArray& output) const {
    // Everything is encoded first, so a failing entry leaves the output untouched.
    runtime::ByteArray block;
    auto entries = sortedEntries();
    block.writeInt(static_cast<int32_t>(entries.size()));
    for (const auto* e : entries) {
        if (e->second.isNullish()) throw TypeError("Parameter value must be non-null.");
        block.writeUTF(e->first.toString());
        block.writeUTF(e->second.toString());
    }
    output.writeBytes(block);
}

void Dict::readStringProps(runtime::ByteArray& input) {
    uint32_t count = input.readUnsignedInt();
    for (uint32_t i = 0; i < count; ++i) {
        // Key and value are read in separate statements because the evaluation order of arguments
        // within one call is not fixed. Existing entries stay unless a pair has the same key.
        std::string key = input.readUTF();
        std::string value = input.readUTF();
        set(Value(std::move(key)), Value(std::move(value)));
    }
}

}  // namespace qob

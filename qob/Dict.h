#pragma once
// The framework dictionary: keys of any value kind (texts by content,
// numbers by value, the rest by identity), an optional parent that look-ups
// fall back to, dotted paths into nested dictionaries, multi-value entries,
// conversion from a generic value tree, a sorted text form and a byte form
// for string-to-string tables.
//
// Own entries are reached by plain indexing (at, set, operator[], remove,
// contains, iteration); get, has, getOne, getAncestors and flatten follow the
// parent chain. A dictionary never owns its parent: __Parent__ is weak.
// Nested dictionaries made by fromObject and setProp get their container as
// parent when the container is held by a shared pointer (Dict::create).
// A tree marked with handOutWithChains (style sheets) gives each nested
// dictionary read from it its parent chain to hold, so that one kept on its
// own still falls back as it did inside the tree.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qob/Value.h"
#include "runtime/ByteArray.h"

namespace qob {

class Dict : public std::enable_shared_from_this<Dict> {
public:
    using Map = std::unordered_map<Value, Value, ValueHash>;

    explicit Dict(const DictPtr& parentDict = nullptr, bool weakKeys = false);
    virtual ~Dict() = default;
    Dict(const Dict&) = delete;
    Dict& operator=(const Dict&) = delete;

    static DictPtr create(const DictPtr& parentDict = nullptr, bool weakKeys = false) {
        return std::make_shared<Dict>(parentDict, weakKeys);
    }

    // The parent for look-ups, or empty.
    std::weak_ptr<Dict> __Parent__;
    DictPtr parent() const { return __Parent__.lock(); }
    void setParent(const DictPtr& parentDict) { __Parent__ = parentDict; }
    bool weakKeys() const { return weakKeys_; }

    // From now on a dictionary read from this one or from one nested in it
    // (at, get, getProp, getOne, values; not iteration or operator[]) comes
    // as a pointer that also owns its parent chain. Dictionaries stored in it
    // later by set or setProp follow the rule too; set stores a handed-out
    // pointer as the plain one, so a tree never comes to own itself. (Assigning
    // one through operator[] inside its own chain would.)
    void handOutWithChains();

    // --- own entries --------------------------------------------------------
    // The own value of `key`, undefined when absent.
    Value at(const Value& key) const;
    void set(const Value& key, Value value);
    // Creates an undefined entry when absent.
    Value& operator[](const Value& key);
    // True when an entry was deleted.
    bool remove(const Value& key);
    bool contains(const Value& key) const;
    size_t size() const;
    bool empty() const { return size() == 0; }
    void clear() { entries_.clear(); }
    Map::const_iterator begin() const;
    Map::const_iterator end() const { return entries_.end(); }
    std::vector<Value> keys() const;
    std::vector<Value> values() const;

    // --- look-ups through the parent chain --------------------------------
    // A null or undefined input gives nullptr. Arrays become dictionaries
    // keyed by their indices; nested containers get their container as parent.
    static DictPtr fromObject(const Value& obj);
    Value get(const Value& name, const Value& def = Value()) const;
    bool has(const Value& name) const;
    // Raises TypeError when a path segment holds something other than a
    // dictionary or null.
    Value getProp(std::string_view locator, const Value& def = Value()) const;
    void setProp(std::string_view locator, const Value& val);
    // Like get, but an array gives one of its elements at random.
    Value getOne(const Value& name, const Value& def = Value()) const;
    // Multi-value entries: see the .cpp.
    void add(const Value& name, const Value& value);
    void removeOne(const Value& name, const Value& value);
    // Every value of `key` along the chain, farthest ancestor first.
    Value getAncestors(const Value& key) const;
    // A parentless copy of everything visible through the chain.
    DictPtr flatten() const;

    // --- text and byte forms ------------------------------------------------
    // "Dict(" + toStringRaw() + ")".
    std::string toString() const;
    // "key:value" of each own entry in UTF-16 code-unit order, joined by ", ".
    std::string toStringRaw() const;
    // A u32 count, then for each own entry in key order a UTF text key and a
    // UTF text value. A null value or a text over 65535 bytes raises an error
    // and writes nothing.
    void writeStringProps(runtime::ByteArray& output) const;
    // Reads the count's pairs into this dictionary. A stream that ends early
    // raises EOFError; the pairs read before stay stored.
    void readStringProps(runtime::ByteArray& input);

private:
    // Own entries sorted by key text.
    std::vector<const Map::value_type*> sortedEntries() const;
    // With weak keys on: forget entries whose shared key nobody else holds.
    void purgeWeakKeys() const;
    DictPtr self();
    // The own value of `key` as stored, and `v` as this dictionary hands it
    // out (see handOutWithChains).
    Value stored(const Value& key) const;
    Value handOut(Value v) const;

    mutable Map entries_;
    bool weakKeys_ = false;
    bool handsOutChains_ = false;
};

}  // namespace qob

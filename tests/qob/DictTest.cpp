/*
 * Exercises a dictionary that looks up missing keys in a parent: reads through the chain, trees
 * built from nested input, dotted paths, entries with several values, text and byte forms, and
 * lifetimes. Reads such as get and getProp climb the parents, while at and contains stop at the
 * dictionary's own entries, and several tests set the two side by side. A child does not keep its
 * parent alive, so tests hold parents in locals while they read, except where the tree is marked
 * with handOutWithChains.
 */
#include "qob/Dict.h"

#include <gtest/gtest.h>

#include <set>

#include "qob/Error.h"
#include "runtime/NativeApp.h"

using qob::Dict;
using qob::DictPtr;
using qob::Value;

namespace {

// Turns each element into text so that a whole array can be compared at once. The value has to be
// an array, since the result of asArray is dereferenced directly.
std::vector<std::string> texts(const Value& array) {
    std::vector<std::string> out;
    for (const auto& v : *array.asArray()) out.push_back(v.toString());
    return out;
}

}  // namespace

TEST(Dict, NullEntryIsPresentAndParentChainFallsBack) {
    auto parent = Dict::create();
    parent->set("p", "from parent");
    parent->set(3, "three");
    auto d = Dict::create(parent);
    d->set("n", Value::null());
    // A stored null counts as an entry, so the default 5 is not used; a default only replaces a
    // key that the whole chain lacks.
    EXPECT_TRUE(d->get("n", 5).isNull());
    EXPECT_TRUE(d->has("n"));
    EXPECT_EQ(d->get("p").toString(), "from parent");
    EXPECT_EQ(d->get(3.0).toString(), "three");  // numbers are keys by value
    EXPECT_TRUE(d->has("p"));
    EXPECT_FALSE(d->contains("p"));  // plain indexing sees own entries only
    EXPECT_EQ(d->get("missing", 5).toInt(), 5);
    EXPECT_TRUE(d->at("p").isUndefined());
}

TEST(Dict, ParentIsNotOwned) {
    auto d = Dict::create();
    {
        auto parent = Dict::create();
        parent->set("k", 1);
        d->setParent(parent);
        EXPECT_EQ(d->get("k").toInt(), 1);
    }
    // The last shared pointer to the parent went with the block. The link then reads as null, and
    // a lookup finds nothing instead of reaching a destroyed object.
    EXPECT_EQ(d->parent(), nullptr);
    EXPECT_TRUE(d->get("k").isUndefined());
}

TEST(Dict, FromObjectBuildsATreeOfParents) {
    auto inner = Dict::create();
    inner->set("b", 1);
    auto outer = Dict::create();
    outer->set("a", inner);
    outer->set("c", 2);
    outer->set("list", Value::array({"x", Value::null()}));
    outer->set("none", Value::null());

    DictPtr root = Dict::fromObject(outer);
    ASSERT_TRUE(root);
    DictPtr a = root->at("a").asDict();
    ASSERT_TRUE(a);
    EXPECT_NE(a, inner);  // a new tree
    // "c" is stored only at the root. It is found from here because each nested dictionary gets
    // the enclosing one as its parent.
    EXPECT_EQ(a->get("c").toInt(), 2);
    EXPECT_EQ(root->getProp("a.c").toInt(), 2);
    EXPECT_EQ(root->getProp("a.b").toInt(), 1);
    // An array becomes a dictionary keyed by index, and its null element still takes up key 1.
    DictPtr list = root->at("list").asDict();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->at(0).toString(), "x");
    EXPECT_TRUE(list->contains(1));
    EXPECT_TRUE(root->contains("none"));
    EXPECT_EQ(Dict::fromObject(Value::null()), nullptr);
    EXPECT_EQ(inner->parent(), nullptr);  // the input is left alone

    // A cycle in the input ends in null rather than recursing forever.
    auto cyclic = Dict::create();
    cyclic->set("self", cyclic);
    DictPtr converted = Dict::fromObject(cyclic);
    EXPECT_TRUE(converted->at("self").isNull());
    // The dictionary holds a shared pointer to itself, so it would never be freed unless the entry
    // is removed.
    cyclic->clear();
}

TEST(Dict, DottedPaths) {
    auto d = Dict::create();
    d->set("y", "top");
    // There is no "x", so the lookup goes on in the same dictionary with "y" and finds "top".
    EXPECT_EQ(d->getProp("x.y").toString(), "top");  // missing segment stays here
    d->setProp("p.q.r", 7);
    EXPECT_EQ(d->getProp("p.q.r").toInt(), 7);
    DictPtr p = d->at("p").asDict();
    DictPtr q = p->at("q").asDict();
    EXPECT_EQ(p->parent(), d);
    EXPECT_EQ(q->parent(), p);
    // q has no "y", nor has its parent p, so the value comes from d two levels up.
    EXPECT_EQ(d->getProp("p.q.y").toString(), "top");  // through the parents
    // "zz" is missing, so the search stays in p. The "r" stored in q is below p, not above it, and
    // the default is returned.
    EXPECT_EQ(d->getProp("p.zz.r", "def").toString(), "def");

    d->set("n", 5);
    // An existing value that is not a dictionary cannot be stepped into, unlike a missing segment,
    // so reading and writing both throw.
    EXPECT_THROW(d->getProp("n.x"), qob::TypeError);
    EXPECT_THROW(d->setProp("n.x", 1), qob::TypeError);
}

TEST(Dict, MultiValueEntries) {
    Dict d;
    auto held = Value::array({3, 4});
    d.add("k", 1);
    d.add("k", 2);
    // Adding an array appends its elements one by one instead of nesting it: 1,2 and 3,4 become a
    // flat list of four.
    d.add("k", held);
    EXPECT_EQ(d.at("k").toString(), "1,2,3,4");
    EXPECT_EQ(held.asArray()->size(), 2u);  // not changed
    d.removeOne("k", 2);
    EXPECT_EQ(d.at("k").toString(), "1,3,4");
    d.removeOne("k", 9);
    EXPECT_EQ(d.at("k").toString(), "1,3,4");

    d.set("s", 5);
    d.removeOne("s", 6);
    EXPECT_TRUE(d.contains("s"));
    d.removeOne("s", "5");  // loosely equal
    EXPECT_FALSE(d.contains("s"));

    d.set("one", Value::array({1}));
    // Removing the last element leaves an empty array under the key, while a matching single
    // value, as with "s" above, takes its key along.
    d.removeOne("one", 1);
    EXPECT_TRUE(d.at("one").isArray());
    EXPECT_TRUE(d.at("one").asArray()->empty());
}

TEST(Dict, GetOnePicksEveryElement) {
    // A fixed seed makes the 200 draws repeatable. With three choices the chance of missing one in
    // so many draws is negligible anyway.
    runtime::NativeApp::get().seedRandom(7);
    auto parent = Dict::create();
    parent->set("choice", Value::array({"a", "b", "c"}));
    auto d = Dict::create(parent);
    d->set("plain", 4);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) seen.insert(d->getOne("choice").toString());
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
    EXPECT_EQ(d->getOne("plain").toInt(), 4);
    EXPECT_EQ(d->getOne("none", "def").toString(), "def");
}

TEST(Dict, AncestorsAndFlatten) {
    auto grand = Dict::create();
    grand->set("k", "g");
    grand->set("only", 1);
    auto parent = Dict::create(grand);
    parent->set("only", 2);
    auto d = Dict::create(parent);
    d->set("k", "s");
    // The values run from the farthest ancestor to the dictionary itself. The parent in between
    // has no "k" and adds nothing.
    EXPECT_EQ(texts(d->getAncestors("k")), (std::vector<std::string>{"g", "s"}));
    EXPECT_TRUE(d->getAncestors("none").asArray()->empty());

    DictPtr flat = d->flatten();
    EXPECT_EQ(flat->parent(), nullptr);
    // The nearest value wins: "s" hides "g", and the parent's 2 hides the grandparent's 1.
    EXPECT_EQ(flat->toString(), "Dict(k:s, only:2)");
}

TEST(Dict, SortedTextForm) {
    Dict d;
    EXPECT_EQ(d.toString(), "Dict()");
    d.set("b", 2);
    d.set("A", 1);
    EXPECT_EQ(d.toString(), "Dict(A:1, b:2)");
    auto nested = Dict::create();
    nested->set("x", true);
    d.set("c", nested);
    EXPECT_EQ(d.toStringRaw(), "A:1, b:2, c:Dict(x:true)");
}

TEST(Dict, StringTableBytes) {
    Dict d;
    d.set("b", "x");
    d.set("a", "");
    runtime::ByteArray out;
    d.writeStringProps(out);
    // Four bytes hold the count 2, then each key and value follows a two-byte length, high byte
    // first. The keys are sorted, so "a" precedes "b" although it was set later, and its empty
    // value is just the length 0.
    std::vector<uint8_t> expected{0, 0, 0, 2, 0, 1, 'a', 0, 0, 0, 1, 'b', 0, 1, 'x'};
    EXPECT_EQ(out.bytes(), expected);

    Dict back;
    back.set("a", "old");
    back.set("keep", "me");
    // Writing leaves the position at the end, so it must go back to the start before reading.
    // Reading merges: "a" is overwritten by the empty text, and "keep" survives.
    out.setPosition(0);
    back.readStringProps(out);
    EXPECT_EQ(back.toString(), "Dict(a:, b:x, keep:me)");
}

TEST(Dict, StringTableErrors) {
    // Numbers are written in their text form; a null value is refused and
    // leaves the output as it was.
    Dict d;
    d.set(1, 2.5);
    d.set("n", Value::null());
    runtime::ByteArray out;
    // This byte, written beforehand, lets the checks below see that a refused table neither adds
    // to the output nor clears it.
    out.writeByte(9);
    EXPECT_THROW(d.writeStringProps(out), qob::Error);
    EXPECT_EQ(out.length(), 1u);
    d.remove("n");
    // A two-byte length reaches 65535 at most, so a text of 70000 bytes cannot be written.
    d.set("long", std::string(70000, 'z'));
    EXPECT_THROW(d.writeStringProps(out), qob::Error);
    EXPECT_EQ(out.length(), 1u);

    // A stream that ends inside the second pair keeps the first.
    runtime::ByteArray in;
    // The count promises three pairs, but the data stops after the second key.
    in.writeInt(3);
    in.writeUTF("k1");
    in.writeUTF("v1");
    in.writeUTF("k2");
    in.setPosition(0);
    Dict r;
    EXPECT_THROW(r.readStringProps(in), qob::EOFError);
    EXPECT_EQ(r.toString(), "Dict(k1:v1)");
}

TEST(Dict, WeakKeysDropUnreferencedKeys) {
    Dict weak(nullptr, true);
    auto key = Dict::create();
    weak.set(key, 1);
    weak.set("text", 2);
    EXPECT_EQ(weak.size(), 2u);
    // This was the only strong reference to the key, so its entry no longer counts. The text key
    // has no such lifetime and stays.
    key.reset();
    EXPECT_EQ(weak.size(), 1u);
    EXPECT_TRUE(weak.contains("text"));
}

TEST(Dict, MarkedTreeHandsOutNestedDictionariesWithTheirChain) {
    // Through every read a sheet is handed out by, and for a sheet stored after the mark.
    auto build = [] {
        DictPtr root = Dict::create();
        root->set("colour", 7);
        root->setProp("a.b", 1);
        return root;
    };
    using Read = DictPtr (*)(const DictPtr&);
    // Each entry fetches a nested dictionary by a different route. The lambdas capture nothing,
    // which lets them convert to the plain function pointer Read.
    const std::pair<const char*, Read> reads[] = {
        {"at", [](const DictPtr& r) { return r->at("a").asDict(); }},
        {"get", [](const DictPtr& r) { return r->get("a").asDict(); }},
        {"getProp", [](const DictPtr& r) { return r->getProp("a").asDict(); }},
        {"getOne", [](const DictPtr& r) { return r->getOne("a").asDict(); }},
        {"values",
         [](const DictPtr& r) {
             for (const Value& v : r->values()) {
                 if (v.isDict()) return v.asDict();
             }
             return DictPtr();
         }},
        {"set after the mark",
         [](const DictPtr& r) {
             DictPtr later = Dict::create();
             later->setParent(r);
             r->set("later", later);
             return r->at("later").asDict();
         }},
    };
    // In a marked tree the dictionary handed out keeps the root alive, so "colour" is still 7
    // after root is reset. In an unmarked one the root dies and the default 0 comes back.
    // Releasing kept must free the root in both cases, which shows that no reference cycle was
    // left.
    for (bool marked : {true, false}) {
        for (const auto& [name, read] : reads) {
            DictPtr root = build();
            if (marked) root->handOutWithChains();
            std::weak_ptr<Dict> weakRoot = root;
            DictPtr kept = read(root);
            ASSERT_TRUE(kept) << name;
            root.reset();
            EXPECT_EQ(weakRoot.expired(), !marked) << name << (marked ? " marked" : " unmarked");
            EXPECT_EQ(kept->get("colour", 0).toInt(), marked ? 7 : 0) << name;
            kept.reset();
            EXPECT_TRUE(weakRoot.expired()) << name;
        }
    }
    // Stored back into its own tree, a dictionary handed out keeps only what the tree keeps.
    DictPtr root = build();
    root->handOutWithChains();
    std::weak_ptr<Dict> weakRoot = root;
    // Storing the handed-out value with its hold on the root inside that same root would form a
    // cycle, and the root would not expire at the end.
    root->set("again", root->at("a"));
    root->setProp("c.d", 2);
    root->at("c").asDict()->set("sibling", root->getProp("a"));
    EXPECT_EQ(root->at("again").asDict(), root->at("a").asDict());
    root.reset();
    EXPECT_TRUE(weakRoot.expired());
}

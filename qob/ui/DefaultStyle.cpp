/*
 * Builds the default look as a tree of Dicts, filled from key and value lists by small helpers,
 * one per family of sheets. A helper either creates a sheet inside its container or fills one it
 * is given, which lets lists, popups and buttons share their keys. State-dependent keys are made
 * by putting a state's prefix before a plain key, the same scheme by which the button looks them
 * up. Some values are names of other sheets, so those strings must match the names filed on the
 * root.
 */
#include "qob/ui/DefaultStyle.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "runtime/Assert.h"

namespace qob {

namespace {

using Entries = std::initializer_list<std::pair<const char*, Value>>;

// Links the new sheet to `parent` but does not file it there; nested() does that.
DictPtr sheet(const DictPtr& parent, Entries entries) {
    DictPtr d = Dict::create(parent);
    for (const auto& [key, value] : entries) d->set(Value(key), value);
    return d;
}

// Returns the same Dict that it files, so callers can go on adding keys after the call. `parent`
// must not be null.
DictPtr nested(const DictPtr& parent, const char* key, Entries entries) {
    DictPtr d = sheet(parent, entries);
    parent->set(Value(key), Value(d));
    return d;
}

// The two flags add their keys only when true. A false flag leaves the key out instead of storing
// false, as with "hovertext", which gets neither.
void textSheet(const DictPtr& root, const char* name, uint32_t color, int size, const char* align, bool truncate,
               bool multiline) {
    DictPtr d =
        nested(root, name, {{"font", "Arial"}, {"color", color}, {"alpha", 1}, {"size", size}, {"align", align}});
    if (truncate) d->set(Value("hconstrain"), Value("truncate"));
    if (multiline) d->set(Value("multiline"), Value(true));
}

// A null `textStyle` marks a panel without text: both "textstyle" and "bgimagealpha" are then left
// out.
void panelSheet(const DictPtr& root, const char* name, uint32_t bg, double bgAlpha, uint32_t border, int borderWidth,
                const char* textStyle) {
    DictPtr d = nested(root, name,
                       {{"bgcolor", bg},
                        {"bgalpha", bgAlpha},
                        {"bgimage", nullptr},
                        {"bordercolor", border},
                        {"borderwidth", borderWidth},
                        {"borderalpha", 1}});
    if (textStyle) {
        d->set(Value("bgimagealpha"), Value(1));
        d->set(Value("textstyle"), Value(textStyle));
    }
}

// Fills an existing sheet instead of creating one, because "list" and "popup" take the same keys
// but live under different names.
void listSheet(const DictPtr& d) {
    for (const auto& [key, value] : Entries{{"bgcolor", 0xA0A0FF},
                                            {"bgalpha", 1},
                                            {"bgimage", nullptr},
                                            {"bgimagealpha", 1},
                                            {"textstyle", "text"},
                                            {"textoffsetx", 0},
                                            {"textoffsety", 0},
                                            {"iconpadding", 4},
                                            {"iconalpha", 1},
                                            {"rowheight", 20},
                                            {"bordercolor", 0xFFFFFF},
                                            {"borderwidth", 2},
                                            {"borderalpha", 1},
                                            {"divcolor", 0xFFFFFF},
                                            {"divwidth", 1},
                                            {"divalpha", 1},
                                            {"selectcolor", 0xFFFF00},
                                            {"selectalpha", 0.6}})
        d->set(Value(key), value);
}

// One column of the button-state table.
struct StateLook {
    // Empty for the normal state, whose keys are therefore the plain ones that the button falls
    // back on.
    const char* prefix;
    uint32_t bg;
    uint32_t border;
    int borderWidth;
    double borderAlpha;
};
// The order of the rows matters: callers take the first few by count. Three rows give normal,
// hover and down, for buttons and scroll-bar parts; six add the toggled states. A row inserted
// among the first three would change all of those sheets.
constexpr StateLook kStates[] = {
    {"", 0xA0A0FF, 0xFFFFFF, 2, 1},
    {"hover", 0xC0C0FF, 0xFFFF00, 4, 0.5},
    {"down", 0x7070FF, 0xFFFFFF, 2, 1},
    {"toggled", 0x7070FF, 0xFFFFFF, 2, 1},
    {"toggledhover", 0x8080FF, 0xFFFF00, 4, 0.5},
    {"toggleddown", 0xA0A0FF, 0xFFFFFF, 2, 1},
};

// `prefix` is a std::string so that `+` joins the two texts: "hover" and "bgcolor" give
// "hoverbgcolor".
void set(const DictPtr& d, const std::string& prefix, const char* key, const Value& value) {
    d->set(Value(prefix + key), value);
}

// The background and border keys of a state, shared by buttons and scroll-bar parts.
void frameKeys(const DictPtr& d, const StateLook& s) {
    set(d, s.prefix, "bgcolor", s.bg);
    set(d, s.prefix, "bgalpha", 1);
    set(d, s.prefix, "bgimage", nullptr);
    set(d, s.prefix, "bordercolor", s.border);
    set(d, s.prefix, "borderwidth", s.borderWidth);
    set(d, s.prefix, "borderalpha", s.borderAlpha);
}

// `labelKey` is prefixed like the other keys: with "labelstyle", the third row writes
// "downlabelstyle". The assertion keeps `states` within the table, as the loop indexes it
// directly.
void buttonStates(const DictPtr& d, int states, const char* labelKey) {
    GULPO_ASSERT(states >= 0 && static_cast<size_t>(states) <= std::size(kStates));
    for (int i = 0; i < states; ++i) {
        const StateLook& s = kStates[i];
        frameKeys(d, s);
        for (const char* key : {"labeloffsetx", "labeloffsety", "textoffsetx", "textoffsety"}) set(d, s.prefix, key, 0);
        set(d, s.prefix, labelKey, "buttontext");
        set(d, s.prefix, "iconpadding", 4);
        set(d, s.prefix, "iconalpha", 1);
    }
}

// Padding has no state prefix because the button's size is shared by its states.
void buttonSheet(const DictPtr& d, const char* labelKey) {
    buttonStates(d, 3, labelKey);
    d->set(Value("paddinghorizontal"), Value(10));
    d->set(Value("paddingvertical"), Value(4));
}

void scrollbarSheet(const DictPtr& root) {
    DictPtr bar =
        nested(root, "scrollbar", {{"bgcolor", 0x5050FF}, {"bgalpha", 1}, {"bgimage", nullptr}, {"width", 16}});
    for (const char* part : {"uparrow", "downarrow", "vthumb", "leftarrow", "rightarrow", "hthumb"}) {
        // The first letter of the part's name decides its direction, so "downarrow" gets a
        // "height" of 16 and "hthumb" a "width" of 16. A new part starting with any other letter
        // would count as horizontal.
        const bool vertical = part[0] == 'u' || part[0] == 'd' || part[0] == 'v';
        DictPtr d = nested(bar, part, {{vertical ? "height" : "width", 16}});
        for (int i = 0; i < 3; ++i) frameKeys(d, kStates[i]);
    }
}

}  // namespace

// Sheets may name others that are filed later, as "alert" does with "button" and "scrollpane" with
// "scrollbar", since only the string is stored at that point.
DictPtr DefaultStyle::getDefaultStyle() {
    DictPtr root = Dict::create();
    textSheet(root, "text", 0xFFFFFF, 12, "left", true, false);
    textSheet(root, "hovertext", 0x000000, 10, "left", false, false);
    textSheet(root, "buttontext", 0xFFFFFF, 12, "center", true, false);
    textSheet(root, "bodytext", 0xFFFFFF, 12, "left", true, true);

    panelSheet(root, "panel", 0xB0B0B0, 1, 0xFFFFFF, 2, nullptr);
    panelSheet(root, "hoverpanel", 0xFFFF99, 1, 0x888888, 1, nullptr);
    panelSheet(root, "log", 0xA0A0FF, 0.5, 0xFFFFFF, 2, "bodytext");
    panelSheet(root, "textfield", 0xA0A0FF, 0.5, 0xFFFFFF, 2, "text");
    nested(root, "alert",
           {{"bgcolor", 0xA0A0FF},
            {"bgalpha", 1},
            {"bgimage", nullptr},
            {"bordercolor", 0xFFFFFF},
            {"borderwidth", 2},
            {"borderalpha", 1},
            {"textstyle", "bodytext"},
            {"buttonstyle", "button"},
            {"buttonwidth", 0},
            {"buttonheight", 0}});

    listSheet(nested(root, "list", {}));
    DictPtr popup = nested(root, "popup", {});
    listSheet(popup);
    // Here "buttonstyle" is a sheet of its own inside the popup, whereas in "alert" the same key
    // holds a name.
    DictPtr popupButton = nested(popup, "buttonstyle", {});
    buttonSheet(popupButton, "textstyle");  // "textstyle", "hovertextstyle", "downtextstyle"

    nested(root, "scrollpane", {{"scrollbarstyle", "scrollbar"}});

    buttonSheet(nested(root, "button", {}), "labelstyle");
    // Calls buttonStates() directly to get all six states, and so sets no padding keys; the
    // button's built-in padding defaults are the same 10 and 4.
    buttonStates(nested(root, "toggle", {}), 6, "labelstyle");
    // "isimagebutton" makes the button build its states from the image alone, without box or
    // label. There is no plain "colortform" key, so this sheet gives the normal state no tint.
    nested(root, "imagebutton",
           {{"isimagebutton", true}, {"hovercolortform", 0xFFFFFF30u}, {"downcolortform", 0x00000030u}});
    nested(root, "imagetoggle",
           {{"isimagebutton", true},
            {"hovercolortform", 0xFFFFFF30u},
            {"downcolortform", 0x00000030u},
            {"toggledcolortform", 0x00000060u},
            {"toggledhovercolortform", 0x66666630u},
            {"toggleddowncolortform", 0x00000090u}});

    scrollbarSheet(root);
    return root;
}

}  // namespace qob

// Text metrics (wrapping, auto-size, scroll maxima, character bounds),
// formats, the restriction pattern and keyboard editing.

#include <gtest/gtest.h>

#include <cmath>

#include "runtime/display/DisplayRasterizer.h"
#include "runtime/display/TextField.h"
#include "runtime/image/BitmapData.h"
#include "runtime/input/KeyboardEvent.h"

using namespace runtime;

namespace {

// Sets the colour to 0 explicitly, so text in this format reports a colour of 0 instead of an
// unset one.
TextFormat arial(double size) { return TextFormat("Arial", size, 0); }

// Removes the last line break, so n lines of text lay out as n lines and not n + 1. Needs n of at
// least 1, since pop_back on an empty string is undefined.
std::string lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + "\n";
    s.pop_back();
    return s;
}

}  // namespace

TEST(TextField, ArialResolvesToAMetricCompatibleFont) {
    std::string family = TextField::resolveFontFamily("Arial");
    EXPECT_TRUE(family == "Liberation Sans" || family == "Arial" || family == "Arimo") << family;
    EXPECT_EQ(TextField::resolveFontFamily("Arial", true), family);
}

// Auto-size keeps the centre (CENTER) or the right edge (RIGHT) where it was
// as the text grows and shrinks; LEFT keeps the left edge.
TEST(TextField, AutoSizeAnchorsTheCentreOrTheRightEdge) {
    struct Case {
        TextFieldAutoSize mode;
        double anchor;  // 0 left edge, 0.5 centre, 1 right edge
    } cases[] = {{TextFieldAutoSize::LEFT, 0}, {TextFieldAutoSize::CENTER, 0.5}, {TextFieldAutoSize::RIGHT, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        TextField t;
        t.setDefaultTextFormat(arial(20));
        t.setX(100);
        // Position and width are set before auto-size, so the anchor is taken from a box over
        // 100..300: 100 for LEFT, 200 for CENTER and 300 for RIGHT.
        t.setBoxWidth(200);
        t.setAutoSize(c.mode);
        t.setText("Hi");
        const double point = 100 + 200 * c.anchor;  // where the box stood before sizing
        // The box is the text plus a 2-pixel gutter on either side.
        EXPECT_EQ(t.boxWidth(), t.textWidth() + 4);
        EXPECT_NEAR(t.x() + t.boxWidth() * c.anchor, point, 1e-9);
        t.setText("Hello there");
        EXPECT_NEAR(t.x() + t.boxWidth() * c.anchor, point, 1e-9);
        // Growing and then shrinking again checks that the anchor does not drift as each new size
        // is worked out from the last.
        t.setText("x");
        EXPECT_NEAR(t.x() + t.boxWidth() * c.anchor, point, 1e-9);
        EXPECT_LT(t.boxWidth(), 30);
    }
}

TEST(TextField, AutoSizeFromTheLeftFitsTheText) {
    TextField t;
    t.setDefaultTextFormat(arial(20));
    t.setAutoSize(TextFieldAutoSize::LEFT);
    t.setX(10);
    t.setText("Hello");
    EXPECT_GT(t.textWidth(), 30);
    EXPECT_EQ(t.boxWidth(), t.textWidth() + 4);
    EXPECT_EQ(t.boxHeight(), t.textHeight() + 4);
    EXPECT_EQ(t.x(), 10);
    double five = t.textWidth();
    t.setText("Hello Hello");
    // More than twice the width of one word, because the space between the two counts as well.
    EXPECT_GT(t.textWidth(), 2 * five);
    // Bold text is wider.
    TextFormat bold;
    // Only bold is set, so applying this format leaves the font and size of the text as they were.
    bold.bold = true;
    double plain = t.textWidth();
    t.setTextFormat(bold);
    EXPECT_GT(t.textWidth(), plain);
}

TEST(TextField, WordWrapBreaksAtTheBoxAndScrollMaximaFollow) {
    TextField t;
    t.setDefaultTextFormat(arial(12));
    t.setMultiline(true);
    t.setWordWrap(true);
    t.setBoxWidth(80);
    t.setBoxHeight(40);
    t.setText("the quick brown fox jumps over the lazy dog again and again");
    EXPECT_GT(t.numLines(), 3);
    // The box of 80 less the 4 pixels of gutter. Since no wrapped line is wider than that, there
    // is nothing to scroll sideways.
    EXPECT_LE(t.textWidth(), 76);
    EXPECT_EQ(t.maxScrollH(), 0);
    // Lines are counted from 1 and the field is still at the top, so the last visible line is also
    // the number of lines that fit.
    int visible = t.bottomScrollV();
    EXPECT_GE(visible, 1);
    // The highest scroll position puts the last line at the bottom: with 5 lines of which 2 fit,
    // it would be 5 - 2 + 1 = 4.
    EXPECT_EQ(t.maxScrollV(), t.numLines() - visible + 1);
    // Far past the end, so the value is clamped to the maximum instead of being refused.
    t.setScrollV(100);
    EXPECT_EQ(t.scrollV(), t.maxScrollV());
    EXPECT_EQ(t.bottomScrollV(), t.numLines());

    // Without wrap a long line scrolls sideways; multi-line text scrolls down.
    TextField wide;
    wide.setDefaultTextFormat(arial(12));
    wide.setBoxWidth(50);
    wide.setBoxHeight(20);
    wide.setText("a rather long single line of text");
    // The text has 50 - 4 = 46 pixels to show in; the excess is rounded up so that the last part
    // of a pixel can be reached.
    EXPECT_EQ(wide.maxScrollH(), static_cast<int>(std::ceil(wide.textWidth() - 46)));
    EXPECT_EQ(wide.maxScrollV(), 1);
    TextField tall;
    tall.setDefaultTextFormat(arial(12));
    tall.setMultiline(true);
    tall.setBoxHeight(20);
    tall.setText(lines(10));
    EXPECT_EQ(tall.numLines(), 10);
    EXPECT_EQ(tall.maxScrollV(), 10);  // one line fits in 16 pixels
}

TEST(TextField, SingleLineFieldsKeepBreaksOnOneLine) {
    TextField t;
    t.setText("a\nb");
    EXPECT_EQ(t.numLines(), 1);
    // Switching the mode lays out the existing text again, with no need to set it a second time.
    // The break was kept all along, stored as a carriage return.
    t.setMultiline(true);
    EXPECT_EQ(t.numLines(), 2);
    EXPECT_EQ(t.text(), "a\rb");
}

TEST(TextField, CharacterBoundariesAndIndices) {
    TextField t;
    t.setDefaultTextFormat(arial(16));
    t.setMultiline(true);
    t.setAutoSize(TextFieldAutoSize::LEFT);
    // The break takes an index of its own: A is 0, B is 1, the break is 2, C is 3 and D is 4.
    // Index 5 is therefore past the end.
    t.setText("AB\nCD");
    auto a = t.getCharBoundaries(0), b = t.getCharBoundaries(1), c = t.getCharBoundaries(3);
    // The results are optional, so this must hold before they are dereferenced below.
    ASSERT_TRUE(a && b && c);
    EXPECT_NEAR(a->x, 2, 0.5);  // the 2-pixel gutter
    EXPECT_NEAR(b->x, a->right(), 0.5);
    EXPECT_GT(c->y, a->y + 10);
    EXPECT_FALSE(t.getCharBoundaries(5));
    EXPECT_FALSE(t.getCharBoundaries(-1));
    EXPECT_EQ(t.getCharIndexAtPoint(b->x + 1, b->y + 2), 1);
    EXPECT_EQ(t.getCharIndexAtPoint(c->x + 1, c->y + 2), 3);
    EXPECT_EQ(t.getLineIndexOfChar(4), 1);
    // Line indices start at 0, and the second line begins at 3 because the break belongs to the
    // first.
    EXPECT_EQ(t.getLineOffset(1), 3);
}

TEST(TextField, RangeFormatsAreKeptPerCharacter) {
    TextField t;
    t.setDefaultTextFormat(arial(12));
    t.setText("red green");
    TextFormat red;
    red.color = 0xFF0000;
    // The end of a range is exclusive: 0 to 3 covers "red", and 4 to 9 covers "green".
    t.setTextFormat(red, 0, 3);
    EXPECT_EQ(t.getTextFormat(0, 3).color, 0xFF0000u);
    EXPECT_EQ(t.getTextFormat(4, 9).color, 0u);
    EXPECT_FALSE(t.getTextFormat().color.has_value());  // mixed
    // A property shared by the whole text is still reported, even when another one is mixed and
    // left unset.
    EXPECT_EQ(t.getTextFormat().size, 12.0);
    t.appendText(" more");
    EXPECT_EQ(t.getTextFormat(10, 14).color, 0u);  // appended text takes the default format
}

TEST(TextField, RestrictPatterns) {
    TextField t;
    // A caret excludes what follows it, and a pattern that starts with one allows everything else.
    // Ranges are case-sensitive, and a backslash makes the hyphen literal. An empty pattern allows
    // nothing, whereas no pattern at all (nullopt) allows everything.
    struct Case {
        const char* pattern;
        char32_t c;
        bool allowed;
    } cases[] = {
        {"^`", U'`', false},    {"^`", U'a', true},    {"a-z", U'q', true}, {"a-z", U'Q', false},
        {"0-9^5", U'5', false}, {"0-9^5", U'6', true}, {"\\-", U'-', true}, {"", U'a', false},
    };
    for (const auto& c : cases) {
        t.setRestrict(std::string(c.pattern));
        EXPECT_EQ(t.isCharAllowed(c.c), c.allowed) << c.pattern << " " << static_cast<char>(c.c);
    }
    t.setRestrict(std::nullopt);
    EXPECT_TRUE(t.isCharAllowed(U'`'));
}

TEST(TextField, KeyboardEditing) {
    TextField t;
    t.setType(TextFieldType::INPUT);
    t.setRestrict(std::string("^`"));
    int changes = 0;
    auto onChange = makeListener([&](Event&) { ++changes; });
    t.addEventListener(TextField::CHANGE, onChange);
    // Calls applyKey directly, without a stage or focus. Typed characters pass a character code
    // and key code 0; editing keys do the reverse.
    auto key = [&](uint32_t charCode, uint32_t keyCode, bool shift = false) {
        KeyboardEvent e(KeyboardEvent::KEY_DOWN, charCode, keyCode);
        e.shiftKey = shift;
        t.applyKey(e);
    };
    // The restriction refuses the backtick, so it changes neither the text nor the count of
    // changes.
    for (char c : std::string("ab`c")) key(c, 0);
    EXPECT_EQ(t.text(), "abc");
    // Moves the caret from 3 to 2, between b and c, so the backspace takes out the b and leaves
    // the caret at 1.
    key(0, 37);  // left
    key(0, 8);   // backspace removes the b
    EXPECT_EQ(t.text(), "ac");
    EXPECT_EQ(t.caretIndex(), 1);
    key(0, 35);        // end
    key(0, 37, true);  // select the c
    // Removing the selected c and inserting the Z is reported as one change, not two.
    key('Z', 0);       // typing replaces the selection
    EXPECT_EQ(t.text(), "aZ");
    key(0, 36);  // home
    key(0, 46);  // delete
    EXPECT_EQ(t.text(), "Z");
    key(0, 13);  // Enter does nothing in a single-line field
    EXPECT_EQ(t.text(), "Z");
    // Caret moves, the refused backtick and the ignored Enter report nothing.
    EXPECT_EQ(changes, 6);  // a, b, c, backspace, Z, delete
    // The caret is still at 0, before the Z. The x goes in there and fills the field, so the y is
    // refused.
    t.setMaxChars(2);
    key('x', 0);
    key('y', 0);
    EXPECT_EQ(t.text(), "xZ");
    // Dynamic text is not editable.
    t.setType(TextFieldType::DYNAMIC);
    key('q', 0);
    EXPECT_EQ(t.text(), "xZ");
}

// Sizes from a damaged file: each lays out as the nearest size in range
// (a huge font as MaxFontSize, a huge leading or box as MaxLength), with
// finite metrics and points that still map to characters.
TEST(TextField, SizesOutOfRangeLayOutAsTheNearestInRange) {
    const auto laidOut = [](double size, double leading, double boxWidth, bool wrap) {
        TextField t;
        TextFormat f = arial(size);
        f.leading = leading;
        t.setDefaultTextFormat(f);
        t.setMultiline(true);
        t.setWordWrap(wrap);
        t.setBoxWidth(boxWidth);
        t.setText("ab\ncd");
        EXPECT_TRUE(std::isfinite(t.textWidth()) && std::isfinite(t.textHeight())) << size << " " << leading;
        EXPECT_GE(t.getCharIndexAtPoint(1e37, -1e37), -1);
        EXPECT_GE(t.maxScrollH(), 0);
        return std::make_pair(t.textWidth(), t.textHeight());
    };
    const double huge = 1.024e37, max = TextField::MaxFontSize, far = TextField::MaxLength;
    struct Case {
        const char* what;
        double size, leading, box;
        bool wrap;
        double sameAsSize, sameAsLeading, sameAsBox;
    } cases[] = {
        {"huge font", huge, 0, 100, false, max, 0, 100},
        {"negative font", -huge, 0, 100, false, 1, 0, 100},
        {"font that is no number", std::nan(""), 0, 100, false, 1, 0, 100},
        {"huge leading", 12, huge, 100, false, 12, far, 100},
        {"huge negative leading", 12, -huge, 100, false, 12, -far, 100},
        {"leading that is no number", 12, std::nan(""), 100, false, 12, 0, 100},
        {"huge wrapped box", 12, 0, huge, true, 12, 0, far + 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(laidOut(c.size, c.leading, c.box, c.wrap),
                  laidOut(c.sameAsSize, c.sameAsLeading, c.sameAsBox, c.wrap))
            << c.what;
    }
}

// Glyphs far larger on screen than the font rasteriser holds (MaxGlyphSize)
// are left out. Drawing one used to fail inside the font engine and leave the
// font unusable for every later text of the process; it also leaked the font
// object being made, which the leak check of the sanitizer build reports.
// Within the bound, text is drawn however far it is scaled up.
TEST(TextField, GlyphsTooLargeToRasteriseAreLeftOutAndTheFontStaysUsable) {
    TextField t;
    t.setDefaultTextFormat(arial(40));
    t.setText("H");
    const auto drawn = [&t](const Matrix& m) {
        BitmapData b(64, 64, true, 0);
        DisplayRasterizer::draw(b, t, m);
        return b;
    };
    const BitmapData before = drawn(Matrix());
    // Scales around the centre of a pixel deep inside the letter's stem (its
    // neighbours are ink too, so hinting at the small size does not matter).
    const auto deepInside = [&before](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (before.getPixel32(x + dx, y + dy) != 0xFF000000u) return false;
        return true;
    };
    int px = 0, py = 0;
    for (int y = 1; y < 63 && !px; ++y)
        for (int x = 1; x < 63 && !px; ++x)
            if (deepInside(x, y)) px = x, py = y;
    ASSERT_NE(px, 0);
    const auto around = [&](double sx, double sy) {
        return Matrix(sx, 0, 0, sy, 32 - sx * (px + 0.5), 32 - sy * (py + 0.5));
    };
    ASSERT_LE(40 * 500 * std::sqrt(2.0), TextField::MaxGlyphSize);
    EXPECT_EQ(drawn(around(500, 500)).getPixel32(32, 32), 0xFF000000u);

    for (const auto& [sx, sy] : {std::pair{1e4, 1e4}, {1e5, 1e-5}}) {
        SCOPED_TRACE(testing::Message() << sx << " x " << sy);
        EXPECT_EQ(drawn(around(sx, sy)).getPixel32(32, 32), 0u);
        const BitmapData after = drawn(Matrix());
        int differing = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) differing += after.getPixel32(x, y) != before.getPixel32(x, y);
        EXPECT_EQ(differing, 0);
    }
}

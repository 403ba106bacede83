// Text objects: the line flow (breaks, widths, kerning, fitting), glyph
// placement (alignment, clipping, scaling, dropped lines), static and
// dynamic text drawn on a headless stage and read back, backgrounds,
// lifecycle (dispose on change, context loss), native text rasterised with a
// system font, and text objects made from style records.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "kivo/KivoProgram.h"
#include "kivo/TouchInfo.h"
#include "kivo/data/RenderObjectData.h"
#include "kivo/data/TextStyleData.h"
#include "kivo/display/KivoDynamicText.h"
#include "kivo/display/KivoNativeText.h"
#include "kivo/display/KivoStaticText.h"
#include "kivo/text/KivoFont.h"
#include "qob/L.h"
#include "runtime/Error.h"
#include "tests/kivo/StageFixture.h"
#include "tests/support/TestSupport.h"

using namespace kivo;

namespace {

// Size 10, line height 10, density 1. 'a' and 'b' advance 10 and are 8x8
// white squares ('a' drawn one unit right and down of its pen); ' ' advances
// 5; 'W' advances 20. Kerning a->b -1.5 (acts as -1), b->a -15.
const char* const FONT = R"(<font>
  <info face="Test Face" size="10"/>
  <common lineHeight="10" base="8" scaleW="32" scaleH="32"/>
  <chars>
    <char id="97" x="0" y="0" width="8" height="8" xoffset="1" yoffset="1" xadvance="10"/>
    <char id="98" x="8" y="0" width="8" height="8" xoffset="0" yoffset="0" xadvance="10"/>
    <char id="87" x="16" y="0" width="16" height="8" xoffset="0" yoffset="0" xadvance="20"/>
    <char id="32" x="30" y="30" width="1" height="1" xoffset="0" yoffset="0" xadvance="5"/>
  </chars>
  <kernings>
    <kerning first="97" second="98" amount="-1.5"/>
    <kerning first="98" second="97" amount="-15"/>
  </kernings>
</font>)";

// Colours are 32-bit with alpha in the top byte. Pixels that nothing has covered read back as
// opaque BLACK, so the drawing tests use BLACK to mean "no ink here".
constexpr uint32_t WHITE = 0xFFFFFFFF, BLACK = 0xFF000000;

// Gives the tests in this file a stage and one bitmap font built from FONT. The font is made
// afresh for every test, because the registry it lands in is static and is emptied in TearDown.
class TextTest : public kivotest::StageFixture {
protected:
    // The base set-up runs first so that the stage exists before the test body adds text to it.
    // The page is transparent except for its top left 16x8, which covers the cells of 'a' (x 0 to
    // 7) and 'b' (x 8 to 15). The cell of 'W' starts at x 16 and stays transparent, so 'W' is of
    // use for measuring but leaves no ink.
    void SetUp() override {
        StageFixture::SetUp();
        auto page = std::make_shared<runtime::BitmapData>(32, 32, true, 0);
        page->fillRect(0, 0, 16, 8, WHITE);
        font = KivoFont::fromFNT(FONT, runtime::BitmapDataPtr(page), 1);
    }
    // The font registry, the native font override and the string table outlive a single test, so
    // they are reset here whether or not the test touched them. A leftover font would show up in
    // the "Valid fonts" message that the style record test compares in full, and a leftover
    // override would turn that error into a fallback.
    void TearDown() override {
        KivoFont::Registry.clear();
        RenderObjectData::NativeFontOverride = false;
        qob::L::destroy();
        StageFixture::TearDown();
    }
    // Places the text, adds it to the stage and draws one frame, so pixels can be read as soon as
    // this returns. It hands back the same pointer, which lets a caller create and show a text in
    // one expression.
    template <class T>
    std::shared_ptr<T> show(std::shared_ptr<T> text, double x, double y) {
        text->setX(x);
        text->setY(y);
        stage->addChild(text);
        frame();
        return text;
    }
    KivoFontPtr font;
};

// Compared exactly, without a tolerance. That works because the expected positions are whole or
// half units, such as 10.5, which a double holds without rounding.
struct Pos {
    double x, y;
    bool operator==(const Pos&) const = default;
};
// Lets gtest print readable coordinates when two position lists differ.
std::ostream& operator<<(std::ostream& o, const Pos& p) { return o << "(" << p.x << ", " << p.y << ")"; }

// Collects the pen positions of the glyphs, not the corners of their ink: 'a' at the start of a
// line gives (0, 0) although its square is drawn from (1, 1).
std::vector<Pos> glyphPositions(const KivoDynamicText& text) {
    std::vector<Pos> out;
    for (const auto& g : text.glyphs()) out.push_back({g->x(), g->y()});
    return out;
}

}  // namespace

// ---- line flow ------------------------------------------------------------------

TEST_F(TextTest, LineFlowBreaksMeasuresAndFits) {
    // The width expected is the box width when one is set, and otherwise the longest line: "WW a"
    // in a box of 15 reports 15 although its first line is 40 long. The height is the line count
    // times 10 times the scale. For the wrap at 25, "aa" takes 20 and the space brings it to 25,
    // so the next word would pass the limit; it moves down and the space is left out of the line's
    // 20.
    struct Case {
        const char* name;
        std::string text;
        uint32_t fit;
        double maxWidth;
        std::vector<double> lines;
        double width, height, scale;
    } cases[] = {
        {"empty", "", KivoBaseText::CLIP, 0, {0}, 0, 10, 1},
        {"kerning truncates, newlines, missing glyphs", "ab\n\ncd", KivoBaseText::CLIP, 0, {19, 0, 0}, 19, 30, 1},
        {"wrap without a width breaks every word", "a a  a", KivoBaseText::WRAP, 0, {10, 10, 10}, 10, 30, 1},
        {"wrap drops the trailing spaces", "aa aa", KivoBaseText::WRAP, 25, {20, 20}, 25, 20, 1},
        {"spaces before a newline count", "a \na", KivoBaseText::WRAP, 100, {15, 10}, 100, 20, 1},
        {"a long word overflows", "WW a", KivoBaseText::WRAP, 15, {40, 10}, 15, 20, 1},
        {"leading spaces never break", " aa", KivoBaseText::WRAP, 12, {25}, 12, 10, 1},
        {"scale halves the height", "aa", KivoBaseText::SCALE, 10, {20}, 10, 5, 0.5},
        {"scale only shrinks", "a", KivoBaseText::SCALE, 30, {10}, 30, 10, 1},
        {"clip neither wraps nor shrinks", "aa aa", KivoBaseText::CLIP, 10, {45}, 10, 10, 1},
    };
    // The fit and the width are set before the text, so the layout is measured with both in force.
    // "ab" comes to 10 - 1 + 10 = 19, since the kerning of -1.5 loses its fraction, and 'c' and
    // 'd', which the font lacks, add nothing to their line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KivoDynamicText text(font);
        text.setFit(c.fit);
        text.setMaxWidth(c.maxWidth);
        text.setText(c.text);
        EXPECT_EQ(text.getTextWidth(), c.width);
        EXPECT_EQ(text.lineLengths(), c.lines);
        EXPECT_EQ(text.numLines(), c.lines.size());
        EXPECT_EQ(text.getTextHeight(), c.height);
        EXPECT_EQ(text.textScale(), c.scale);
        // Measuring has carried out the layout, so no reflow may be left pending.
        EXPECT_FALSE(text.needsReflow());
    }
}

// Setters only mark the text as needing a reflow; asking for a measurement performs it. These
// checks pin down which changes set that mark and which leave the earlier layout, and the height
// stored with it, as it was.
TEST_F(TextTest, PropertiesAndLaziness) {
    EXPECT_THROW(KivoStaticText(nullptr, "x"), runtime::Error);
    try {
        KivoDynamicText text(nullptr);
    } catch (const runtime::Error& e) {
        EXPECT_EQ(e.message(), "Passed in a null font");
    }

    KivoStaticText text(font);
    EXPECT_EQ(text.getText(), "");
    EXPECT_EQ(text.fontSize(), 10u);
    EXPECT_EQ(text.color(), 0xFFFFFFu);
    text.setText("aa");
    EXPECT_TRUE(text.needsReflow());
    EXPECT_EQ(text.getTextWidth(), 20);
    // A size of zero would make the font scale zero, so the old size has to survive the call. The
    // next size, 20 on a font of size 10, gives scale 2 and doubles the 20 units of "aa" to 40.
    text.setFontSize(0);  // ignored
    EXPECT_EQ(text.fontSize(), 10u);
    text.setFontSize(20);
    EXPECT_EQ(text.fontScale(), 2);
    EXPECT_EQ(text.getTextWidth(), 40);
    EXPECT_EQ(text.getTextHeight(), 20);
    // An absent text reads back as an empty string, so callers never get a null from getText.
    text.setText(std::nullopt);
    EXPECT_EQ(text.getText(), "");

    // Changing the fit to and from WRAP reflows only with a width limit; the
    // maximum height is never used to shrink bitmap text.
    text.setText("a a");
    // The reported height is the limit of 5 although two lines of 10 are laid out, and the scale
    // stays at 1.
    text.setMaxHeight(5);
    text.setFit(KivoBaseText::WRAP);
    EXPECT_EQ(text.getTextHeight(), 5);
    EXPECT_EQ(text.numLines(), 2u);
    EXPECT_EQ(text.textScale(), 1);

    // A fit change on laid-out text reflows only with a width limit, and
    // neither a fit nor a width change rewrites the laid-out height.
    KivoStaticText laid(font, "a a");
    EXPECT_EQ(laid.getTextHeight(), 10);
    laid.setFit(KivoBaseText::WRAP);
    EXPECT_FALSE(laid.needsReflow());
    laid.setFit(KivoBaseText::SCALE);
    // "a a" is 10 + 5 + 10 = 25 long, so a box of 10 gives 10 / 25 = 0.4. The height still reads
    // 10 rather than 4, because no new line flow has run.
    laid.setMaxWidth(10);
    EXPECT_EQ(laid.textScale(), 0.4);
    EXPECT_FALSE(laid.needsReflow());
    EXPECT_EQ(laid.getTextHeight(), 10);
    // Now there is a width limit, so going to WRAP does ask for a reflow. The two words no longer
    // fit in 10 together, and reading the height lays them out as two lines.
    laid.setFit(KivoBaseText::WRAP);
    EXPECT_TRUE(laid.needsReflow());
    EXPECT_EQ(laid.getTextHeight(), 20);

    TouchInfo touch;
    // The hit area is the laid-out box, not the ink, so (0, 0) hits although the square of 'a'
    // starts at (1, 1). The left and top edges belong to the box and the right edge does not.
    KivoDynamicText hit(font, "a");  // 10 x 10
    EXPECT_TRUE(hit.touchTest(touch, 0, 0));
    EXPECT_TRUE(hit.touchTest(touch, 9.9, 9.9));
    EXPECT_FALSE(hit.touchTest(touch, 10, 5));
    EXPECT_FALSE(hit.touchTest(touch, -0.1, 5));
    EXPECT_EQ(hit.getLocalBounds()->width, 10);
}

// ---- placement --------------------------------------------------------------------

TEST_F(TextTest, PlacementAlignsClipsScalesAndDropsLines) {
    // Alignment works on the measured line. With "ab" 19 long in a box of 40, right gives 40 - 19
    // - 1 = 20 and centre gives (40 - 19) / 2 = 10.5. Four lines centred in a height of 20 start
    // at (20 - 40) / 2 = -10, so they fall at -10, 0, 10 and 20 and just the middle two are kept.
    // Four 'a' centred in a width of 20 also start at -10, which leaves the one at 0.
    struct Case {
        const char* name;
        std::string text;
        uint32_t fit, hAlign, vAlign;
        double maxWidth, maxHeight;
        std::vector<Pos> glyphs;
        double glyphScale = 1;
    } cases[] = {
        {"left with kerning", "ab", KivoBaseText::CLIP, KivoBaseText::LEFT, KivoBaseText::TOP, 0, 0, {{0, 0}, {9, 0}}},
        {"right ends one unit left of the width",
         "ab",
         KivoBaseText::CLIP,
         KivoBaseText::RIGHT,
         KivoBaseText::TOP,
         40,
         0,
         {{20, 0}, {29, 0}}},
        {"centre", "ab", KivoBaseText::CLIP, KivoBaseText::CENTER, KivoBaseText::TOP, 40, 0, {{10.5, 0}, {19.5, 0}}},
        {"vertical centre", "a", KivoBaseText::CLIP, KivoBaseText::LEFT, KivoBaseText::CENTER, 0, 30, {{0, 10}}},
        {"bottom", "a", KivoBaseText::CLIP, KivoBaseText::LEFT, KivoBaseText::BOTTOM, 0, 30, {{0, 20}}},
        {"a tall centred block loses its top and bottom lines",
         "a\na\na\na",
         KivoBaseText::CLIP,
         KivoBaseText::LEFT,
         KivoBaseText::CENTER,
         0,
         20,
         {{0, 0}, {0, 10}}},
        {"clip drops glyphs past the width",
         "aa",
         KivoBaseText::CLIP,
         KivoBaseText::LEFT,
         KivoBaseText::TOP,
         15,
         0,
         {{0, 0}}},
        {"clip drops glyphs left of and at the box edges",
         "aaaa",
         KivoBaseText::CLIP,
         KivoBaseText::CENTER,
         KivoBaseText::TOP,
         20,
         0,
         {{0, 0}}},  // the third glyph would end exactly at the edge
        {"scale", "aa", KivoBaseText::SCALE, KivoBaseText::LEFT, KivoBaseText::TOP, 10, 0, {{0, 0}, {5, 0}}, 0.5},
        {"wrap moves words to the next line",
         "aa aa",
         KivoBaseText::WRAP,
         KivoBaseText::LEFT,
         KivoBaseText::TOP,
         25,
         0,
         {{0, 0}, {10, 0}, {0, 10}, {10, 10}}},
        {"a newline after a kerned pair ends one line only",
         "ab\nab",
         KivoBaseText::WRAP,
         KivoBaseText::LEFT,
         KivoBaseText::TOP,
         100,
         0,
         {{0, 0}, {9, 0}, {0, 10}, {9, 10}}},
    };
    // The text is given first and the layout settings afterwards, so the glyphs read at the end
    // must reflect each later setter. The scale is checked on every glyph, as it applies to the
    // whole text and not to single lines.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KivoDynamicText text(font, c.text);
        text.setFit(c.fit);
        text.setMaxWidth(c.maxWidth);
        text.setMaxHeight(c.maxHeight);
        text.setHAlign(c.hAlign);
        text.setVAlign(c.vAlign);
        EXPECT_EQ(glyphPositions(text), c.glyphs);
        for (const auto& g : text.glyphs()) EXPECT_EQ(g->scaleX(), c.glyphScale);
    }
}

// The line measures 10 - 1 + 10 - 15 + 10 = 14, which is less than the advances of its first two
// glyphs. Static text logs a message when its walk runs past the measured line; dynamic text says
// nothing and ends up with two glyphs for the three characters.
TEST_F(TextTest, StaticTextReportsRunningOutOfLines) {
    // b->a kerns by -15, so the advances walked exceed the measured line.
    for (bool isStatic : {true, false}) {
        SCOPED_TRACE(isStatic ? "static" : "dynamic");
        // Made anew in each pass, so the message logged by the static text cannot be mistaken for
        // output of the dynamic one.
        testsupport::DebugCapture capture;
        std::shared_ptr<KivoBaseText> text;
        if (isStatic) text = std::make_shared<KivoStaticText>(font, "aba");
        else text = std::make_shared<KivoDynamicText>(font, "aba");
        text->setFit(KivoBaseText::WRAP);
        text->setMaxWidth(100);
        stage->addChild(text);
        EXPECT_EQ(text->lineLengths(), std::vector<double>{14});
        EXPECT_EQ(capture.contains("What the heck? incremental: 20 line: 14"), isStatic);
        if (!isStatic) {
            EXPECT_EQ(std::dynamic_pointer_cast<KivoDynamicText>(text)->glyphs().size(), 2u);
        }
        stage->removeChild(text.get());
    }
}

// ---- drawing ----------------------------------------------------------------------

TEST_F(TextTest, StaticAndDynamicTextDrawTheSamePixels) {
    // Both kinds run through the same pixel checks, so a change to one way of drawing that shifts
    // or recolours the glyphs shows up against the other.
    for (bool isStatic : {true, false}) {
        SCOPED_TRACE(isStatic ? "static" : "dynamic");
        std::shared_ptr<KivoBaseText> text;
        if (isStatic) text = std::make_shared<KivoStaticText>(font, "ab", false);
        else text = std::make_shared<KivoDynamicText>(font, "ab", false);
        show(text, 4, 4);
        // 'a' at 5..12 (offset 1), 'b' at 13..20 (pen 9), both 8 high.
        EXPECT_EQ(pixel(5, 5), WHITE);
        // The last pixel of 'a', which its offset pushes down to row 12. 'b' has no offset and
        // ends at row 11, hence the black pixel expected below it at (13, 12).
        EXPECT_EQ(pixel(12, 12), WHITE);
        EXPECT_EQ(pixel(4, 4), BLACK);
        EXPECT_EQ(pixel(13, 4), WHITE);
        EXPECT_EQ(pixel(20, 11), WHITE);
        EXPECT_EQ(pixel(21, 4), BLACK);
        EXPECT_EQ(pixel(13, 12), BLACK);

        // Colour and tint multiply, so red times cyan leaves black, and the highlight is then
        // added on top. Were the highlight applied before the tint, this pixel could not tell the
        // two orders apart by its red, but the blue of 0x40 fixes the sum expected.
        text->setColor(0xFF0000);
        text->setTint(0x00FFFF);  // 0 red after the multiply...
        text->setHighlight(0x000040);
        frame();
        EXPECT_EQ(pixel(6, 6), 0xFF000040u);  // ...but the add stays
        text->setTint(0xFFFFFF);
        text->setHighlight(0);
        text->alpha = 0.5;
        frame();
        const uint32_t half = pixel(6, 6);
        // Half of 255 may round either way in blending, so the red channel gets a tolerance of 2.
        // Green and blue must remain exactly zero.
        EXPECT_NEAR(double((half >> 16) & 0xFF), 128, 2);
        EXPECT_EQ(half & 0xFFFF, 0u);

        text->alpha = 1;
        // The background fills the text box, so from (4, 4) it covers x 4 to 22 and y 4 to 13. The
        // glyph pixel checked with it stays red, which shows that the background lies beneath the
        // ink.
        text->setBackgroundColor(0x0000FF);  // 19 x 10 behind the glyphs
        frame();
        EXPECT_EQ(pixel(4, 4), 0xFF0000FFu);
        EXPECT_EQ(pixel(22, 13), 0xFF0000FFu);
        EXPECT_EQ(pixel(23, 4), BLACK);
        EXPECT_EQ(pixel(6, 6), 0xFFFF0000u);
        text->clearBackgroundColor();
        frame();
        EXPECT_EQ(pixel(4, 4), BLACK);
        // Takes the text off the stage so that the next pass starts from an empty one.
        stage->removeChild(text.get());
    }
}

// Four glyphs of two triangles each, all from the same page, give one binding of 8 triangles.
// White text runs on the plain textured program, and any tinting colour needs the multiplying one;
// that choice changes without touching the buffers.
TEST_F(TextTest, StaticTextBuildsOneBufferPerPageAndRebuildsOnBind) {
    auto text = show(std::make_shared<KivoStaticText>(font, "abab"), 0, 0);
    ASSERT_EQ(text->bindings().size(), 1u);
    ASSERT_TRUE(text->bindings()[0]);
    EXPECT_EQ(text->bindings()[0]->NumTris, 8);
    EXPECT_TRUE(text->bindings()[0]->PageTexture);
    EXPECT_EQ(text->program(), KivoProgram::getTextured(*stage));
    text->setColor(0x808080);
    frame();
    EXPECT_EQ(text->program(), KivoProgram::getTexturedMult(*stage));
    EXPECT_EQ(text->bindings().size(), 1u);  // colour needs no rebuild

    // Alignment always disposes; the text shows again after the next bind.
    text->setHAlign(KivoBaseText::LEFT);
    EXPECT_TRUE(text->bindings().empty());
    frame();
    EXPECT_EQ(pixel(2, 2), BLACK);
    // Static text has nothing to draw between the dispose and this call, as the black pixel just
    // read shows. Code that changes the alignment of a static text on the stage has to bind it
    // again.
    text->bind();
    frame();
    EXPECT_EQ(pixel(2, 2), 0xFF808080u);

    // A lost context rebinds the text with the new context's page texture.
    stage->loseContext();
    frame();
    frame();
    ASSERT_FALSE(text->bindings().empty());
    EXPECT_EQ(pixel(2, 2), 0xFF808080u);

    // Detaching releases the buffers.
    stage->removeChild(text.get());
    EXPECT_TRUE(text->bindings().empty());
}

// The slots are indexed by page number, not packed: a page that the text does not use keeps an
// empty slot. Code that walks the bindings must therefore check each one for null.
TEST_F(TextTest, StaticTextKeepsOneBindingSlotPerPage) {
    // A second font whose glyph 'c' lies on page 1 and 'd' on page 2.
    const std::string page = R"(<font><info face="Paged" size="10"/><common lineHeight="10" base="8"/>
      <chars><char id="%d" x="0" y="0" width="4" height="4" xoffset="0" yoffset="0" xadvance="5"/></chars></font>)";
    std::vector<FontDescriptor> descriptors;
    std::vector<TextureSource> images;
    // The order of this loop sets the page numbers: 'a' goes to page 0, 'c' to 1 and 'd' to 2.
    // Each descriptor is the same template with its character code filled in.
    for (int code : {'a', 'c', 'd'}) {
        std::string d = page;
        d.replace(d.find("%d"), 2, std::to_string(code));
        descriptors.emplace_back(d);
        images.emplace_back(runtime::BitmapDataPtr(std::make_shared<runtime::BitmapData>(8, 8, true, WHITE)));
    }
    auto paged = KivoFont::fromFNTs(descriptors, images, 1);
    auto text = show(std::make_shared<KivoStaticText>(paged, "dccd"), 0, 0);
    ASSERT_EQ(text->bindings().size(), 3u);
    EXPECT_FALSE(text->bindings()[0]);
    ASSERT_TRUE(text->bindings()[1] && text->bindings()[2]);
    EXPECT_EQ(text->bindings()[1]->NumTris, 4);
    EXPECT_EQ(text->bindings()[2]->NumTris, 4);
    // Glyphs 4 wide advance by 5, so they start at 0, 5, 10 and 15 and each x here is one pixel
    // inside its glyph. The text alternates between pages, so this also shows that splitting it
    // into buffers keeps every glyph in its place.
    for (int x : {1, 6, 11, 16}) EXPECT_EQ(pixel(x, 1), WHITE) << x;
    EXPECT_EQ(pixel(1, 5), BLACK);
}

// Unlike static text, dynamic text needs no bind after a change: the new glyphs are already on the
// stage by the next frame.
TEST_F(TextTest, DynamicTextShowsChangesAtOnce) {
    auto text = show(std::make_shared<KivoDynamicText>(font, "a"), 0, 0);
    EXPECT_EQ(text->glyphs().size(), 1u);
    EXPECT_EQ(text->glyphs()[0]->stage(), stage.get());
    text->setText("bb");
    frame();
    EXPECT_EQ(text->glyphs().size(), 2u);
    // The second 'b' starts at pen 10 and covers x 10 to 17, where the earlier single 'a' had no
    // ink.
    EXPECT_EQ(pixel(12, 2), WHITE);  // the second b
    EXPECT_EQ(text->glyphs()[1]->stage(), stage.get());

    stage->loseContext();
    frame();
    frame();
    EXPECT_EQ(pixel(12, 2), WHITE);

    stage->removeChild(text.get());
    // Removal keeps the glyph objects and merely detaches them from the stage, whereas static text
    // empties its bindings.
    ASSERT_EQ(text->glyphs().size(), 2u);
    for (const auto& g : text->glyphs()) EXPECT_EQ(g->stage(), nullptr);
}

// ---- native text --------------------------------------------------------------------

TEST_F(TextTest, NativeScaleFitShrinksInWholeSizeSteps) {
    // The tighter limit wins and the font size is then rounded down to a whole number. For 204
    // wide in 100, 20 x 100 / 204 is about 9.8, so size 9 is used and the factor is 9 / 20 = 0.45.
    // A limit of 0 means none, and text that already fits keeps factor 1.
    struct Case {
        uint32_t size;
        double maxW, maxH, w, h, f;
    } cases[] = {
        {20, 100, 0, 204, 30, 0.45}, {20, 100, 0, 90, 30, 1}, {20, 0, 10, 50, 40, 0.25},
        {20, 100, 20, 150, 40, 0.5}, {10, 0, 0, 500, 500, 1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(KivoNativeText::scaleFactor(c.size, c.maxW, c.maxH, c.w, c.h), c.f) << c.w << "x" << c.h;
}

TEST_F(TextTest, NativeTextRasterisesASystemFont) {
    auto text = std::make_shared<KivoNativeText>("Sans", 24, "HI", true, true, false);
    EXPECT_EQ(text->getTextWidth(), 0);  // nothing rasterised yet
    text->setColor(0x00FF00);
    show(text, 0, 0);
    ASSERT_TRUE(text->textImage());
    const double w = text->getTextWidth(), h = text->getTextHeight();
    EXPECT_GT(w, 20);
    EXPECT_GT(h, 20);
    EXPECT_TRUE(text->needsReflow());  // native text has no line flow
    // Counts pixels more than half green. The glyph shapes depend on the installed font and their
    // edges are smoothed, so the test asks for a fair amount of ink instead of exact pixels.
    int green = 0;
    for (int y = 0; y < int(h); ++y)
        for (int x = 0; x < int(w); ++x) green += (pixel(x, y) & 0x00FF00) > 0x008000;
    EXPECT_GT(green, 20);

    // Centred in a 60 wide box; then shrunk to fit 20 in whole size steps.
    text->setMaxWidth(60);
    text->setHAlign(KivoBaseText::CENTER);
    EXPECT_FALSE(text->textImage());  // dropped until the next bind
    text->bind();
    // The offset is rounded to a whole pixel, with halves going up.
    EXPECT_EQ(text->cropRect().x, std::floor((60 - w) / 2 + 0.5));
    text->setMaxWidth(20);
    text->setFit(KivoBaseText::SCALE);
    text->bind();
    const double f = text->adjusterScale();
    EXPECT_LT(f, 1);
    // The factor must stand for a whole font size, so multiplying it by the original 24 has to
    // give an integer.
    EXPECT_DOUBLE_EQ(f * 24, std::round(f * 24));
    EXPECT_LE(text->getTextWidth(), 20);
    EXPECT_NEAR(text->getTextWidth(), w * f, 1e-9);

    stage->removeChild(text.get());
    EXPECT_FALSE(text->textImage());
}

// A change of layout while on the stage shows on the next frame, without a
// bind by hand: the ink on screen follows the new layout.
TEST_F(TextTest, NativeTextShowsALayoutChangeOnTheNextFrame) {
    // Starts out inverted, so that the first pixel found replaces all four edges. With no ink the
    // width stays at -1 - 64 + 1 = -64, which is why a width above 0 proves that something was
    // drawn.
    struct Ink {
        int left = 64, right = -1, top = 64, bottom = -1;
        int width() const { return right - left + 1; }
        int height() const { return bottom - top + 1; }
    };
    auto greenInk = [&] {
        Ink ink;
        const runtime::BitmapDataPtr shot = stage->screenCapture();
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                if ((shot->getPixel32(x, y) & 0x00FF00) <= 0x008000) continue;
                ink = {std::min(ink.left, x), std::max(ink.right, x), std::min(ink.top, y), std::max(ink.bottom, y)};
            }
        return ink;
    };
    // "before" runs ahead of the first frame, "change" while the text is on the stage, and "shows"
    // compares the ink of the two. The comparisons are loose, such as under three quarters of the
    // old height, because exact sizes depend on the system font.
    struct Case {
        const char* name;
        std::function<void(KivoNativeText&)> before, change;
        std::function<bool(const Ink& was, const Ink& now)> shows;
    } cases[] = {
        {"a wider box centres it", [](auto& t) { t.setHAlign(KivoBaseText::CENTER); },
         [](auto& t) { t.setMaxWidth(64); }, [](const Ink& was, const Ink& now) { return now.left > was.left + 5; }},
        {"a narrower box scales it", [](auto&) {}, [](auto& t) { t.setMaxWidth(16); },
         [](const Ink&, const Ink& now) { return now.right < 16; }},
        {"clip becomes scale", [](auto& t) { t.setFit(KivoBaseText::CLIP), t.setMaxWidth(16); },
         [](auto& t) { t.setFit(KivoBaseText::SCALE); },
         [](const Ink& was, const Ink& now) { return now.height() < was.height() * 3 / 4; }},
        {"a shorter text", [](auto&) {}, [](auto& t) { t.setText("I"); },
         [](const Ink& was, const Ink& now) { return now.width() < was.width() / 2; }},
        {"a smaller size", [](auto&) {}, [](auto& t) { t.setFontSize(12); },
         [](const Ink& was, const Ink& now) { return now.height() < was.height() * 3 / 4; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = std::make_shared<KivoNativeText>("Sans", 24, "HI");
        text->setColor(0x00FF00);
        c.before(*text);
        show(text, 0, 0);
        const Ink was = greenInk();
        // Without a fair amount of ink at the start, comparing widths and heights before and after
        // would prove little.
        ASSERT_GT(was.width(), 5);
        c.change(*text);
        frame();
        const Ink now = greenInk();
        EXPECT_GT(now.width(), 0) << "nothing drawn after the change";
        EXPECT_TRUE(c.shows(was, now)) << "ink " << was.left << ".." << was.right << " x " << was.top << ".."
                                       << was.bottom << " became " << now.left << ".." << now.right << " x " << now.top
                                       << ".." << now.bottom;
        stage->removeChild(text.get());
    }
}

// The crop keeps inside a positive box on every side; a crop under a pixel
// still gives an image, one transparent pixel.
TEST_F(TextTest, NativeTextCropStaysInsideItsBox) {
    // Bound once with no box and no shrinking, so w and h are the natural size of the text. The
    // two checks that follow make sure it is really larger than the 20 x 10 box, which the clipped
    // cases rely on.
    auto text = std::make_shared<KivoNativeText>("Sans", 24, "HIHI");
    text->setFit(KivoBaseText::CLIP);
    text->bind();
    const double w = text->getTextWidth(), h = text->getTextHeight();
    ASSERT_GT(w, 40);
    ASSERT_GT(h, 20);
    // When the text is larger than the box, centring or right alignment would give a negative
    // start, for instance (20 - w) / 2; the crop is held at 0 and cut to the box instead. A limit
    // of 0 leaves that direction uncut, so the height stays h.
    struct Case {
        const char* name;
        uint32_t hAlign, vAlign;
        double maxW, maxH;
        Rectangle crop;
    } cases[] = {
        {"centred wider and taller than the box", KivoBaseText::CENTER, KivoBaseText::CENTER, 20, 10, {0, 0, 20, 10}},
        {"right and bottom, wider and taller", KivoBaseText::RIGHT, KivoBaseText::BOTTOM, 20, 10, {0, 0, 20, 10}},
        {"right inside a wide box", KivoBaseText::RIGHT, KivoBaseText::TOP, 200, 0, {200 - w, 0, w, h}},
        {"left, cut at the box's right edge only", KivoBaseText::LEFT, KivoBaseText::TOP, 20, 0, {0, 0, 20, h}},
    };
    // The same text goes through all the cases. Each sets both alignments and both limits, so
    // nothing carries over from the one before, and binds by hand because the text is not on the
    // stage.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text->setHAlign(c.hAlign);
        text->setVAlign(c.vAlign);
        text->setMaxWidth(c.maxW);
        text->setMaxHeight(c.maxH);
        text->bind();
        EXPECT_EQ(text->cropRect(), c.crop);
        ASSERT_TRUE(text->textImage());
        EXPECT_EQ(text->textImage()->Texture->Width, uint32_t(c.crop.width));
        EXPECT_EQ(text->textImage()->Texture->Height, uint32_t(c.crop.height));
    }

    // Shrunk to nothing in a 2 pixel box (24 x 2/w rounds down to size 0).
    text->setHAlign(KivoBaseText::LEFT);
    text->setVAlign(KivoBaseText::TOP);
    text->setMaxHeight(0);
    text->setMaxWidth(2);
    text->setFit(KivoBaseText::SCALE);
    text->setColor(0x00FF00);
    show(text, 0, 0);
    EXPECT_EQ(text->adjusterScale(), 0);
    EXPECT_EQ(text->cropRect().width, 0);
    ASSERT_TRUE(text->textImage());
    EXPECT_EQ(text->textImage()->Texture->Width, 1u);
    EXPECT_EQ(text->textImage()->Texture->Height, 1u);
    // The single pixel is transparent, so the stage shows through although the colour is green.
    EXPECT_EQ(pixel(0, 0), BLACK);
    stage->removeChild(text.get());
}

// A wrapped field sized from its measured text keeps the whole of its last
// line, descenders included, like the same text sized by the field itself.
TEST_F(TextTest, WrappedNativeTextKeepsItsLastLineWhole) {
    // Counts the ink in the lowest 8 rows of the height that the text itself reports. A height
    // that is too small would cut the tails of "gjy" and change the count.
    auto inkNearTheBottom = [&](uint32_t fit) {
        auto text = std::make_shared<KivoNativeText>("Sans", 24, "HI\ngjy");
        text->setFit(fit);
        text->setMaxWidth(200);
        text->setColor(0x00FF00);
        show(text, 0, 0);
        const int h = int(text->getTextHeight());
        int ink = 0;
        for (int y = h - 8; y < h; ++y)
            for (int x = 0; x < 60; ++x) ink += (pixel(x, y) & 0x00FF00) > 0x008000;
        stage->removeChild(text.get());
        return ink;
    };
    const int own = inkNearTheBottom(KivoBaseText::CLIP);
    // Guards the comparison below, which two blank results would also satisfy.
    EXPECT_GT(own, 20);
    EXPECT_EQ(inkNearTheBottom(KivoBaseText::WRAP), own);
}

// ---- style records ----------------------------------------------------------------

TEST_F(TextTest, TextObjectsFromStyleRecords) {
    // The style holds a string key, not the text, so the table has to contain "HELLO" before a
    // text is made from the record.
    qob::L::create();
    qob::L::set("HELLO", "ab");
    TextStyleData style;
    style.TextID = "HELLO";
    style.FontRegistryID = font->RegistryName;
    style.Width = 40;
    style.Height = 30;
    style.Fit = KivoBaseText::CLIP;
    style.Align = KivoBaseText::RIGHT;
    style.Color = 0x123456;

    auto dynamicText = KivoBaseText::fromTextStyle(style, KivoBaseText::KIND_DYNAMIC);
    ASSERT_TRUE(std::dynamic_pointer_cast<KivoDynamicText>(dynamicText));
    EXPECT_EQ(dynamicText->getText(), "ab");
    EXPECT_EQ(dynamicText->getMaxWidth(), 40);
    EXPECT_EQ(dynamicText->getMaxHeight(), 30);
    EXPECT_EQ(dynamicText->getFit(), KivoBaseText::CLIP);
    EXPECT_EQ(dynamicText->getHAlign(), KivoBaseText::RIGHT);
    EXPECT_EQ(dynamicText->getVAlign(), KivoBaseText::TOP);
    EXPECT_EQ(dynamicText->color(), 0x123456u);
    EXPECT_TRUE(std::dynamic_pointer_cast<KivoStaticText>(KivoBaseText::fromTextStyle(style, 3)));

    // A key without an entry gives an empty text, not the key itself, and so does a record with no
    // key at all. An unknown kind, by contrast, throws.
    style.TextID = "MISSING";
    EXPECT_EQ(KivoBaseText::fromTextStyle(style, 3)->getText(), "");
    style.TextID.reset();
    EXPECT_EQ(KivoBaseText::fromTextStyle(style, 3)->getText(), "");
    EXPECT_THROW(KivoBaseText::fromTextStyle(style, 7), runtime::ArgumentError);

    // No font is registered under this name. With the native override off that is an error, even
    // though the record also names a system font.
    style.FontRegistryID = "nosuch-bold12";
    style.Font = "Sans";
    style.Size = 12;
    style.Style = TextStyleData::BOLD_ITALIC;
    try {
        KivoBaseText::fromTextStyle(style, 2);
        // Makes the test fail if the call returns normally, since the catch block would then be
        // skipped along with its check.
        ADD_FAILURE() << "no error";
    } catch (const runtime::Error& e) {
        EXPECT_EQ(e.message(), "Unknown font! nosuch-bold12\nValid fonts are:\n    " + font->RegistryName + "\n");
    }

    // With the override on, the same record yields native text even though kind 3 gave static text
    // above. Font name, size, both style flags and colour are then taken from the record.
    RenderObjectData::NativeFontOverride = true;
    testsupport::DebugCapture capture;
    auto native = std::dynamic_pointer_cast<KivoNativeText>(KivoBaseText::fromTextStyle(style, 3));
    ASSERT_TRUE(native);
    EXPECT_TRUE(capture.contains("Couldn't find font nosuch-bold12, falling back on native"));
    EXPECT_EQ(native->fontName(), "Sans");
    EXPECT_EQ(native->fontSize(), 12u);
    EXPECT_TRUE(native->bold());
    EXPECT_TRUE(native->italic());
    EXPECT_EQ(native->color(), 0x123456u);
}

// Bitmap fonts: registry names and face cleanup, fonts read from BMFont
// descriptors and from packed library records (variants, signs, kerning,
// damaged input), the registry, and binding the glyph pages to a headless
// stage where a glyph is drawn and read back.
#include <gtest/gtest.h>

#include <cmath>

#include "kivo/KivoUtils.h"
#include "kivo/data/TextStyleData.h"
#include "kivo/display/KivoImage.h"
#include "kivo/text/KivoFont.h"
#include "kivo/texture/FileTextureLoader.h"
#include "kivo/texture/MemoryTextureLoader.h"
#include "runtime/ByteArray.h"
#include "runtime/Error.h"
#include "runtime/image/Inflate.h"
#include "runtime/xml/XmlDocument.h"
#include "tests/kivo/StageFixture.h"
#include "tests/support/TestSupport.h"

using namespace kivo;

namespace {

// Page 0 of "Chalkboard SE Bold" at density 2: A, B (id in hexadecimal), a
// glyph with a negative offset, kerning pairs including one of amount 0 and
// one whose first character has no glyph.
const char* const PAGE0 = R"(<?xml version="1.0"?>
<font>
  <info face="Chalkboard SE Bold" size="43" bold="0" italic="0"/>
  <common lineHeight="50" base="40" scaleW="64" scaleH="32" pages="2"/>
  <chars count="3">
    <char id="65" x="0" y="0" width="16" height="16" xoffset="-3" yoffset="4" xadvance="21" page="7"/>
    <char id=" 0x42" x="16" y="0" width="8" height="12" xoffset="0" yoffset="0" xadvance="10"/>
    <char id="+67garbage" x="24" y="0" width="4" height="4" xoffset="2" yoffset="2" xadvance="4"/>
  </chars>
  <kernings count="3">
    <kerning first="65" second="66" amount="-3"/>
    <kerning first="66" second="65" amount="0"/>
    <kerning first="90" second="65" amount="5"/>
  </kernings>
</font>)";

// Page 1: one glyph, kerned against a glyph of page 0; no kernings element
// would be fine too, but this one kerns back across pages.
const char* const PAGE1 = R"(<font><common lineHeight="99" base="1" scaleW="32" scaleH="32"/>
  <chars><char id="97" x="2" y="2" width="6" height="6" xoffset="0" yoffset="0" xadvance="8"/></chars>
  <kernings><kerning first="97" second="65" amount="4"/></kernings></font>)";

// The registry and the screen density are static, so both are put back after each test; a font or
// density left behind would change what the next one sees.
class FontTest : public testing::Test {
protected:
    void TearDown() override {
        KivoFont::Registry.clear();
        KivoUtils::ScreenPixelDensity = 1;
    }
};

// A packed font record, as an asset library stores it.
struct Record {
    // Positions, sizes, offsets and advance are in pixels at the record's density, not in logical
    // units. The reader divides them: at density 2 an advance of 21 becomes 10.5.
    struct Glyph {
        uint32_t code;
        uint16_t x, y, w, h;
        int16_t ox, oy, advance;
    };
    // One stored picture of the page for a given density. Its size is in its own pixels, so it
    // scales with the density while the glyph rectangles stay the same.
    struct Variant {
        float density;
        uint16_t w, h;
        std::vector<uint8_t> data;
    };
    struct Page {
        // The page size refers to the font's density, so with the default density of 2 it matches
        // the 32x32 variant of the sample.
        uint16_t w = 32, h = 32;
        std::vector<Variant> variants;
        std::vector<Glyph> glyphs;
        std::vector<std::tuple<uint32_t, uint32_t, int16_t>> kernings;
    };
    float density = 2;
    uint8_t format = 1;
    std::string face = "Chalk Board";
    // Style 2 reads back as bold: the registry name of this record ends in "-bold24".
    uint8_t size = 24, style = 2;
    float lineHeight = 30, base = 22;
    std::vector<Page> pages;

    // Writes the fields in the exact order the reader takes them. Nothing marks the fields, so
    // adding or swapping one here shifts everything after it. Each list is preceded by its count:
    // one byte for pages and variants, which limits them to 255, and two bytes for glyphs and
    // kernings.
    void write(runtime::ByteArray& b) const {
        b.writeFloat(density);
        b.writeByte(format);
        b.writeByte(static_cast<int>(pages.size()));
        b.writeUTF(face);
        b.writeByte(size);
        b.writeByte(style);
        b.writeFloat(lineHeight);
        b.writeFloat(base);
        for (const Page& p : pages) {
            b.writeShort(p.w);
            b.writeShort(p.h);
            b.writeByte(static_cast<int>(p.variants.size()));
            for (const Variant& v : p.variants) {
                b.writeFloat(v.density);
                b.writeShort(v.w);
                b.writeShort(v.h);
                // The length comes before the data so that the reader can step over variants it
                // does not choose.
                b.writeUnsignedInt(static_cast<uint32_t>(v.data.size()));
                b.writeBytes(v.data.data(), v.data.size());
            }
            b.writeShort(static_cast<int>(p.glyphs.size()));
            for (const Glyph& g : p.glyphs) {
                b.writeUnsignedInt(g.code);
                for (int v : {g.x, g.y, g.w, g.h}) b.writeShort(v);
                // Offsets and advance share the 16-bit write with the unsigned sizes above, and
                // only the reader can tell them apart: -3 is stored as 0xFFFD and has to be read
                // as signed, or it would become 65533.
                for (int v : {g.ox, g.oy, g.advance}) b.writeShort(v);
            }
            b.writeShort(static_cast<int>(p.kernings.size()));
            for (const auto& [first, second, amount] : p.kernings) {
                b.writeUnsignedInt(first);
                b.writeUnsignedInt(second);
                b.writeShort(amount);
            }
        }
    }
};

// "bgra" pixels: a w x h page, opaque green inside (0, 0, 8, 8), clear elsewhere.
std::vector<uint8_t> greenCorner(uint16_t w, uint16_t h) {
    // Zero bytes are clear black. Both dimensions must be at least 8, since the loop below writes
    // the corner without checking them.
    std::vector<uint8_t> pixels(size_t(w) * h * 4, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Rows are w pixels of four bytes with no padding: in a page 32 wide, pixel (1, 1)
            // starts at byte 132.
            uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
            p[1] = 0xFF;  // B, G, R, A
            p[3] = 0xFF;
        }
    // A raw DEFLATE stream, without a zlib header, is what the page loader expects.
    return runtime::Inflate::deflateRaw(pixels.data(), pixels.size());
}

// Only the density 2 variant holds real pixels. The other two are a few arbitrary bytes, which is
// enough because reading a record does not decode its pictures; a test that draws must therefore
// choose density 2. The third glyph's code exceeds 16 bits, and the last kerning pair starts with
// a character that has no glyph.
Record sampleRecord() {
    Record r;
    Record::Page page;
    page.variants = {{1, 16, 16, {1, 2, 3}}, {2, 32, 32, greenCorner(32, 32)}, {4, 64, 64, {7, 8, 9, 10}}};
    page.glyphs = {{'A', 0, 0, 16, 16, -3, 5, 21}, {'B', 16, 0, 8, 8, 0, 0, 9}, {0x10043, 20, 20, 2, 2, 0, 0, 2}};
    page.kernings = {{'A', 'B', -3}, {'B', 'A', 0}, {'Q', 'A', 7}};
    r.pages.push_back(page);
    return r;
}

}  // namespace

// ---- names ------------------------------------------------------------------------

TEST_F(FontTest, RegistryNamesAndFaceCleanup) {
    EXPECT_EQ(KivoFont::makeRegistryNameStyle("Arial Black", 24, TextStyleData::BOLD), "arialblack-bold24");
    EXPECT_EQ(KivoFont::makeRegistryNameStyle("Open-Sans", 24, 1), "opensans-normal24");
    EXPECT_EQ(KivoFont::makeRegistryNameStyle("X", 8, 9), "x8");  // unknown style: no suffix
    // The two functions treat punctuation differently: this one keeps the hyphen in "open-sans",
    // while the style version drops it. Both drop spaces and lower the case. The style version is
    // also the one that can leave the suffix out.
    EXPECT_EQ(KivoFont::makeRegistryName("Open-Sans", 24), "open-sans-normal24");
    EXPECT_EQ(KivoFont::makeRegistryName("A b", 3, true, true), "ab-bolditalic3");
    EXPECT_EQ(KivoFont::makeRegistryName("A", 3, true), "a-bold3");
    // The size is appended as it is, so a negative one brings its own minus sign.
    EXPECT_EQ(KivoFont::makeRegistryName("A", -3, false, true), "a-italic-3");

    // Style words are taken off the end repeatedly, whatever their order, case or separator, and
    // "Regular" is dropped without setting a flag. "Boldness" stays whole because the word is not
    // at its end. "Bold" alone leaves an empty face but still gives a result, unlike an empty or
    // absent name.
    struct Case {
        std::optional<std::string_view> in;
        bool some;
        std::string face;
        bool bold, italic;
    } cases[] = {
        {"Bold", true, "", true, false},
        {"MyFont_Regular", true, "myfont", false, false},
        {"ArialBold Italic", true, "arial", true, true},
        {"Sans-Italic-Regular-Bold-italic", true, "sans", true, true},
        {"Boldness", true, "boldness", false, false},
        {"", false, "", false, false},
        {std::nullopt, false, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in.value_or("<none>")));
        auto clean = KivoFont::cleanupFontName(c.in);
        ASSERT_EQ(clean.has_value(), c.some);
        // For the last two cases having no result is the expected outcome, and there is nothing to
        // read from it.
        if (!clean) continue;
        EXPECT_EQ(clean->face, c.face);
        EXPECT_EQ(clean->bold, c.bold);
        EXPECT_EQ(clean->italic, c.italic);
    }
    EXPECT_EQ(TextStyleData::getStyleString(TextStyleData::BOLD_ITALIC), "-bolditalic");
    EXPECT_EQ(TextStyleData::getStyleString(0), "");
}

// ---- descriptors ----------------------------------------------------------------

TEST_F(FontTest, DescriptorGivesMetricsGlyphsAndKerning) {
    // No density is passed, so the default of 2 applies and the descriptor's pixel values come out
    // halved.
    auto font = KivoFont::fromFNT(PAGE0, runtime::BitmapDataPtr(std::make_shared<runtime::BitmapData>(64, 32)));
    EXPECT_EQ(font->Name, "chalkboardse");
    // The info element says bold="0"; the suffix taken off the face name counts all the same.
    EXPECT_EQ(font->Style, TextStyleData::BOLD);  // from the face's suffix
    EXPECT_EQ(font->Size, 21u);                   // 43 / 2, truncated
    EXPECT_EQ(font->LineHeight, 25);
    EXPECT_EQ(font->Base, 20);
    EXPECT_EQ(font->RegistryName, "chalkboardse-bold21");
    EXPECT_EQ(KivoFont::Registry.at("chalkboardse-bold21"), font);

    ASSERT_EQ(font->getNumPages(), 1u);
    KivoFontPagePtr page = font->getPage(0);
    // The index follows the order of the pages. The page="7" on a glyph in the descriptor has no
    // effect.
    EXPECT_EQ(page->Index, 0u);
    EXPECT_TRUE(page->SourceTransparent);
    EXPECT_EQ(page->ScaleMode, KivoTexturePage::SCALE_HALF);
    EXPECT_EQ(page->PixelScalar, 0.5);  // screen density 1, font density 2
    EXPECT_EQ(font->getPage(1), nullptr);

    const KivoFontCharacterPtr& a = font->getCharacterTexture(u'A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(page->find("65"), a);  // stored under its decimal code
    // The advance keeps its fraction, while offsets are cut to whole units towards zero: 21 gives
    // 10.5 but -3 gives -1, not -2.
    EXPECT_EQ(a->Advance, 10.5);
    EXPECT_EQ(a->OffsetX, -1);  // -3 / 2 keeps its sign
    EXPECT_EQ(a->OffsetY, 2);
    EXPECT_EQ(a->Width, 8u);
    EXPECT_EQ(a->TriangleIndex, 0);
    ASSERT_TRUE(a->Kernings);
    // Kerning keeps its fraction too: -3 / 2 = -1.5. The table belongs to the first character of
    // the pair and is keyed by the second.
    EXPECT_EQ(a->Kernings->at(u'B'), -1.5);

    const KivoFontCharacterPtr& b = font->getCharacterTexture("B");  // id " 0x42"
    ASSERT_NE(b, nullptr);
    // Each glyph takes two triangles, six indices, so the second glyph of a page starts at 6 and
    // the third at 12.
    EXPECT_EQ(b->TriangleIndex, 6);
    ASSERT_TRUE(b->Kernings);  // amount 0 made the table, entered nothing
    EXPECT_TRUE(b->Kernings->empty());
    ASSERT_NE(font->getCharacterTexture("C"), nullptr);  // "+67garbage"
    EXPECT_FALSE(font->getCharacterTexture("C")->Kernings);
    // The descriptor kerns this character but has no glyph for it. The pair is dropped, and no
    // empty glyph is made to hold it.
    EXPECT_EQ(font->getCharacterTexture("Z"), nullptr);
    // The string look-up wants exactly one character; longer and empty strings find nothing
    // instead of using the first letter.
    EXPECT_EQ(font->getCharacterTexture("AB"), nullptr);
    EXPECT_EQ(font->getCharacterTexture(""), nullptr);
    EXPECT_EQ(page->Capacity, 3);
}

TEST_F(FontTest, DescriptorsMakePagesInOrderAndKernAcrossThem) {
    auto parsed = runtime::XmlDocument::parse(PAGE1);
    // A descriptor may be text, a function returning text or a parsed document, and two kinds are
    // mixed here. Density 1 leaves the numbers undivided. The second descriptor has no info
    // element, which is allowed because only the first one has to name the face.
    auto font = KivoFont::fromFNTs(
        {FontDescriptor(std::function<std::string()>([] { return std::string(PAGE0); })), FontDescriptor(parsed)},
        {"page0.png", "page1.png"}, 1);
    ASSERT_EQ(font->getNumPages(), 2u);
    EXPECT_EQ(font->getPage(1)->Index, 1u);
    EXPECT_EQ(font->LineHeight, 50);  // metrics come from the first descriptor only
    EXPECT_EQ(font->Size, 43u);
    const KivoFontCharacterPtr& a = font->getCharacterTexture(u'a');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Page, font->getPage(1).get());
    EXPECT_EQ(a->TriangleIndex, 0);  // slots count per page
    // The pair is listed with page 1 while its second character lives on page 0, so kerning is
    // looked up by character code across the whole font.
    EXPECT_EQ(a->Kernings->at(u'A'), 4);
}

// Every case must fail before anything is registered, including the one whose first descriptor is
// good and whose second is malformed. NAN is listed beside 0 because comparisons with it are
// false, so a check written as density <= 0 would let it through.
TEST_F(FontTest, BadDescriptorsRaiseClearErrorsAndRegisterNothing) {
    KivoFont::fromFNT(PAGE0, "p.png");  // a font already there stays untouched
    const std::string noFace = R"(<font><info size="3"/><common scaleW="8" scaleH="8"/></font>)";
    const std::string emptyFace = R"(<font><info face="" size="3"/><common/></font>)";
    const std::string noCommon = R"(<font><info face="A" size="3"/></font>)";
    struct Case {
        std::vector<FontDescriptor> descriptors;
        std::vector<TextureSource> images;
        double density;
        std::string message;
    } cases[] = {
        {{PAGE0, PAGE1}, {"p.png"}, 2, "Mismatched font arrays"},
        {{}, {}, 2, "No font descriptors given"},
        {{"<font><info face=\"A\""}, {"p.png"}, 2, "Malformed font descriptor: XML parse error: "},
        {{PAGE0, "<font></chars>"}, {"p.png", "q.png"}, 2, "Malformed font descriptor: XML parse error: "},
        {{noFace}, {"p.png"}, 2, "Font descriptor has no face name"},
        {{emptyFace}, {"p.png"}, 2, "Font descriptor has no face name"},
        {{PAGE1}, {"p.png"}, 2, "Font descriptor has no face name"},
        {{noCommon}, {"p.png"}, 2, "Font descriptor has no common element"},
        {{PAGE0}, {"p.png"}, 0, "Font pixel density must be a positive number"},
        {{PAGE0}, {"p.png"}, NAN, "Font pixel density must be a positive number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            KivoFont::fromFNTs(c.descriptors, c.images, c.density);
            ADD_FAILURE() << "no error";
        } catch (const runtime::Error& e) {
            // rfind with position 0 tests only for a prefix. The parse errors go on with details
            // from the XML parser, which this test does not fix.
            EXPECT_EQ(e.message().rfind(c.message, 0), 0u) << e.message();
        }
        // Seeing only the font made at the top shows that a failed call neither adds an entry nor
        // disturbs an existing one.
        EXPECT_EQ(KivoFont::getFontList(), std::vector<std::string>{"chalkboardse-bold21"});
    }
}

TEST_F(FontTest, RegistryReplacesByNameListsSortedAndUnregistersOnlyItself) {
    auto first = KivoFont::fromFNT(PAGE0, "a.png");
    auto second = KivoFont::fromFNT(PAGE0, "b.png");
    EXPECT_EQ(KivoFont::Registry.at("chalkboardse-bold21"), second);
    // An empty common element is accepted; only a missing one is an error. Size 20 at the default
    // density gives the 10 in the name.
    const std::string other = R"(<font><info face="Zed" size="20" italic="1"/><common/></font>)";
    const std::string upper = R"(<font><info face="Beta" size="20"/><common/></font>)";
    KivoFont::fromFNT(other, "c.png");
    auto beta = KivoFont::fromFNT(upper, "d.png");
    // The list is ordered by name, not by creation: "beta" was made last and comes first.
    EXPECT_EQ(KivoFont::getFontList(),
              (std::vector<std::string>{"beta-normal10", "chalkboardse-bold21", "zed-italic10"}));
    first->unregister();  // replaced already: the newer font stays
    EXPECT_EQ(KivoFont::Registry.at("chalkboardse-bold21"), second);
    second->unregister();
    EXPECT_EQ(KivoFont::Registry.count("chalkboardse-bold21"), 0u);
    EXPECT_NE(second->getCharacterTexture(u'A'), nullptr);  // still usable
    beta->unregister();
    EXPECT_EQ(KivoFont::getFontList(), std::vector<std::string>{"zed-italic10"});
}

// ---- packed records -------------------------------------------------------------

TEST_F(FontTest, RecordChoosesTheVariantForTheScreenAndKeepsSigns) {
    runtime::ByteArray bytes;
    bytes.writeUTF("before");
    const size_t start = bytes.length();
    sampleRecord().write(bytes);
    const size_t end = bytes.length();
    bytes.writeUTF("after");

    // The variant chosen is the smallest whose density is at least the screen's, or the largest
    // when none is dense enough: 1.5 takes 2, while 5 has to settle for 4.
    struct Case {
        double screen;
        double chosen;
        uint32_t pixels;
    } cases[] = {{1.5, 2, 32}, {5, 4, 64}, {0.5, 1, 16}, {2, 2, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        KivoUtils::ScreenPixelDensity = c.screen;
        bytes.setPosition(start);
        auto font = KivoFont::fromBytes(bytes);
        // Checked before the trailing string is read, since reading it moves the position.
        EXPECT_EQ(bytes.position(), end);
        EXPECT_EQ(bytes.readUTF(), "after");
        KivoFontPagePtr page = font->getPage(0);
        EXPECT_EQ(page->ScaleMode, KivoTexturePage::SCALE_PRESCALED);
        // The scalar relates the chosen picture to the font's own density of 2: variants 1, 2 and
        // 4 give 0.5, 1 and 2. Glyph metrics do not depend on it.
        EXPECT_EQ(page->PixelScalar, c.chosen / 2);
        const auto* loader = page->TextureSource.get<TextureLoaderPtr>();
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ((*loader)->Width, c.pixels);
        EXPECT_EQ((*loader)->TextureFormat, "bgra");
    }
    KivoUtils::ScreenPixelDensity = 1;
    bytes.setPosition(start);
    auto font = KivoFont::fromBytes(bytes);
    // A record's name is kept with its capitals and space, unlike a descriptor's face. Only the
    // registry key is normalised.
    EXPECT_EQ(font->Name, "Chalk Board");  // as stored
    EXPECT_EQ(font->Size, 24u);            // not divided by the density
    EXPECT_EQ(font->Style, 2u);
    EXPECT_EQ(font->LineHeight, 30);
    EXPECT_EQ(font->Base, 22);
    EXPECT_EQ(font->RegistryName, "chalkboard-bold24");
    EXPECT_EQ(KivoFont::Registry.at("chalkboard-bold24"), font);
    const KivoFontCharacterPtr& a = font->getCharacterTexture(u'A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->OffsetX, -1);
    // 5 / 2 = 2.5 is cut to 2, and -3 / 2 on the line above to -1, the same rounding as for
    // descriptors.
    EXPECT_EQ(a->OffsetY, 2);
    EXPECT_EQ(a->Advance, 10.5);
    EXPECT_EQ(a->Kernings->at(u'B'), -1.5);
    EXPECT_TRUE(font->getCharacterTexture(u'B')->Kernings->empty());
    // Code 0x10043 is 65603 in decimal, the name the page keeps it under. Its low 16 bits are
    // 0x43, so it answers to C.
    EXPECT_EQ(font->getCharacterTexture(u'C'), font->getPage(0)->find("65603"));  // low 16 bits
}

// Characters are looked up by 16-bit code, so 0x10041 lands on the same key as A (0x41). The page
// stores glyphs by their full decimal code and so has room for both.
TEST_F(FontTest, CodesBeyondSixteenBitsCollideWithLowerOnes) {
    Record r;
    Record::Page page;
    page.variants = {{2, 32, 32, {0}}};
    page.glyphs = {{'A', 0, 0, 4, 4, 0, 0, 2}, {0x10041, 4, 0, 4, 4, 0, 0, 6}};
    r.pages.push_back(page);
    runtime::ByteArray bytes;
    r.write(bytes);
    bytes.setPosition(0);
    auto font = KivoFont::fromBytes(bytes);
    EXPECT_EQ(font->getCharacterTexture(u'A')->Advance, 3);     // the later glyph wins the look-up
    EXPECT_EQ(font->getPage(0)->find("65")->TriangleIndex, 0);  // the page keeps both
    EXPECT_EQ(font->getPage(0)->find("65601")->TriangleIndex, 6);
}

TEST_F(FontTest, FileSourcePointsAtTheChosenVariantsBytes) {
    runtime::ByteArray bytes;
    bytes.writeUTF("head");
    sampleRecord().write(bytes);
    // Six bytes skip the string before the record: two for its length and four for "head".
    bytes.setPosition(6);
    // A density of 1.5 selects the second variant, so the offset must also account for the first
    // variant's header and data.
    KivoUtils::ScreenPixelDensity = 1.5;
    auto font = KivoFont::fromBytes(bytes, std::string("lib.swg"));
    const auto* loader = font->getPage(0)->TextureSource.get<TextureLoaderPtr>();
    auto* file = dynamic_cast<FileTextureLoader*>(loader->get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->SourceFile, "lib.swg");
    const std::vector<uint8_t> expected = greenCorner(32, 32);
    ASSERT_EQ(file->SourceLength, expected.size());
    // The offset counts from the start of the whole byte array, not of the record, so that it can
    // be used directly as a position in the file. The lengths were asserted equal first, which the
    // comparison relies on.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.bytes().begin() + file->SourceOffset));
}

TEST_F(FontTest, TruncatedOrDamagedRecordsRaiseAndRegisterNothing) {
    runtime::ByteArray whole;
    sampleRecord().write(whole);
    // Cuts the record at each possible length, from nothing to one byte short, so the end falls
    // inside every field in turn. Wherever that happens, the caller must see the same message.
    for (size_t cut = 0; cut < whole.length(); ++cut) {
        runtime::ByteArray part(whole.data(), cut);
        try {
            KivoFont::fromBytes(part);
            ADD_FAILURE() << "read a record cut at " << cut;
        } catch (const runtime::EOFError& e) {
            EXPECT_EQ(e.message(), "Truncated font record") << cut;
        }
    }
    EXPECT_TRUE(KivoFont::Registry.empty());

    // Zero, negative, not a number and infinite are refused both for the font and for a single
    // variant. Each round starts from a fresh sample, so only the one density is wrong.
    for (float density : {0.0f, -2.0f, NAN, INFINITY}) {
        Record bad = sampleRecord();
        bad.density = density;
        runtime::ByteArray b;
        bad.write(b);
        b.setPosition(0);
        EXPECT_THROW(KivoFont::fromBytes(b), runtime::ArgumentError) << density;
        Record badVariant = sampleRecord();
        badVariant.pages[0].variants[1].density = density;
        runtime::ByteArray v;
        badVariant.write(v);
        v.setPosition(0);
        EXPECT_THROW(KivoFont::fromBytes(v), runtime::Error) << density;
    }
    EXPECT_TRUE(KivoFont::Registry.empty());
}

// ---- binding on a stage -----------------------------------------------------------

class FontStageTest : public kivotest::StageFixture {
protected:
    void SetUp() override {
        kivotest::StageFixture::SetUp();
        stage->setBackgroundColor(0x000000);
    }
    void TearDown() override {
        // The registry still holds fonts bound to this stage. Dropping them comes before the base
        // class takes the stage down.
        KivoFont::Registry.clear();
        KivoUtils::ScreenPixelDensity = 1;
        kivotest::StageFixture::TearDown();
    }
};

TEST_F(FontStageTest, DescriptorPageBindsAndItsGlyphDraws) {
    // Page image: glyph A's 16x16 source rectangle red, everything else clear.
    auto image = std::make_shared<runtime::BitmapData>(64, 32, true, 0);
    image->fillRect(0, 0, 16, 16, 0xFFFF0000);
    // Density 1 leaves offsets and sizes undivided, so the glyph covers as many stage pixels as it
    // has source pixels.
    auto font = KivoFont::fromFNT(PAGE0, runtime::BitmapDataPtr(image), 1);
    std::vector<bool> reports;
    font->bind(*stage, [&](bool ok) { reports.push_back(ok); });
    // With a bitmap at hand the page is ready at once, so the callback has already run when bind
    // returns.
    EXPECT_EQ(reports, std::vector<bool>{true});
    ASSERT_NE(font->getPage(0)->Bindings[stage->StageID], nullptr);
    EXPECT_NE(font->getPage(0)->Bindings[stage->StageID]->MyTexture, nullptr);

    auto glyph = std::make_shared<KivoImage>(font->getCharacterTexture(u'A'), false);
    glyph->setX(20);
    glyph->setY(20);
    stage->addChild(glyph);
    frame();
    // Offsets (-3, 4) place the 16x16 glyph at (17, 24).
    EXPECT_EQ(pixel(18, 25), 0xFFFF0000u);
    // The glyph covers columns 17 to 32 and rows 24 to 39. This is its last pixel, and the three
    // checks below lie just outside its left, right and upper edges.
    EXPECT_EQ(pixel(32, 39), 0xFFFF0000u);
    EXPECT_EQ(pixel(16, 25), 0xFF000000u);
    EXPECT_EQ(pixel(33, 25), 0xFF000000u);
    EXPECT_EQ(pixel(18, 23), 0xFF000000u);

    font->bind(*stage, [&](bool ok) { reports.push_back(ok); });  // bound already: reports at once
    EXPECT_EQ(reports, (std::vector<bool>{true, true}));
    stage->removeChild(glyph.get());
}

TEST_F(FontStageTest, RecordPagesReportDuringBindAndAFailedPageMakesItFalse) {
    Record r = sampleRecord();
    Record::Page broken = r.pages[0];
    broken.variants = {{2, 32, 32, {1, 2, 3}}};  // not a DEFLATE stream of 32x32 pixels
    broken.glyphs = {{'z', 0, 0, 4, 4, 0, 0, 4}};
    // These pairs name characters that this page no longer has.
    broken.kernings.clear();
    Record::Page none = broken;
    none.variants.clear();  // no texture source at all
    none.glyphs = {{'y', 0, 0, 4, 4, 0, 0, 4}};

    // Matches the one variant with real pixels. At another density the page would get arbitrary
    // bytes and fail to load.
    KivoUtils::ScreenPixelDensity = 2;
    // Installed before the fonts are read, because the message about a missing source is written
    // while reading and the loading error only while binding.
    testsupport::DebugCapture log;
    runtime::ByteArray good;
    r.write(good);
    good.setPosition(0);
    auto font = KivoFont::fromBytes(good);
    std::vector<bool> reports;
    font->bind(*stage, [&](bool ok) { reports.push_back(ok); });
    EXPECT_EQ(reports, std::vector<bool>{true});  // before bind returned

    auto glyph = std::make_shared<KivoImage>(font->getCharacterTexture(u'B'), false);
    glyph->setX(10);
    glyph->setY(10);
    stage->addChild(glyph);
    frame();
    // B covers source (16, 0, 8, 8): clear in the page, so nothing shows; A
    // covers the green corner.
    EXPECT_EQ(pixel(12, 12), 0xFF000000u);
    stage->removeChild(glyph.get());
    auto a = std::make_shared<KivoImage>(font->getCharacterTexture(u'A'), false);
    a->setX(10);
    a->setY(10);
    stage->addChild(a);
    frame();
    // A at (10, 10) with offsets (-1, 2): the green 8x8 source pixels are
    // 4x4 logical units from (9, 12).
    EXPECT_EQ(pixel(9, 12), 0xFF00FF00u);
    // The last green pixel: 8 source pixels at density 2 make 4 units, so the square covers
    // columns 9 to 12 and rows 12 to 15. The three checks that follow sit just beyond its right,
    // left and lower edges.
    EXPECT_EQ(pixel(12, 15), 0xFF00FF00u);
    EXPECT_EQ(pixel(13, 13), 0xFF000000u);
    EXPECT_EQ(pixel(8, 13), 0xFF000000u);
    EXPECT_EQ(pixel(10, 16), 0xFF000000u);
    stage->removeChild(a.get());

    // The braces copy the first page before the old list is replaced, so reading r.pages on the
    // right is valid.
    r.pages = {r.pages[0], broken, none};
    runtime::ByteArray three;
    r.write(three);
    three.setPosition(0);
    // This font has the same registry name as the one above and takes its place there; the local
    // pointer keeps the older one alive.
    auto mixed = KivoFont::fromBytes(three);
    EXPECT_TRUE(log.contains("Tried to make texture page from null source"));
    reports.clear();
    mixed->bind(*stage, [&](bool ok) { reports.push_back(ok); });
    // One report covers the whole font, not one per page, and a single failed page is enough to
    // make it false.
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_TRUE(log.contains("Error loading texture image: "));
    EXPECT_NE(mixed->getPage(0)->Bindings[stage->StageID]->MyTexture, nullptr);  // the good page stays bound

    Record empty;
    runtime::ByteArray noPages;
    empty.write(noPages);
    noPages.setPosition(0);
    reports.clear();
    KivoFont::fromBytes(noPages)->bind(*stage, [&](bool ok) { reports.push_back(ok); });
    // With no pages there is nothing to wait for, so bind has to report success itself; a callback
    // sent only by finishing pages would never arrive.
    EXPECT_EQ(reports, std::vector<bool>{true});
}

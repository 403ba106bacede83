// Angles, colours, texts, random numbers, byte streams and the stack of QOBUtil.
#include "qob/QOBUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "runtime/Error.h"
#include "runtime/NativeApp.h"

using qob::QOBUtil;
using Strings = std::vector<std::string>;

namespace {
constexpr double PI = QOBUtil::PI;
constexpr double TWOPI = QOBUtil::TWOPI;
}  // namespace

// Without the flag the result lies in (-π, π], so both -π and 3π come out as π. With it the range
// is [0, 2π), so a full turn becomes 0.
TEST(QOBUtilAngles, NormalizeAngle) {
    struct Case {
        double angle;
        bool positive;
        double expected;
    } cases[] = {
        {3 * PI, false, PI},  // π, not −π
        {-PI, false, PI},
        {PI, false, PI},
        {7 * PI, false, PI},
        {-0.5, false, -0.5},
        {2 * PI, true, 0},
        {-0.5, true, TWOPI - 0.5},
        {4 * PI + 1, true, 4 * PI + 1 - TWOPI - TWOPI},  // repeated steps, not fmod
        {0, true, 0},
    };
    for (const auto& c : cases) {
        // The comparison is exact, so the expected values must be computed with the same
        // floating-point steps as the function uses.
        EXPECT_EQ(QOBUtil::normalizeAngle(c.angle, c.positive), c.expected) << c.angle << " " << c.positive;
    }
    // Subtracting a full turn from infinity leaves infinity, so stepping would not end; infinite
    // angles come back unchanged.
    EXPECT_EQ(QOBUtil::normalizeAngle(INFINITY), INFINITY);
    EXPECT_EQ(QOBUtil::normalizeAngle(-INFINITY, true), -INFINITY);
}

// By default the distance is measured in the positive direction, so from 0 to -π/2 it is 3π/2.
// With false it is the shorter way round, π/2.
TEST(QOBUtilAngles, AngularDistance) {
    EXPECT_DOUBLE_EQ(QOBUtil::angularDistance(0, -PI / 2), 3 * PI / 2);
    EXPECT_DOUBLE_EQ(QOBUtil::angularDistance(0, -PI / 2, false), PI / 2);
    EXPECT_EQ(QOBUtil::angularDistance(1, 1), 0);
    EXPECT_LT(QOBUtil::angularDistance(0, TWOPI), TWOPI);
}

// Without alpha the result is 0xRRGGBB. With alpha the colour moves up a byte and alpha fills the
// lowest one, so an alpha of 0 still gives 0x0A141E00 and differs from NO_ALPHA. Components above
// 255 saturate: 300 becomes 0xFF.
TEST(QOBUtilColors, MakeColor) {
    struct Case {
        double r, g, b, a;
        uint32_t expected;
    } cases[] = {
        {300, 0, 128, QOBUtil::NO_ALPHA, 0xFF0080},
        {1, 2, 3, 4, 0x01020304},
        {-1, 0, 0, QOBUtil::NO_ALPHA, 0xFF0000},  // wraps to a large value, then saturates
        {10, 20, 30, 999, 0x0A141EFF},
        {10, 20, 30, 0, 0x0A141E00},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QOBUtil::makeColor(c.r, c.g, c.b, c.a), c.expected) << std::hex << c.expected;
    }
    EXPECT_EQ(QOBUtil::makeColor(1, 2, 3), 0x010203u);
}

TEST(QOBUtilColors, MakeColorFloat) {
    // 0.5 × 255 is 127.5 and is cut to 127, which is 0x7F.
    EXPECT_EQ(QOBUtil::makeColorFloat(1, 0.5, 0), 0xFF7F00u);
    EXPECT_EQ(QOBUtil::makeColorFloat(0, 0, 0, 1), 0x000000FFu);
    // Components are clamped to 0..1 first. An alpha of -1 becomes 0 and still counts as given, so
    // the four-byte layout is used: 00, FF, 7F, 00.
    EXPECT_EQ(QOBUtil::makeColorFloat(-3, 2, 0.5, -1), 0x00FF7F00u);
    EXPECT_EQ(QOBUtil::makeColorFloat(0.2, 0.4, 0.6), 0x336699u);
}

TEST(QOBUtilColors, AddColors) {
    // Each byte is added on its own and stops at FF, so nothing carries into its neighbour: 80 +
    // 80 gives FF, FF + 01 gives FF and 10 + 20 gives 30.
    EXPECT_EQ(QOBUtil::addColors(0x80FF0010, 0x80010020), 0xFFFF0030u);
    EXPECT_EQ(QOBUtil::addColors(0x102030, 0x010203), 0x112233u);
    EXPECT_EQ(QOBUtil::addColors(0xFFFFFFFF, 0xFFFFFFFF), 0xFFFFFFFFu);
}

// A leading # or 0x selects hexadecimal, anything else is read as decimal. Reading skips blanks
// and stops at the first character that is not a digit, so "12abc" gives 12 and text without
// digits gives 0. "-1" wraps to the largest 32-bit value.
TEST(QOBUtilColors, ParseColor) {
    struct Case {
        const char* text;
        uint32_t expected;
    } cases[] = {
        {"#FF8000", 0xFF8000},
        {"#ff8000", 0xFF8000},
        {"0xFF8000", 0xFF8000},
        {"0X00ff00", 0x00FF00},
        {"255", 255},
        {"0255", 255},  // no octal
        {"  42", 42},
        {"12abc", 12},
        {"#12zz", 0x12},
        {"#  ab", 0xAB},
        {"", 0},
        {"red", 0},
        {"#", 0},
        {"0x", 0},
        {"#FFFFFFFF", 0xFFFFFFFF},
        {"-1", 0xFFFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(QOBUtil::parseColor(c.text), c.expected) << c.text;
}

TEST(QOBUtilColors, RandColorStaysBetweenTheBytes) {
    runtime::NativeApp::get().seedRandom(11);
    for (int i = 0; i < 200; ++i) {
        // Each byte is drawn between the matching bytes of the two colours, with the upper one
        // excluded. The third byte, for example, runs from 0x40 to 0x47.
        uint32_t c = QOBUtil::randColor(0x10204000, 0x20204880);
        EXPECT_GE(c >> 24, 0x10u);
        EXPECT_LT(c >> 24, 0x20u);
        EXPECT_EQ((c >> 16) & 0xFF, 0x20u);  // equal bytes give that byte
        EXPECT_GE((c >> 8) & 0xFF, 0x40u);
        EXPECT_LT((c >> 8) & 0xFF, 0x48u);
        EXPECT_LT(c & 0xFF, 0x80u);
    }
}

// Empty pieces are removed from the result, and an empty delimiter splits into characters. The
// value 2147483647 stands for no practical limit, while a limit of 0 yields nothing.
TEST(QOBUtilText, Split) {
    struct Case {
        const char* str;
        const char* delim;
        int32_t limit;
        Strings expected;
    } cases[] = {
        {"a  b", " ", 2147483647, {"a", "b"}},
        {"a,b,c", ",", 2, {"a", "b"}},   // later pieces are dropped, not joined
        {"a,,b,c", ",", 3, {"a", "b"}},  // the limit counts the empty piece before removal
        {"", ",", 2147483647, {}},
        {"abc", "", 2147483647, {"a", "b", "c"}},
        {"x=1=2", "=", 2, {"x", "1"}},
        {"a::b", "::", 2147483647, {"a", "b"}},
        {"a,b", ",", 0, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(QOBUtil::split(c.str, c.delim, c.limit), c.expected) << c.str;
    EXPECT_EQ(QOBUtil::split(std::string("a1b22c"), std::regex("[0-9]+")), (Strings{"a", "b", "c"}));
    // The pieces begin with an empty one before the first blank, then "a". The limit of 2 takes
    // those two, and dropping the empty one leaves only "a".
    EXPECT_EQ(QOBUtil::split(std::string(" a  b "), std::regex("\\s+"), 2), (Strings{"a"}));
}

TEST(QOBUtilText, ReplaceTrimAndFriends) {
    // Matches are taken from left to right without overlap: the first two letters become "b" and
    // the last "a" remains.
    EXPECT_EQ(QOBUtil::replace("aaa", "aa", "b"), "ba");
    EXPECT_EQ(QOBUtil::replace("abab", "ab", "abab"), "abababab");  // never rescanned
    // An empty search text would match at every position, so the string is returned unchanged.
    EXPECT_EQ(QOBUtil::replace("abc", "", "x"), "abc");
    EXPECT_EQ(QOBUtil::trim(" \t\r\n\fx y\f\n "), "x y");
    EXPECT_EQ(QOBUtil::trim("   "), "");
    EXPECT_TRUE(QOBUtil::startsWith("abc", ""));
    EXPECT_TRUE(QOBUtil::startsWith("abc", "ab"));
    EXPECT_FALSE(QOBUtil::startsWith("ab", "abc"));
    EXPECT_TRUE(QOBUtil::endsWith("abc", "bc"));
    EXPECT_FALSE(QOBUtil::endsWith("abc", "ab"));
    EXPECT_EQ(QOBUtil::substitute("hello world", 6, 5, "there"), "hello there");
    EXPECT_EQ(QOBUtil::substitute("h\xC3\xA9llo", 1, 1, "e"), "hello");  // characters, not bytes
    // A count that runs past the end is cut to what is left.
    EXPECT_EQ(QOBUtil::substitute("abc", 2, 99, "Z"), "abZ");
    EXPECT_EQ(QOBUtil::minimalEscape("say \"hi\"\nbye"), "say \\\"hi\\\"\\nbye");
}

// Whole copies of the pad are added until the length is reached, so "7" with "ab" goes from 1 to 3
// to 5 characters for a wanted 4. Length counts characters: the two-byte é needs just one dash to
// reach 2.
TEST(QOBUtilText, Padding) {
    struct Case {
        const char* str;
        const char* pad;
        int32_t length;
        const char* left;
        const char* right;
    } cases[] = {
        {"7", "0", 3, "007", "700"},
        {"7", "ab", 4, "abab7", "7abab"},  // overshoots
        {"1234", "0", 3, "1234", "1234"},
        {"7", "", 5, "7", "7"},  // an empty pad would never finish
        {"\xC3\xA9", "-", 2, "-\xC3\xA9", "\xC3\xA9-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QOBUtil::leftPadString(c.str, c.pad, c.length), c.left) << c.str << "/" << c.pad;
        EXPECT_EQ(QOBUtil::rightPadString(c.str, c.pad, c.length), c.right) << c.str << "/" << c.pad;
    }
}

TEST(QOBUtilNumbers, IsEvenAndClamp) {
    EXPECT_TRUE(QOBUtil::isEven(-4));
    // In C++ -3 % 2 is -1, so a check for a remainder of 1 would wrongly take -3 as even.
    EXPECT_FALSE(QOBUtil::isEven(-3));
    EXPECT_TRUE(QOBUtil::isEven(0));
    EXPECT_EQ(QOBUtil::clamp(5, 0, 3), 3);
    EXPECT_EQ(QOBUtil::clamp(-1, 0, 3), 0);
    EXPECT_EQ(QOBUtil::clamp(2, 0, 3), 2);
}

TEST(QOBUtilRandom, RangesAndReproducibility) {
    auto& app = runtime::NativeApp::get();
    app.seedRandom(5);
    std::vector<int32_t> first;
    std::set<int32_t> seen;
    for (int i = 0; i < 500; ++i) {
        int32_t v = QOBUtil::randRange(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 3);
        seen.insert(v);
        first.push_back(v);
    }
    EXPECT_EQ(seen.size(), 6u);  // floor, not truncation: -3 .. 2 all appear
    // Seeding again with the same number must replay the same sequence, which is what makes the
    // random tests repeatable.
    app.seedRandom(5);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(QOBUtil::randRange(-3, 3), first[i]);

    // An empty range has no value below its upper bound, so the lower bound is returned, here and
    // for randRange(4, 4).
    EXPECT_EQ(QOBUtil::randUint(0), 0u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_LT(QOBUtil::randUint(7), 7u);
        EXPECT_LT(QOBUtil::rand(7), 7);
        double f = QOBUtil::randRangeFloat(2, 4);
        EXPECT_GE(f, 2);
        EXPECT_LT(f, 4);
    }
    EXPECT_EQ(QOBUtil::randRange(4, 4), 4);
}

// No element may stay in its place. Two elements have only one such arrangement, so all twenty
// runs must give {2, 1}; an ordinary uniform shuffle would leave them unchanged about half the
// time.
TEST(QOBUtilRandom, ShuffleMovesEveryElement) {
    runtime::NativeApp::get().seedRandom(1);
    for (int i = 0; i < 20; ++i) {
        std::vector<int> two{1, 2};
        QOBUtil::arrayShuffle(two);
        EXPECT_EQ(two, (std::vector<int>{2, 1}));
    }
    std::vector<int> v{0, 1, 2, 3, 4, 5, 6, 7};
    QOBUtil::arrayShuffle(v);
    for (int i = 0; i < 8; ++i) EXPECT_NE(v[i], i);
}

TEST(QOBUtilStreams, NullStrings) {
    runtime::ByteArray out;
    QOBUtil::writeNullString("", out);
    QOBUtil::writeNullString(std::nullopt, out);
    QOBUtil::writeNullString("h\xC3\xA9", out);
    // A marker byte of 0 stands for no string. A 1 is followed by the length in bytes as two
    // big-endian bytes and then the UTF-8 text. "hé" takes three bytes, so its length is 3. An
    // empty string gets the same marker as an absent one and therefore reads back as nullopt.
    EXPECT_EQ(out.bytes(), (std::vector<uint8_t>{0, 0, 1, 0, 3, 'h', 0xC3, 0xA9}));
    // Writing leaves the position at the end, so it has to be moved back before reading.
    out.setPosition(0);
    EXPECT_EQ(QOBUtil::readNullString(out), std::nullopt);
    EXPECT_EQ(QOBUtil::readNullString(out), std::nullopt);
    EXPECT_EQ(QOBUtil::readNullString(out), std::optional<std::string>("h\xC3\xA9"));
    EXPECT_THROW(QOBUtil::readNullString(out), runtime::EOFError);

    runtime::ByteArray big;
    // The two-byte length holds at most 65535, so 65536 bytes must be refused before the marker is
    // written.
    EXPECT_THROW(QOBUtil::writeNullString(std::string(65536, 'x'), big), runtime::RangeError);
    EXPECT_EQ(big.length(), 0u);  // nothing half-written

    // The length promises five bytes and only one follows, so the read must fail instead of
    // returning a shortened string.
    runtime::ByteArray cut(std::vector<uint8_t>{1, 0, 5, 'a'});
    EXPECT_THROW(QOBUtil::readNullString(cut), runtime::EOFError);
}

namespace {
// The stream carries no field names, so readExternal must read the fields in the order in which
// writeExternal wrote them.
struct Pair : qob::Externalizable {
    int32_t a = 0;
    std::string b;
    void writeExternal(runtime::ByteArray& o) const override {
        o.writeInt(a);
        o.writeUTF(b);
    }
    void readExternal(runtime::ByteArray& i) override {
        a = i.readInt();
        b = i.readUTF();
    }
};
}  // namespace

TEST(QOBUtilStreams, NullObjects) {
    Pair p;
    p.a = -2;
    p.b = "ok";
    runtime::ByteArray out;
    QOBUtil::writeNullObject(nullptr, out);
    QOBUtil::writeNullObject(&p, out);
    // The first 0 is the null object and the 1 announces a present one. Then come -2 as a
    // big-endian two's complement int and the text with its two-byte length.
    EXPECT_EQ(out.bytes(), (std::vector<uint8_t>{0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0, 2, 'o', 'k'}));
    out.setPosition(0);
    EXPECT_EQ(QOBUtil::readNullObject<Pair>(out), nullptr);
    auto back = QOBUtil::readNullObject<Pair>(out);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->a, -2);
    EXPECT_EQ(back->b, "ok");
    EXPECT_THROW(QOBUtil::readNullObject<Pair>(out), runtime::EOFError);
}

namespace {
// Kept out of line so that it has a stack frame of its own and its name can appear in the trace.
[[gnu::noinline]] std::vector<std::string> traceFromHere(int maxLines) { return QOBUtil::getStackTrace(maxLines); }
}  // namespace

TEST(QOBUtilStack, StartsAtTheCaller) {
    // A limit of 0 does not mean an empty trace: at least this helper and the test that calls it
    // must be listed.
    std::vector<std::string> lines = traceFromHere(0);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find("traceFromHere"), std::string::npos) << lines[0];
    // The tracing function leaves its own frame out, so callers see only their side of the stack.
    for (const auto& l : lines) EXPECT_EQ(l.find("getStackTrace"), std::string::npos) << l;
    std::vector<std::string> two = traceFromHere(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], lines[0]);
    EXPECT_NE(two[1].find("StartsAtTheCaller"), std::string::npos) << two[1];
}

TEST(QOBUtilListeners, ListenOnceRunsOnce) {
    runtime::EventDispatcher source;
    int calls = 0;
    std::string seenType;
    // The callback captures local variables by reference, which is fine here because the
    // dispatcher is a local too and all dispatches happen within the test.
    QOBUtil::listenOnce(source, "ping", [&](runtime::Event& e) {
        ++calls;
        seenType = e.type();
    });
    runtime::Event ping("ping");
    source.dispatchEvent(ping);
    source.dispatchEvent(ping);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenType, "ping");
    // The registration itself must be gone, not merely ignored on the second dispatch.
    EXPECT_FALSE(source.hasEventListener("ping"));
}

TEST(QOBUtilListeners, SafeListenerIsWeakByDefault) {
    runtime::EventDispatcher source;
    int calls = 0;
    // This shared pointer is the only owner of the listener, since the dispatcher holds it weakly.
    // A listener passed as a temporary would be gone before the first event.
    auto listener = runtime::makeListener([&](runtime::Event&) { ++calls; });
    QOBUtil::addSafeListener(source, "ping", listener);
    runtime::Event ping("ping");
    source.dispatchEvent(ping);
    listener.reset();  // the owner lets go: the registration goes with it
    source.dispatchEvent(ping);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(source.hasEventListener("ping"));
}

// Animation data: a record laid out byte by byte, round trips through the
// writer, damaged records (short or refused by the model), and applying
// frames to a player's instances: key poses, the force rule, tween maths
// with rotation normalisation, and frame actions including jumps.
#include <gtest/gtest.h>

#include <cmath>

#include "kivo/KivoLibrary.h"
#include "kivo/TouchInfo.h"
#include "kivo/data/KivoAnimControl.h"
#include "kivo/data/KivoAnimData.h"
#include "runtime/ByteArray.h"
#include "runtime/Error.h"
#include "tests/support/TestSupport.h"

using namespace kivo;

namespace {

using Bytes = std::vector<uint8_t>;

// 30 fps, 3 frames, one socket "a", one layer with one span over frames 0-2
// whose key sits at (1, 2), rotation 90, alpha 0.5, no colour, no tween, and
// the actions GOTO_AND_PLAY 10, STOP in a list of three slots.
const Bytes SMALL = {
    0x41, 0xF0, 0x00, 0x00,                          // fps 30
    0x00, 0x03,                                      // frames
    0x00, 0x01,                                      // objects
    0x00, 0x01, 'a',  0x06,                          // "a", SOCKET
    0x01,                                            // layers
    0x00, 0x01,                                      // spans
    0x00, 0x00, 0x00, 0x03,                          // first frame 0, 3 frames
    0x01,                                            // keys
    0x00, 0x00,                                      // object 0
    0x3F, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00,  // x 1, y 2
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // offsets 0
    0x3F, 0x80, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00,  // scale 1, 1
    0x42, 0xB4, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00,  // rotation 90, alpha 0.5
    0x00,                                            // no colour
    0x00,                                            // no tween
    0x00, 0x03, 0x00, 0x02, 0x00, 0x0A, 0x00, 0x01,  // actions
};

// Parses the bytes as one record. The check that no bytes are left makes each caller also prove
// that the reader consumed exactly the record, so a field read too short shows up here even if the
// test looks at other values.
KivoAnimData readBytes(const Bytes& bytes, const std::shared_ptr<KivoLibrary>& library = nullptr) {
    runtime::ByteArray buffer(bytes);
    KivoAnimData data;
    // Set before readFrom, so that the library is there for the names a record resolves while it
    // is being read.
    data.SourceLib = library;
    data.readFrom(buffer);
    EXPECT_EQ(buffer.bytesAvailable(), 0u);
    return data;
}

// Comparing two results of this function compares two whole models at once, including parts a test
// has no separate check for. The bytes are returned by value and so outlive the local buffer.
Bytes writeBytes(const KivoAnimData& data) {
    runtime::ByteArray buffer;
    data.writeTo(buffer);
    return buffer.bytes();
}

// Y is the negated x, so key(0, 5) sits at (5, -5). One number therefore places a key, and a
// mix-up of the two axes still fails a test.
ObjectKeyData key(uint32_t id, double x, double rotation = 0, double alpha = 1) {
    ObjectKeyData k;
    k.ObjID = id;
    k.X = x;
    k.Y = -x;
    k.Rotation = rotation;
    k.AlphaMult = alpha;
    // The reader gives this same shared object to a key stored without a colour, so a hand-made
    // key and a read one agree.
    k.ColorData = KivoAnimData::DefaultColorData;
    return k;
}

// Covers the frames first to first + count - 1: span(4, 3) is frames 4, 5 and 6, and frame 7 is
// already outside it. Left-out tween and actions stay unset, which differs from an empty action
// list.
std::shared_ptr<FrameData> span(uint32_t first, uint32_t count, std::vector<ObjectKeyData> keys,
                                std::optional<TweenData> tween = std::nullopt,
                                std::optional<KivoAnimAction::List> actions = std::nullopt) {
    auto s = std::make_shared<FrameData>();
    s->Keyframe = first;
    s->FrameCount = count;
    s->Objects = std::move(keys);
    s->Tween = tween;
    s->Actions = std::move(actions);
    return s;
}

// An empty name leaves Name unset instead of storing an empty string, because that is how the
// reader reports a nameless object. Kinds with a payload get their Data from the test.
RenderObjectData object(uint32_t type, std::string name = "") {
    RenderObjectData o;
    o.Type = type;
    if (!name.empty()) o.Name = name;
    return o;
}

// Builds a model through the writer and reads it back, so that the spans are
// entered and linked exactly as a stored record would be.
KivoAnimData build(uint32_t frames, size_t objects, std::vector<std::vector<std::shared_ptr<FrameData>>> layers,
                   const std::shared_ptr<KivoLibrary>& library = nullptr) {
    KivoAnimData data;
    // Some valid rate is needed since the reader refuses 0. The tests that use this helper address
    // frames by number, so the value itself does not matter to them.
    data.FPS = 10;
    data.FrameLength = frames;
    // Sockets carry no payload, which makes them the simplest target for poses. The position in
    // this list is the id that keys refer to.
    for (size_t i = 0; i < objects; ++i) data.RenderObjects.push_back(object(RenderObjectData::SOCKET));
    for (auto& spans : layers) {
        LayerData layer;
        layer.Spans = std::move(spans);
        data.Layers.push_back(std::move(layer));
    }
    // The spans above are plain values with no links between them. The returned model holds the
    // reader's own spans, where a tween's NextFrame points at the span that follows.
    return readBytes(writeBytes(data), library);
}

// Stands in for the player: owns plain instances and answers the jumps the
// way the player does, by applying the target frame at once with force.
struct Player : KivoAnimControl {
    // Held by reference, so the model must outlive the player. Each test declares the model first
    // for that reason.
    const KivoAnimData& data;
    // Indexed by object id: a key with ObjID 1 poses instances[1]. The drawing tests replace the
    // whole list with probes.
    std::vector<KivoObjectPtr> instances;
    // One entry per control call, in order: "stop" for a plain stop, "play10" or "stop0" for a
    // jump with the frame as the action gave it, before clamping.
    std::vector<std::string> calls;

    // Makes one instance for each object record, so each ObjID that the reader accepted has an
    // instance to pose.
    Player(const KivoAnimData& d) : data(d) {
        for (size_t i = 0; i < d.RenderObjects.size(); ++i) instances.push_back(std::make_shared<KivoObject>());
    }
    void stop() override { calls.push_back("stop"); }
    void gotoAndPlay(uint32_t frame) override { jump("play", frame); }
    void gotoAndStop(uint32_t frame) override { jump("stop", frame); }
    const std::vector<KivoObjectPtr>& animInstances() const override { return instances; }
    // Runs inside the setFrame call whose action asked for the jump, so a jump into a span with
    // another jump nests one level deeper. The recursion tests depend on this.
    void jump(const std::string& how, uint32_t frame) {
        calls.push_back(how + std::to_string(frame));
        // A target past the end becomes the last frame: 10 in a 3-frame animation becomes 2. The
        // subtraction cannot wrap below zero, because the reader refuses a record without frames.
        data.setFrame(std::min(frame, data.FrameLength - 1), *this, true);
    }
    KivoObject& at(size_t i) { return *instances[i]; }
};

}  // namespace

// The other tests feed the reader what the writer produced, so a mistake shared by both would
// cancel out. These bytes were laid out by hand and pin the format from outside, in both
// directions.
TEST(KivoAnimData, ReadsHandLaidRecordAndWritesTheSameBytes) {
    KivoAnimData data = readBytes(SMALL);
    EXPECT_EQ(data.FPS, 30);
    // FrameTime is derived from the rate, not stored. The length follows from it: 3 frames of 1/30
    // second make 0.1.
    EXPECT_DOUBLE_EQ(data.FrameTime, 1.0 / 30);
    EXPECT_EQ(data.FrameLength, 3u);
    EXPECT_DOUBLE_EQ(data.getAnimLength(), 0.1);
    ASSERT_EQ(data.RenderObjects.size(), 1u);
    EXPECT_EQ(data.RenderObjects[0].Name, "a");
    EXPECT_EQ(data.RenderObjects[0].Type, RenderObjectData::SOCKET);
    ASSERT_EQ(data.Layers.size(), 1u);
    const FrameData* s = data.spanAt(0, 0);
    ASSERT_NE(s, nullptr);
    // The pointers are compared, not the contents: frames 0 and 2 must lead to the very same span.
    // Frame 3 is one past the end and gives null.
    EXPECT_EQ(data.spanAt(0, 2), s);
    EXPECT_EQ(data.spanAt(0, 3), nullptr);
    ASSERT_EQ(s->Objects.size(), 1u);
    const ObjectKeyData& k = s->Objects[0];
    EXPECT_EQ(k.X, 1);
    EXPECT_EQ(k.Y, 2);
    EXPECT_EQ(k.Rotation, 90);
    EXPECT_EQ(k.AlphaMult, 0.5);
    EXPECT_EQ(k.ColorData, KivoAnimData::DefaultColorData);
    EXPECT_FALSE(s->Tween);
    ASSERT_TRUE(s->Actions);
    // Arguments take slots of the list like the actions themselves, so two actions, one of them
    // with a target frame, make three elements.
    KivoAnimAction::List expected{uint32_t{2}, uint32_t{10}, uint32_t{1}};
    EXPECT_EQ(*s->Actions, expected);

    // Nothing of the record may be lost or normalised on the way through the model, or the bytes
    // would differ.
    EXPECT_EQ(writeBytes(data), SMALL);
}

// Fills a model with one object of each tested kind, writes it, reads it back and compares part by
// part. A second write at the end catches what the single checks leave out.
TEST(KivoAnimData, RoundTripKeepsEveryKindColourTweenAndAction) {
    const auto library = std::make_shared<KivoLibrary>("Base");
    KivoAnimData data;
    data.FPS = 24;
    data.FrameLength = 8;
    RenderObjectData image = object(RenderObjectData::IMAGE, "body");
    image.Data = std::string("page.fin");
    RenderObjectData text = object(RenderObjectData::TEXT_STATIC, "label");
    // The id at the end is the font name in lower case without its space, then the style and the
    // size. It has to be filled in by hand because the object lists are compared whole further
    // down.
    TextStyleData style;
    style.TextID = "hello";
    style.Width = 200.5;
    style.Height = 40;
    style.Fit = 1;
    style.Font = "Chalkboard SE";
    style.Style = TextStyleData::BOLD;
    style.Size = 63;
    style.Color = 0x12ABEF;
    style.Align = 2;
    style.FontRegistryID = "chalkboardse-bold63";  // computed by the reader, not stored
    text.Data = style;
    RenderObjectData untitled = object(RenderObjectData::TEXT_NATIVE);
    TextStyleData plain;
    // The same derivation for a default style: nothing stands before the dash as the font name is
    // empty, then come the normal style and size 0.
    plain.FontRegistryID = "-normal0";
    untitled.Data = plain;
    RenderObjectData anim = object(RenderObjectData::ANIM, "bubble");
    anim.Data = std::string("other:bubble");
    RenderObjectData particles = object(RenderObjectData::PARTICLES);
    particles.Data = std::string("sparks");
    // The order fixes the ids used by the keys below: 1 is the styled text, 4 the socket and 5 the
    // particles.
    data.RenderObjects = {image, text, untitled, anim, object(RenderObjectData::SOCKET, "hand"), particles};

    // The numbers here and in the colour, such as 3.5, 0.25 and 0.125, are exact in the 32-bit
    // floats of the record. They come back bit for bit and can be compared with plain equality.
    ObjectKeyData coloured = key(1, 3.5, -45, 0.25);
    coloured.OffsetX = 7;
    coloured.ScaleY = 2;
    // The values are in the order alpha add, then multiplier and add for red, green and blue.
    auto c = std::make_shared<ObjectColorData>();
    *c = {0.5, 0.25, 0.125, 2, -0.5, 1.5, 0.75};
    coloured.ColorData = c;
    // Mixes actions with a name, with a frame number, and the pair 0 and 9 at the end, which must
    // come back as plain list elements like the rest.
    KivoAnimAction::List actions{uint32_t{4}, ResourceCouplet{"base", "chomp"},
                                 uint32_t{4}, ResourceCouplet{"sfx", "yuck"},
                                 uint32_t{3}, uint32_t{7},
                                 uint32_t{0}, uint32_t{9}};
    LayerData back, front;
    // The first layer fills all 8 frames with two spans, as its tween needs a span to run toward.
    // NextFrame stays null here because linking is the reader's work.
    back.Spans = {span(0, 4, {key(0, 1), coloured}, TweenData{-1, 270, nullptr}, actions),
                  span(4, 4, {key(0, 9), key(5, 2)})};
    // Covers frame 2 alone, which leaves gaps on both sides for the spanAt checks below.
    front.Spans = {span(2, 1, {key(4, 0)})};
    data.Layers = {back, front};
    const Bytes bytes = writeBytes(data);

    KivoAnimData read = readBytes(bytes, library);
    EXPECT_EQ(read.FPS, 24);
    EXPECT_EQ(read.RenderObjects, data.RenderObjects);
    // Absent strings must come back as absent, not as empty ones.
    EXPECT_FALSE(read.RenderObjects[2].Name);
    EXPECT_FALSE(read.RenderObjects[2].textStyle().TextID);
    const FrameData* first = read.spanAt(0, 3);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->Tween);
    EXPECT_EQ(first->Tween->Easing, -1);
    EXPECT_EQ(first->Tween->RotationTarget, 270);
    // Shows the link the reader made: the tween points at the span that starts at frame 4, the
    // same object a lookup returns.
    EXPECT_EQ(first->Tween->NextFrame, read.spanAt(0, 4));
    EXPECT_EQ(first->Objects[1].color(), *c);
    EXPECT_EQ(first->Objects[1].OffsetX, 7);
    EXPECT_EQ(first->Objects[1].ScaleY, 2);
    // The unprefixed sound name is resolved against the source library.
    EXPECT_EQ(*first->Actions, actions);
    EXPECT_EQ(read.spanAt(1, 1), nullptr);
    EXPECT_NE(read.spanAt(1, 2), nullptr);
    // The sound names now come from the resolved list and must still be written in the same form
    // as the first time.
    EXPECT_EQ(writeBytes(read), bytes);
}

TEST(KivoAnimData, SoundNamesResolveAgainstTheSourceLibrary) {
    // The library is named "Base", yet the resolved prefix expected below is "base": the prefix is
    // in lower case.
    KivoLibrary library("Base");
    // One slot count holding PLAY_SOUND "chomp" and PLAY_SOUND "sfx:yuck".
    runtime::ByteArray bytes(Bytes{0x00, 0x04, 0x00, 0x04, 0x00, 0x05, 'c', 'h', 'o', 'm', 'p', 0x00,
                                   0x04, 0x00, 0x08, 's',  'f',  'x',  ':', 'y', 'u', 'c', 'k'});
    // The leading 4 counts list slots, neither bytes nor actions: two sounds with one name each.
    // The first name has no prefix and takes the library's, the second keeps its own "sfx".
    auto actions = KivoAnimAction::decode(bytes, &library);
    ASSERT_TRUE(actions);
    KivoAnimAction::List expected{uint32_t{4}, ResourceCouplet{"base", "chomp"}, uint32_t{4},
                                  ResourceCouplet{"sfx", "yuck"}};
    EXPECT_EQ(*actions, expected);
    // A count of 0 yields no list at all. The position check shows that just the two count bytes
    // were consumed, so the 0x0001 after them is left for whatever follows in the record.
    runtime::ByteArray empty(Bytes{0x00, 0x00, 0x00, 0x01});
    EXPECT_FALSE(KivoAnimAction::decode(empty, &library));
    EXPECT_EQ(empty.position(), 2u);
}

// Cuts the record at each length from 0 to one byte short. The cut thus falls into each field
// once, and inside the fields of several bytes as well.
TEST(KivoAnimData, EveryTruncationRaisesAndLeavesTheDataAsItWas) {
    KivoAnimData previous = readBytes(SMALL);
    for (size_t size = 0; size < SMALL.size(); ++size) {
        runtime::ByteArray bytes(SMALL.data(), size);
        // A fresh copy per length, so that one failed read cannot influence the next.
        KivoAnimData data = previous;
        EXPECT_THROW(data.readFrom(bytes), runtime::EOFError) << size;
        // The read must not store parts of a record before the whole of it has parsed. Otherwise a
        // cut near the end would leave a mixture of old and new values here.
        EXPECT_EQ(data.FrameLength, 3u);
        EXPECT_EQ(data.Layers.size(), 1u);
    }
}

TEST(KivoAnimData, RecordsTheModelCannotHoldAreRefused) {
    // Each case replaces `removed` bytes at `offset` of the small record.
    struct Case {
        const char* what;
        // Counted into SMALL: 0 is the frame rate, 4 the frame count, 11 the kind of object "a",
        // 17 the length of the span, 20 the object of its key and 55 the tween flag.
        size_t offset;
        size_t removed;
        // May be longer than what it replaces. The tween case swaps the one flag byte for a set
        // flag and eight bytes of easing and target, so the record stays well formed and just the
        // missing next span is at fault.
        Bytes patch;
        const char* message;
    };
    // The span cases sit at the limit and far beyond it: the span starts at frame 0 of 3, so a
    // length of 3 fits, 4 is one too many and 65535 is the largest the field can hold.
    const Case cases[] = {
        {"frame rate 0", 0, 4, {0, 0, 0, 0}, "Invalid animation frame rate"},
        {"frame rate NaN", 0, 4, {0x7F, 0xC0, 0, 0}, "Invalid animation frame rate"},
        {"frame rate negative", 0, 4, {0xC1, 0xF0, 0, 0}, "Invalid animation frame rate"},
        {"no frames", 4, 2, {0, 0}, "Animation without frames"},
        {"object kind 0", 11, 1, {0}, "Unknown animation object kind"},
        {"object kind 8", 11, 1, {8}, "Unknown animation object kind"},
        {"span past the end", 17, 2, {0, 4}, "Animation span beyond the last frame"},
        {"span of 65535 frames", 17, 2, {0xFF, 0xFF}, "Animation span beyond the last frame"},
        {"key of object 1", 20, 2, {0, 1}, "Animation key refers to a missing object"},
        {"tween in the last span", 55, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0}, "Animation tween without a following span"},
    };
    for (const Case& c : cases) {
        Bytes bytes = SMALL;
        // Erasing and inserting, instead of overwriting, lets the patch have another length than
        // the bytes it replaces.
        bytes.erase(bytes.begin() + c.offset, bytes.begin() + c.offset + c.removed);
        bytes.insert(bytes.begin() + c.offset, c.patch.begin(), c.patch.end());
        runtime::ByteArray buffer(bytes);
        KivoAnimData data;
        try {
            data.readFrom(buffer);
            // Reached when nothing was thrown. The failure is recorded without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const runtime::Error& e) {
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
        // The model started out empty and must still be so, since a refused record leaves no
        // trace.
        EXPECT_EQ(data.FrameLength, 0u) << c.what;
    }
}

TEST(KivoAnimData, TweensNeedKeysAndALaterNextSpan) {
    // Sends a one-layer model through the writer and reads it back. The result is the reader's
    // error message or "accepted", so the refused cases and the valid one are checked in the same
    // way.
    auto attempt = [](std::vector<std::shared_ptr<FrameData>> spans) {
        KivoAnimData data;
        data.FPS = 10;
        data.FrameLength = 10;
        // Gives the keys an object 0 to refer to, so that the reader cannot fail on a missing
        // object before it judges the tween.
        data.RenderObjects = {object(RenderObjectData::SOCKET)};
        LayerData layer;
        layer.Spans = std::move(spans);
        data.Layers = {layer};
        runtime::ByteArray bytes(writeBytes(data));
        try {
            data.readFrom(bytes);
        } catch (const runtime::Error& e) {
            return e.message();
        }
        return std::string("accepted");
    };
    TweenData tween{0, 0, nullptr};
    // Both ends need a key: the first case has nothing to start from, the second nothing to run
    // toward.
    EXPECT_EQ(attempt({span(0, 2, {}, tween), span(2, 2, {key(0, 1)})}), "Animation tween without keys");
    EXPECT_EQ(attempt({span(0, 2, {key(0, 1)}, tween), span(2, 2, {})}), "Animation tween without keys");
    // Both spans start at frame 4, so the distance between their first frames is 0 and the tween
    // has no frames to run over. An equal start is refused just like an earlier one.
    EXPECT_EQ(attempt({span(4, 2, {key(0, 1)}, tween), span(4, 0, {key(0, 1)})}),
              "Animation tween toward an earlier span");
    EXPECT_EQ(attempt({span(0, 2, {key(0, 1)}, tween), span(2, 2, {key(0, 1)})}), "accepted");
}

TEST(KivoAnimData, KeysApplyOnTheirKeyframeUnlessForced) {
    // Layer 0 has a span over frames 4-6 for object 0, layer 1 one over frames 0-1 for object 1.
    // Frame 7 lies outside both.
    KivoAnimData data = build(8, 2, {{span(4, 3, {key(0, 5, 30, 0.5)})}, {span(0, 2, {key(1, 8)})}});
    Player player(data);
    KivoObject& a = player.at(0);
    // Both frames lie inside the span but are not its first, so without force its key is left
    // alone and x keeps its initial 0.
    for (uint32_t frame : {5u, 6u}) {
        data.setFrame(frame, player, false);
        EXPECT_EQ(a.x(), 0) << frame;
    }
    data.setFrame(4, player, false);
    EXPECT_EQ(a.x(), 5);
    EXPECT_EQ(a.y(), -5);
    EXPECT_EQ(a.rotation(), 30);
    EXPECT_EQ(a.alpha, 0.5);

    // Overwrites the pose, so that the 5 seen next can come just from the forced call on frame 6.
    a.setX(0);
    data.setFrame(6, player, true);
    EXPECT_EQ(a.x(), 5);
    // Frame 7 has no span in either layer: nothing of them is touched.
    a.setX(-1);
    player.at(1).setX(-1);
    data.setFrame(7, player, true);
    EXPECT_EQ(a.x(), -1);
    EXPECT_EQ(player.at(1).x(), -1);
}

TEST(KivoAnimData, KeysSetTheStoredColourAndLaterSpansWinOverlaps) {
    ObjectKeyData k = key(0, 1);
    auto c = std::make_shared<ObjectColorData>();
    *c = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
    k.ColorData = c;
    // The second span lies within the first. Frames 3 and 4 belong to it, while frame 5 falls back
    // to the first span again.
    KivoAnimData data = build(6, 1, {{span(0, 6, {k}), span(3, 2, {key(0, 2)})}});
    Player player(data);
    KivoObject& a = player.at(0);
    a.setTint(0x808080);
    // Frame 1 is not the span's first, and yet the key is applied: without the third argument
    // setFrame works with force.
    data.setFrame(1, player);
    EXPECT_EQ(a.x(), 1);
    // Compared as floats because 0.1 and its neighbours are rounded to 32 bits in the record and
    // no longer equal the double values.
    EXPECT_FLOAT_EQ(a.ColorAddAlpha, 0.1f);
    EXPECT_FLOAT_EQ(a.ColorMultRed, 0.2f);
    EXPECT_FLOAT_EQ(a.ColorAddRed, 0.3f);
    EXPECT_FLOAT_EQ(a.ColorMultGreen, 0.4f);
    EXPECT_FLOAT_EQ(a.ColorAddGreen, 0.5f);
    EXPECT_FLOAT_EQ(a.ColorMultBlue, 0.6f);
    EXPECT_FLOAT_EQ(a.ColorAddBlue, 0.7f);
    EXPECT_EQ(a.tint(), 0x808080u);  // colour fields are set directly
    data.setFrame(3, player);
    EXPECT_EQ(a.x(), 2);
    // The later span's key has the default colour, and applying it resets the earlier one:
    // multiplier 1, add 0. Colours are replaced, not accumulated.
    EXPECT_EQ(a.ColorMultRed, 1);
    EXPECT_EQ(a.ColorAddBlue, 0);
    data.setFrame(5, player);
    EXPECT_EQ(a.x(), 1);
}

TEST(KivoAnimData, TweenEasesFromTheFirstKeyTowardTheNextSpan) {
    // The curve is -e * f * f + (e + 1) * f. At f = 0.5 an easing of 1 gives -0.25 + 1 = 0.75,
    // ahead of linear, and -1 gives 0.25 + 0 = 0.25, behind it.
    EXPECT_DOUBLE_EQ(KivoAnimData::ease(1, 0.5), 0.75);
    EXPECT_DOUBLE_EQ(KivoAnimData::ease(0, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(KivoAnimData::ease(-1, 0.5), 0.25);

    // Rotation is brought back into the half turn on either side of 0 after interpolation. At
    // frame 3 with easing 0 it is 170 + 0.75 * 20 = 185, which becomes -175, while 180 at frame 2
    // stays 180.
    struct Case {
        double easing;
        uint32_t frame;
        double x;
        double rotation;
    };
    // From x 0, rotation 170 at frame 0 toward x 100 at frame 4; the rotation
    // runs to the target 190, not to the next key's 0.
    const Case cases[] = {
        {0, 0, 0, 170}, {0, 2, 50, 180}, {0, 3, 75, -175}, {1, 2, 75, -175}, {-1, 2, 25, 175},
    };
    for (const Case& c : cases) {
        // Alpha 0 here and 1 in the next span's key make the resulting alpha equal to the eased
        // fraction itself.
        ObjectKeyData from = key(0, 0, 170, 0);
        auto colour = std::make_shared<ObjectColorData>();
        colour->RedMult = 0;
        colour->BlueAdd = 1;
        from.ColorData = colour;
        // The tween runs from frame 0 to the next span's first frame, 4, so frame 3 is at 3/4. The
        // second key, for object 1, is there to show that it stays unused.
        KivoAnimData data = build(
            8, 2,
            {{span(0, 4, {from, key(1, 33)}, TweenData{c.easing, 190, nullptr}), span(4, 4, {key(0, 100, 0, 1)})}});
        Player player(data);
        // Most of these frames are not the span's first and there is no force, but a tweening span
        // has to pose its object on each frame.
        data.setFrame(c.frame, player, false);
        KivoObject& a = player.at(0);
        const double f = c.frame / 4.0;
        const double eased = -c.easing * f * f + (c.easing + 1) * f;
        EXPECT_DOUBLE_EQ(a.x(), c.x) << c.easing << " " << c.frame;
        EXPECT_DOUBLE_EQ(a.y(), -c.x);
        EXPECT_NEAR(a.rotation(), c.rotation, 1e-9) << c.easing << " " << c.frame;
        EXPECT_DOUBLE_EQ(a.alpha, eased);
        EXPECT_DOUBLE_EQ(a.ColorMultRed, eased);  // 0 toward the default 1
        EXPECT_DOUBLE_EQ(a.ColorAddBlue, 1 - eased);
        EXPECT_EQ(player.at(1).x(), 0);  // other keys of a tweening span are not applied
    }
}

TEST(KivoAnimData, ActionsRunOnEveryFrameOfTheirSpanBeforeThePoses) {
    // After the stop come an action that does nothing and the number 77, which is no known action.
    // Neither may raise an error or add a call.
    KivoAnimAction::List stop{uint32_t{KivoAnimAction::STOP}, uint32_t{KivoAnimAction::NOOP}, uint32_t{77}};
    KivoAnimData data = build(4, 1, {{span(0, 3, {key(0, 1)}, std::nullopt, stop)}});
    Player player(data);
    // Three stops for four frames: the actions run on frames 0, 1 and 2 although just frame 0 is
    // the span's first, and frame 3 has no span.
    for (uint32_t frame = 0; frame < 4; ++frame) data.setFrame(frame, player, false);
    EXPECT_EQ(player.calls, (std::vector<std::string>{"stop", "stop", "stop"}));
}

TEST(KivoAnimData, AJumpAppliesItsTargetThenTheOldFrameGoesOn) {
    KivoAnimAction::List jump{uint32_t{KivoAnimAction::GOTO_AND_STOP}, uint32_t{0}};
    // Layer 0 jumps at frame 2; layer 1 poses object 1 differently at 0 and 2.
    KivoAnimData data = build(3, 2,
                              {{span(0, 2, {key(0, 1)}), span(2, 1, {key(0, 2)}, std::nullopt, jump)},
                               {span(0, 2, {key(1, 10)}), span(2, 1, {key(1, 20)})}});
    Player player(data);
    // The jump poses the objects for frame 0 first, at 1 and 10. When it returns, the interrupted
    // frame 2 carries on and overwrites both with 2 and 20.
    data.setFrame(2, player, false);
    EXPECT_EQ(player.calls, std::vector<std::string>{"stop0"});
    EXPECT_EQ(player.at(0).x(), 2);   // the jumping span is still applied for frame 2
    EXPECT_EQ(player.at(1).x(), 20);  // so are the remaining layers
}

TEST(KivoAnimData, JumpsIntoTheirOwnSpanAreCutInsteadOfRecursingForever) {
    // The target, frame 1, lies in the span that holds the action. Applying it therefore runs the
    // same action again.
    KivoAnimAction::List loop{uint32_t{KivoAnimAction::GOTO_AND_PLAY}, uint32_t{1}};
    KivoAnimData data = build(3, 1, {{span(0, 3, {key(0, 4)}, std::nullopt, loop)}});
    Player player(data);
    data.setFrame(1, player);
    // Each level makes one call before it goes deeper, so the number of calls is the depth at
    // which the chain is cut.
    EXPECT_EQ(player.calls.size(), size_t(KivoAnimData::MaxActionDepth));
    EXPECT_EQ(player.at(0).x(), 4);
    player.calls.clear();
    data.setFrame(2, player);  // the cut does not stick
    // The same count as before means that the depth is back at its start after a cut. A leftover
    // would shorten this second run.
    EXPECT_EQ(player.calls.size(), size_t(KivoAnimData::MaxActionDepth));

    // Two layers that each jump into their own span branch at every level:
    // the frame's whole run of actions is bounded, not just its depth.
    KivoAnimData twice =
        build(3, 1, {{span(0, 3, {key(0, 4)}, std::nullopt, loop)}, {span(0, 3, {}, std::nullopt, loop)}});
    Player branching(twice);
    twice.setFrame(1, branching);
    // With two jumps at each level the calls could double from level to level, so a limit on depth
    // alone would still allow a huge number of them.
    EXPECT_EQ(branching.calls.size(), size_t(KivoAnimData::MaxActionRuns));
    branching.calls.clear();
    twice.setFrame(2, branching);
    EXPECT_EQ(branching.calls.size(), size_t(KivoAnimData::MaxActionRuns));
}

TEST(KivoAnimData, SoundActionsForMissingLibrariesOrSoundsPlayNothing) {
    // Registered without any sounds, so that the second action finds its library but not the
    // sound. The first action fails one step earlier, at the library.
    KivoLibrary::LoadedLibaries["anim-test"] = std::make_shared<KivoLibrary>("anim-test");
    KivoAnimAction::List sounds{uint32_t{4}, ResourceCouplet{"nowhere", "chomp"}, uint32_t{4},
                                ResourceCouplet{"anim-test", "missing"}, uint32_t{1}};
    // Exists just to give the player something to refer to. The actions are triggered directly,
    // without a frame.
    KivoAnimData data = build(1, 0, {});
    Player player(data);
    KivoAnimAction::trigger(sounds, player);
    // The stop comes last in the list, so its call proves that the two failed sounds did not end
    // the run.
    EXPECT_EQ(player.calls, std::vector<std::string>{"stop"});
    // The table is shared by the whole program, so the entry is taken out again for the tests that
    // follow.
    KivoLibrary::LoadedLibaries.erase("anim-test");
}

namespace {

// Records what the animation asks of it: draws with their colour vectors,
// hit tests, and fixed local bounds.
struct Probe : KivoObject {
    // Several probes write into one log, which makes the order among them visible. The test owns
    // it and must keep it alive as long as the probes.
    std::vector<std::string>* log;
    std::string name;
    std::optional<Rectangle> bounds;
    std::array<double, 4> mult{}, add{};
    bool throws = false;

    Probe(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void render(const Affine2D&, double) override {
        log->push_back("draw " + name);
        // Copied during the call, to keep the vectors as they were when this object was drawn.
        mult = ColorMultVector;
        add = ColorAddVector;
        // Thrown after the entry was logged, so an attempt that fails still counts as an attempt.
        if (throws) throw runtime::Error("broken");
    }
    bool touchTest(TouchInfo&, double, double) override {
        log->push_back("touch " + name);
        return true;
    }
    std::optional<Rectangle> getLocalBounds() override { return bounds; }
};

}  // namespace

TEST(KivoAnimData, DrawsTheFrameKeysBackLayerFirstWithCombinedColours) {
    ObjectKeyData tinted = key(1, 0);
    auto c = std::make_shared<ObjectColorData>();
    c->RedMult = 0.5;
    c->GreenAdd = 0.25;
    tinted.ColorData = c;
    // Layer 0 holds objects 1 and 0 (in that order), layer 1 object 2; object 3
    // is never keyed, object 2 is invisible at frame 1 by its alpha.
    KivoAnimData data =
        build(2, 4, {{span(0, 2, {tinted, key(0, 0)})}, {span(0, 1, {key(2, 0)}), span(1, 1, {key(2, 0, 0, 0)})}});
    std::vector<std::string> log;
    std::vector<KivoObjectPtr> instances;
    for (const char* n : {"a", "b", "c", "d"}) instances.push_back(std::make_shared<Probe>(&log, n));
    // The probes take the place of the player's own instances, so setFrame poses the very objects
    // that render is given.
    Player player(data);
    player.instances = instances;
    data.setFrame(0, player);
    data.render(Affine2D(), 1, 0, instances, {1, 1, 1, 0.5}, {0.125, 0, 0, 0});
    // Layers are drawn from the first to the last, and within a layer the order of the keys
    // counts, not the ids: object 1 before object 0. Object 3 has no key and is left out.
    EXPECT_EQ(log, (std::vector<std::string>{"draw b", "draw a", "draw c"}));
    auto& b = static_cast<Probe&>(*instances[1]);
    // Red is 0.5 * 1 from the key and the caller, and the fourth value, alpha, is 1 * 0.5. The
    // adds meet likewise: red 0 and 0.125, green 0.25 and 0.
    EXPECT_EQ(b.mult, (std::array<double, 4>{0.5, 1, 1, 0.5}));
    EXPECT_EQ(b.add, (std::array<double, 4>{0.125, 0.25, 0, 0}));

    log.clear();
    // Each instance now has its own reason: "a" is switched off by its visible flag, "b" throws,
    // and "c" has alpha 0 from its key in frame 1.
    data.setFrame(1, player);
    instances[0]->visible = false;
    static_cast<Probe&>(*instances[1]).throws = true;
    testsupport::DebugCapture debug;
    data.render(Affine2D(), 1, 1, instances, {1, 1, 1, 1}, {0, 0, 0, 0});
    data.render(Affine2D(), 1, 1, instances, {1, 1, 1, 1}, {0, 0, 0, 0});
    // Two renders but one entry: the error is caught and logged, and canRender then keeps the
    // second render away from the object.
    EXPECT_EQ(log, std::vector<std::string>{"draw b"});  // a failed draw hides it
    EXPECT_FALSE(instances[1]->canRender);
    EXPECT_TRUE(debug.contains("Excpetion rendering child: Error: broken"));
}

TEST(KivoAnimData, BoundsCoverTheFrameInstancesInTheirPlaces) {
    KivoAnimData data = build(2, 3, {{span(0, 1, {key(0, 10), key(1, -5)}), span(1, 1, {key(2, 0)})}});
    std::vector<std::string> log;
    std::vector<KivoObjectPtr> instances;
    for (const char* n : {"a", "b", "c"}) {
        auto p = std::make_shared<Probe>(&log, n);
        p->bounds = Rectangle{0, 0, 4, 2};
        instances.push_back(p);
    }
    // With no bounds for "c", frame 1, which shows nothing else, has none to report.
    static_cast<Probe&>(*instances[2]).bounds.reset();
    Player player(data);
    player.instances = instances;
    data.setFrame(0, player);
    // Frame 1 keys just object 2, so the other two keep their places from frame 0 and the bounds
    // of frame 0 can still be asked for.
    data.setFrame(1, player);
    std::optional<Rectangle> box = data.getLocalBounds(0, instances);
    ASSERT_TRUE(box);
    // a at (10, -10), b at (-5, 5).
    EXPECT_EQ(box->x, -5);
    EXPECT_EQ(box->y, -10);
    // From -5 to 10 + 4 = 14 across is 19, and from -10 to 5 + 2 = 7 down is 17.
    EXPECT_EQ(box->width, 19);
    EXPECT_EQ(box->height, 17);
    EXPECT_FALSE(data.getLocalBounds(1, instances));  // c has no bounds
}

TEST(KivoAnimData, TouchTestStartsAtTheBackAndStopsWithoutAStage) {
    KivoAnimData data = build(1, 3, {{span(0, 1, {key(1, 0), key(0, 0)})}, {span(0, 1, {key(2, 0)})}});
    std::vector<std::string> log;
    std::vector<KivoObjectPtr> instances;
    for (const char* n : {"a", "b", "c"}) instances.push_back(std::make_shared<Probe>(&log, n));
    TouchInfo touch;
    // "b" comes first in the back layer and is passed over because of this flag, so the walk goes
    // on to "a".
    instances[1]->interactive = false;
    // "a" reports a hit, but with no stage given the walk ends there with false. "c" in the front
    // layer is not asked.
    EXPECT_FALSE(data.touchTest(touch, 0, 0, 0, instances, nullptr));
    EXPECT_EQ(log, std::vector<std::string>{"touch a"});
}

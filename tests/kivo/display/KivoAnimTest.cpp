// The animation player: instances made from every kind of object record and
// their errors, the name table, playback (frame advance, loops, frame
// actions, the controls) as a table of cases, the clock while attached,
// nested players, drawing, bounds and touches through the data, and the
// refused child-list operations.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "kivo/KivoLibrary.h"
#include "kivo/TouchInfo.h"
#include "kivo/display/KivoAnim.h"
#include "kivo/display/KivoEmitter.h"
#include "kivo/display/KivoImage.h"
#include "kivo/display/KivoNativeText.h"
#include "kivo/display/KivoQuad.h"
#include "kivo/events/TouchEvent.h"
#include "runtime/ByteArray.h"
#include "runtime/Error.h"
#include "runtime/image/BitmapData.h"
#include "tests/kivo/StageFixture.h"
#include "tests/support/TestSupport.h"

using namespace kivo;

namespace {

// The payload is stored just for kinds whose data is a string, such as a texture or animation
// name. A text record gets its TextStyleData from the test, and a socket has none.
RenderObjectData object(uint32_t type, const std::string& name = "", const std::string& payload = "") {
    RenderObjectData o;
    o.Type = type;
    if (!name.empty()) o.Name = name;
    if (RenderObjectData::isStringKind(type)) o.Data = payload;
    return o;
}

// Scale, rotation and alpha keep their defaults. The colour is the shared default object, the one
// a stored key without colour refers to.
ObjectKeyData key(uint32_t id, double x, double y = 0) {
    ObjectKeyData k;
    k.ObjID = id;
    k.X = x;
    k.Y = y;
    k.ColorData = KivoAnimData::DefaultColorData;
    return k;
}

// No tween here, so without force the keys take effect on the span's first frame alone and hold
// for the rest of it.
std::shared_ptr<FrameData> span(uint32_t first, uint32_t count, std::vector<ObjectKeyData> keys,
                                std::optional<KivoAnimAction::List> actions = std::nullopt) {
    auto s = std::make_shared<FrameData>();
    s->Keyframe = first;
    s->FrameCount = count;
    s->Objects = std::move(keys);
    s->Actions = std::move(actions);
    return s;
}

// Written and read back, so spans are entered exactly as a stored record's.
std::shared_ptr<KivoAnimData> build(double fps, uint32_t frames, std::vector<RenderObjectData> objects,
                                    std::vector<std::vector<std::shared_ptr<FrameData>>> layers,
                                    const std::shared_ptr<KivoLibrary>& library = nullptr) {
    KivoAnimData model;
    model.FPS = fps;
    model.FrameLength = frames;
    model.RenderObjects = std::move(objects);
    for (auto& spans : layers) {
        LayerData layer;
        layer.Spans = std::move(spans);
        model.Layers.push_back(std::move(layer));
    }
    runtime::ByteArray bytes;
    model.writeTo(bytes);
    // Writing leaves the position at the end of the buffer, and reading starts from the position.
    // Without the rewind the reader would find no data.
    bytes.setPosition(0);
    // A new shared object, because a player takes its data as a shared pointer. The model above is
    // dropped after writing.
    auto data = std::make_shared<KivoAnimData>();
    // Set before reading, for names that are resolved in the record. Players made later also look
    // up their textures, animations and particles through it.
    data->SourceLib = library;
    data->readFrom(bytes);
    return data;
}

// One socket per frame; frame f keys socket f alone at x = 1, so a socket
// whose x is 1 shows that its frame was applied. Actions go on the frames
// given.
std::shared_ptr<KivoAnimData> marks(double fps, uint32_t frames,
                                    std::map<uint32_t, KivoAnimAction::List> actions = {}) {
    // The sockets have no names, so the tests reach them by index, which equals the frame number.
    std::vector<RenderObjectData> objects(frames, object(RenderObjectData::SOCKET));
    std::vector<std::shared_ptr<FrameData>> spans;
    // Spans of one frame make each frame the first of its span, so even an advance without force
    // applies its key and leaves a mark.
    for (uint32_t f = 0; f < frames; ++f) {
        auto found = actions.find(f);
        spans.push_back(span(f, 1, {key(f, 1)}, found == actions.end() ? std::nullopt : std::optional(found->second)));
    }
    return build(fps, frames, std::move(objects), {spans});
}

// Reads the marks by index, so the result is in ascending order and names a frame once, however
// often or in whatever order it was applied. A jump from 20 back to 10 reads {10, 20}.
std::vector<uint32_t> appliedFrames(const KivoAnim& player) {
    std::vector<uint32_t> frames;
    for (uint32_t i = 0; i < player.animInstances().size(); ++i)
        if (player.animInstances()[i]->x() == 1) frames.push_back(i);
    return frames;
}

// Needed after construction too, as that applies frame 0 and leaves a mark on the first socket.
void forgetApplied(KivoAnim& player) {
    for (auto& instance : player.animInstances()) instance->setX(0);
}

// An empty result means that nothing was thrown. Exceptions of another type are not caught here
// and fail the test by themselves.
std::string errorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const runtime::Error& e) {
        return e.message();
    }
    return "";
}

const KivoAnimAction::List STOP{uint32_t{KivoAnimAction::STOP}};
// The target takes the slot after the action, as in a stored list.
KivoAnimAction::List gotoAndPlay(uint32_t frame) { return {uint32_t{KivoAnimAction::GOTO_AND_PLAY}, frame}; }

}  // namespace

// ---- playback -------------------------------------------------------------------

TEST(KivoAnim, PlaybackCases) {
    using Step = std::function<void(KivoAnim&)>;
    // The time is captured by value because the step is called long after this lambda has
    // returned.
    auto advance = [](double dt) { return Step([dt](KivoAnim& p) { p.advance(dt); }); };
    // The times are picked to land on frames. In the STOP case with frame times left, 0.375 s at 8
    // fps is exactly three frames: frame 1 stops the player, and the two frame times already due
    // still carry it to 3.
    struct Case {
        const char* name;
        std::shared_ptr<KivoAnimData> data;
        // With STOP on frame 0 no setup is needed: the constructor applies that frame, so the
        // player is already stopped when the last step asks for a whole second.
        std::vector<Step> setup;  // applied marks are forgotten after these
        // In the setTime cases the time is wrapped first. With 30 frames at 30 fps the length is 1
        // s, so 2.5 becomes 0.5 and frame 15. With 30 frames at 10 fps, -0.25 becomes 2.75, which
        // is frame 27 and 0.05 s.
        Step last;
        uint32_t frame;
        // The part of a frame time not yet used, not the position in the animation: 0.25 s of a
        // one-frame animation at 10 fps is two frame times with 0.05 left.
        double time;
        bool playing;
        // A jump applies its target and then the jumping frame goes on, so both leave a mark: {10,
        // 20} for the jump from 20 to 10.
        std::vector<uint32_t> applied;  // by the last step
    } cases[] = {
        {"dt of three frame times applies each", marks(30, 30), {}, advance(0.1), 3, 0, true, {1, 2, 3}},
        {"a part of a frame time applies nothing", marks(30, 30), {}, advance(0.02), 0, 0.02, true, {}},
        {"after the last frame comes frame 0", marks(10, 3), {advance(0.2)}, advance(0.1), 0, 0, true, {0}},
        {"STOP on frame 0 stops during construction", marks(10, 5, {{0, STOP}}), {}, advance(1), 0, 0, false, {}},
        {"frame times left after STOP still advance",
         marks(8, 5, {{1, STOP}}),
         {},
         advance(0.375),
         3,
         0,
         false,
         {1, 2, 3}},
        {"GOTO_AND_PLAY continues from its target",
         marks(10, 30, {{20, gotoAndPlay(10)}}),
         {[](KivoAnim& p) { p.gotoAndPlay(19); }},
         advance(0.1),
         10,
         0,
         true,
         {10, 20}},
        {"frames between target and jump repeat",
         marks(10, 30, {{20, gotoAndPlay(10)}}),
         {[](KivoAnim& p) { p.gotoAndPlay(19); }, advance(0.1)},
         advance(1.0),
         10,
         0,
         true,
         {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"gotoAndStop past the end shows the last frame",
         marks(30, 30),
         {},
         [](KivoAnim& p) { p.gotoAndStop(500); },
         29,
         0,
         false,
         {29}},
        {"stopped players ignore updates",
         marks(30, 30),
         {[](KivoAnim& p) { p.gotoAndStop(4); }},
         advance(1),
         4,
         0,
         false,
         {}},
        {"play resumes",
         marks(10, 30),
         {[](KivoAnim& p) { p.gotoAndStop(4); }, [](KivoAnim& p) { p.play(); }},
         advance(0.1),
         5,
         0,
         true,
         {5}},
        {"setTime wraps by the length", marks(30, 30), {}, [](KivoAnim& p) { p.setTime(2.5); }, 15, 0, true, {15}},
        {"setTime keeps the rest of the frame",
         marks(10, 30),
         {},
         [](KivoAnim& p) { p.setTime(0.45); },
         4,
         0.05,
         true,
         {4}},
        {"negative setTime counts back from the end",
         marks(10, 30),
         {},
         [](KivoAnim& p) { p.setTime(-0.25); },
         27,
         0.05,
         true,
         {27}},
        {"setTime of NaN is the start",
         marks(10, 30),
         {[](KivoAnim& p) { p.gotoAndPlay(7); }},
         [](KivoAnim& p) { p.setTime(std::nan("")); },
         0,
         0,
         true,
         {0}},
        {"one frame loops onto itself", marks(10, 1), {}, advance(0.25), 0, 0.05, true, {0}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Not on a stage, so no clock drives the player and the steps alone move it.
        KivoAnim player(c.data);
        for (Step& step : c.setup) step(player);
        forgetApplied(player);
        c.last(player);
        EXPECT_EQ(player.CurrFrame, c.frame);
        // The remainders come from repeated sums and differences of frame times, which are not
        // exact for rates such as 10 or 30.
        EXPECT_NEAR(player.CurrTime, c.time, 1e-9);
        EXPECT_EQ(player.Playing, c.playing);
        EXPECT_EQ(appliedFrames(player), c.applied);
    }
}

TEST(KivoAnim, ConstructionAppliesFrameZeroWithForceAndAdvancesWithout) {
    // One span over frames 0-3 at x 5; a second layer from frame 2 at x 9.
    auto data = build(10, 4, {object(RenderObjectData::SOCKET, "a"), object(RenderObjectData::SOCKET, "b")},
                      {{span(0, 4, {key(0, 5)})}, {span(2, 2, {key(1, 9)})}});
    // Frame 0 is applied here, before any update, so a player shows its first pose at once.
    KivoAnim player(data);
    EXPECT_EQ(player.getChild(0)->x(), 5);
    EXPECT_EQ(player.getChild(1)->x(), 0);  // not keyed in frame 0
    // A value no key holds, to tell whether a later step wrote the pose again.
    player.getChild(0)->setX(-1);
    player.advance(0.1);  // frame 1, not the span's first: nothing applied
    EXPECT_EQ(player.getChild(0)->x(), -1);
    // Frame 2 is the first frame of the second layer's span, so its key is applied even without
    // force.
    player.advance(0.1);
    EXPECT_EQ(player.getChild(1)->x(), 9);
    // Frame 3 starts no span. That the first socket returns from -1 to 5 is due to the force of
    // the jump.
    player.gotoAndStop(3);  // with force
    EXPECT_EQ(player.getChild(0)->x(), 5);
}

TEST(KivoAnim, InstancesNamesAndChildren) {
    auto data = build(10, 2,
                      {object(RenderObjectData::SOCKET, "slot"), object(RenderObjectData::SOCKET),
                       object(RenderObjectData::SOCKET, "twice"), object(RenderObjectData::SOCKET, "twice")},
                      {{span(0, 2, {key(0, 3, 4)})}});
    auto player = std::make_shared<KivoAnim>(data);
    // The instances are not in the list the container base class counts, hence 0 here and 4 from
    // the player's own count.
    EXPECT_EQ(player->numChildren(), 0);
    EXPECT_EQ(player->getNumChildren(), 4);
    // Four objects give two entries: one has no name, and two share the name "twice".
    EXPECT_EQ(player->Insts.size(), 2u);  // the unnamed one is not entered
    EXPECT_EQ(player->Insts.at("slot"), player->getChild(0));
    EXPECT_EQ(player->Insts.at("twice"), player->getChild(3));  // the later record wins
    // An unknown name yields null here, unlike an index out of range, which raises an error.
    EXPECT_EQ(player->inst("none"), nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(player->getChild(i)->parent(), player.get());
    EXPECT_THROW(player->getChild(4), runtime::Error);
    EXPECT_THROW(player->getChild(-1), runtime::Error);
    KivoObjectContainer top;  // the topmost ancestor is the global space
    top.addChild(player);
    player->setX(10);
    // The point (1, 1) in the socket at (3, 4) is (4, 5) in the player, and the player's x of 10
    // makes it (14, 5).
    const Point global = player->getChild(0)->localToGlobal(Point{1, 1});  // conversions run through the player
    EXPECT_EQ(global.x, 14);
    EXPECT_EQ(global.y, 5);
    // The container shares ownership of the player. Unless it lets go here, the reset below would
    // not destroy the player and the last check would fail.
    top.removeChildren();

    KivoObjectPtr kept = player->Insts.at("slot");
    player.reset();
    // An instance can outlive its player when someone else holds it. The player clears the parent
    // on its way out, so no pointer to a destroyed object stays behind.
    EXPECT_EQ(kept->parent(), nullptr);
}

TEST(KivoAnim, RefusesEveryChildListOperation) {
    auto player = std::make_shared<KivoAnim>(marks(10, 2));
    // Calling through the base type shows that code which just knows a container meets the refusal
    // as well.
    KivoObjectContainer& asContainer = *player;  // refused through the base class too
    KivoObject* inst = player->getChild(0).get();
    auto other = std::make_shared<KivoObject>();
    // The arguments are ones a plain container could work with or at least look for, so the error
    // comes from the player's refusal and not from a bad index.
    std::vector<std::pair<const char*, std::function<void()>>> ops = {
        {"addChild", [&] { asContainer.addChild(other); }},
        {"addChildAt", [&] { asContainer.addChildAt(other, 0); }},
        {"adoptChild", [&] { asContainer.adoptChild(other); }},
        {"removeChild", [&] { asContainer.removeChild(inst); }},
        {"removeChildAt", [&] { asContainer.removeChildAt(0); }},
        {"removeChildren", [&] { asContainer.removeChildren(); }},
        {"getChildAt", [&] { asContainer.getChildAt(0); }},
        {"getChildIndex", [&] { asContainer.getChildIndex(inst); }},
        {"setChildIndex", [&] { asContainer.setChildIndex(inst, 0); }},
        {"swapChildren", [&] { asContainer.swapChildren(inst, inst); }},
        {"swapChildrenAt", [&] { asContainer.swapChildrenAt(0, 0); }},
        {"findChild", [&] { asContainer.findChild("x"); }},
        {"removeFromParent of an instance", [&] { inst->removeFromParent(); }},
    };
    for (auto& [name, op] : ops) EXPECT_EQ(errorOf(op), "Not supported on KivoAnim") << name;
    // None of the refused calls may have changed the instances before it raised the error.
    EXPECT_EQ(player->getNumChildren(), 2);

    KivoObjectContainer outer;
    outer.addChild(std::make_shared<KivoObjectContainer>());
    outer.addChild(player);
    // The search goes down into nested containers. It passes the empty first one and then reaches
    // the player, whose refusal comes out of the outer call.
    EXPECT_EQ(errorOf([&] { outer.findChild("nothing"); }), "Not supported on KivoAnim");
    outer.removeChildren();
}

// ---- object records ---------------------------------------------------------------

class KivoAnimRecords : public ::testing::Test {
protected:
    // Sets up a library "Sea" with a texture known as "fish.fin", page name first, and particles
    // named "Bubbles", which the records below refer to.
    void SetUp() override {
        lib = std::make_shared<KivoLibrary>("Sea");
        page = std::make_shared<KivoTexturePage>(std::make_shared<runtime::BitmapData>(8, 8, true, 0),
                                                 Rectangle{0, 0, 8, 8}, true, 1);
        fin = page->add("fin", 0, 0, 4, 4);
        lib->TexturePages["fish"] = page;
        bubbles = std::make_shared<KivoParticles>(fin, qob::Value());
        lib->Particles["Bubbles"] = bubbles;
        // Needed for names with a prefix, such as "sea:Bubbles", which are looked up among the
        // loaded libraries. Names without one go to the data's own library.
        KivoLibrary::LoadedLibaries[lib->Name] = lib;
    }
    // The table of libraries is shared by the whole program, so it is emptied for the next test.
    void TearDown() override { KivoLibrary::LoadedLibaries.clear(); }

    // One object, keyed in the only frame. Building the data does not look the name up, so a wrong
    // name fails when a player is made and not here.
    std::shared_ptr<KivoAnimData> single(const RenderObjectData& record) {
        return build(10, 1, {record}, {{span(0, 1, {key(0, 0)})}}, lib);
    }

    KivoLibraryPtr lib;
    KivoTexturePagePtr page;
    KivoTexturePtr fin;
    KivoParticlesPtr bubbles;
};

TEST_F(KivoAnimRecords, EveryKindMakesItsObject) {
    // The nested animation keys its own socket at 7, so that the test can see whether a player
    // made from a record has applied its first frame.
    lib->AnimData["inner"] = build(10, 2, {object(RenderObjectData::SOCKET, "deep")}, {{span(0, 2, {key(0, 7)})}}, lib);
    RenderObjectData text = object(RenderObjectData::TEXT_NATIVE, "label");
    TextStyleData style;
    style.Font = "DejaVu Sans";
    style.Size = 12;
    // A native text takes a style where the other records have a string. Without a font registry
    // id it needs no registered font.
    text.Data = style;
    auto data = build(
        10, 1,
        {object(RenderObjectData::IMAGE, "body", "fish.fin"), text, object(RenderObjectData::ANIM, "inner", "inner"),
         object(RenderObjectData::SOCKET, "slot"), object(RenderObjectData::PARTICLES, "fx", "Bubbles"),
         object(RenderObjectData::PARTICLES, "fx2", "sea:Bubbles")},
        {{span(0, 1, {key(0, 0)})}}, lib);
    KivoAnim player(data);
    auto image = std::dynamic_pointer_cast<KivoImage>(player.Insts.at("body"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Texture, fin);
    EXPECT_TRUE(image->Smoothing);
    EXPECT_TRUE(std::dynamic_pointer_cast<KivoNativeText>(player.Insts.at("label")));
    auto inner = std::dynamic_pointer_cast<KivoAnim>(player.Insts.at("inner"));
    ASSERT_TRUE(inner);
    // The addresses are compared: the nested player works on the library's data itself and not on
    // a copy.
    EXPECT_EQ(&inner->getData(), lib->AnimData["inner"].get());
    EXPECT_EQ(inner->Insts.at("deep")->x(), 7);  // its own frame 0 applied
    auto slot = std::dynamic_pointer_cast<KivoObjectContainer>(player.Insts.at("slot"));
    ASSERT_TRUE(slot);
    EXPECT_FALSE(std::dynamic_pointer_cast<KivoAnim>(slot));
    // A socket becomes an ordinary empty container, a place for game code to put its own objects.
    // Therefore it must not be a player, which refuses children.
    EXPECT_EQ(slot->numChildren(), 0);
    for (const char* name : {"fx", "fx2"}) {
        auto emitter = std::dynamic_pointer_cast<KivoEmitter>(player.Insts.at(name));
        ASSERT_TRUE(emitter) << name;
        // Both names lead to the same particles, the plain one through the data's library and the
        // other through its prefix.
        EXPECT_EQ(emitter->Particles, bubbles);
        EXPECT_EQ(emitter->Lifetime, 0);
        EXPECT_EQ(emitter->Timer, nullptr);  // the main clock
    }
}

TEST_F(KivoAnimRecords, MissingParticlesLeaveAnEmptyContainerAndALine) {
    testsupport::DebugCapture debug;
    KivoAnim player(single(object(RenderObjectData::PARTICLES, "fx", "Sparks")));
    // The entry is present even though the particles are not, so code that looks up "fx" still
    // finds an object to work with.
    auto stand = player.Insts.at("fx");
    EXPECT_FALSE(std::dynamic_pointer_cast<KivoEmitter>(stand));
    EXPECT_TRUE(std::dynamic_pointer_cast<KivoObjectContainer>(stand));
    ASSERT_EQ(debug.lines().size(), 1u);
    EXPECT_EQ(debug.lines()[0], "Couldn't find particles! Sparks");
    debug.clear();
    KivoAnim other(single(object(RenderObjectData::PARTICLES, "fx", "nolib:Bubbles")));
    // An unknown library is reported like an unknown name, with the name just as the record has
    // it.
    EXPECT_TRUE(debug.contains("Couldn't find particles! nolib:Bubbles"));
}

TEST_F(KivoAnimRecords, DataThatOutlivesItsLibraryNamesNothing) {
    // Game code keeps the data and drops the library after unloading it: a
    // player made later fails with the written error, reading no freed memory.
    const auto data = single(object(RenderObjectData::IMAGE, "body", "fish.fin"));
    // Proves that the record is good while the library exists, so the later error has no other
    // cause than its absence.
    EXPECT_NO_THROW(KivoAnim{data});
    lib->unload();
    KivoLibrary::LoadedLibaries.clear();
    // The fixture's own pointer goes last, after the table's entry. From here on the fixture keeps
    // nothing that would hold the library alive.
    lib.reset();
    EXPECT_EQ(errorOf([&] { KivoAnim player(data); }), "Unknown texture page ID");
}

TEST_F(KivoAnimRecords, CreationErrorsReachTheCaller) {
    auto inner = std::make_shared<KivoAnimData>();
    // Gets a font that is not registered. The error names the registry id and not the face.
    RenderObjectData text = object(RenderObjectData::TEXT_STATIC);
    TextStyleData style;
    style.Font = "No Such Face";
    style.Size = 9;
    style.FontRegistryID = "nosuchface-normal9";
    text.Data = style;
    // The three image records fail at three successive steps: "fishfin" has no dot to split page
    // from texture, "shell.fin" names no known page, and "fish.tail" names a known page without
    // that texture.
    struct Case {
        RenderObjectData record;
        std::string error;
    } cases[] = {
        {object(RenderObjectData::IMAGE, "", "fishfin"), "Invalid texture ID"},
        {object(RenderObjectData::IMAGE, "", "shell.fin"), "Unknown texture page ID"},
        {object(RenderObjectData::IMAGE, "", "fish.tail"), "Unknown texture ID"},
        {object(RenderObjectData::ANIM, "", "absent"), "Unknown animation: absent"},
        {text, "Unknown font! nosuchface-normal9"},
    };
    for (const Case& c : cases) {
        auto data = single(c.record);
        // Just the beginning of the message is compared, so that an error may add further text
        // after it.
        EXPECT_EQ(errorOf([&] { KivoAnim player(data); }).substr(0, c.error.size()), c.error);
    }
    // Without a library nothing can be named.
    EXPECT_EQ(errorOf([&] { object(RenderObjectData::IMAGE, "", "fish.fin").instantiate(nullptr); }),
              "Unknown texture page ID");
    // With no library the lookup reports an unknown name, the same as for a wrong one, instead of
    // following a null pointer.
    EXPECT_EQ(errorOf([&] { object(RenderObjectData::ANIM, "", "inner").instantiate(nullptr); }),
              "Unknown animation: inner");
}

TEST_F(KivoAnimRecords, AnAnimationThatContainsItselfIsRefused) {
    lib->AnimData["loop"] = single(object(RenderObjectData::ANIM, "", "loop"));
    // A cycle over two animations: neither refers to itself, so the check has to look at the whole
    // path of animations being built. The names can point forward because they are resolved when a
    // player is made.
    lib->AnimData["a"] = single(object(RenderObjectData::ANIM, "", "b"));
    lib->AnimData["b"] = single(object(RenderObjectData::ANIM, "", "a"));
    for (const char* name : {"loop", "a"})
        EXPECT_EQ(errorOf([&] { KivoAnim player(lib->AnimData[name]); }), "Animation contains itself") << name;
    // The same animation twice side by side is fine.
    lib->AnimData["leaf"] = single(object(RenderObjectData::SOCKET));
    // What counts is whether an animation is already open further up, not whether it was seen
    // before. Two siblings with the same data are therefore allowed.
    auto twice =
        build(10, 1, {object(RenderObjectData::ANIM, "", "leaf"), object(RenderObjectData::ANIM, "", "leaf")}, {}, lib);
    EXPECT_NO_THROW(KivoAnim player(twice));
}

// What one player builds is bounded: a long chain of animations each holding
// the next, and a short one whose animations each hold the next twice (2^29
// players unbounded), are refused with the name of the animation asked for;
// nesting and counts inside the bounds build.
TEST_F(KivoAnimRecords, NestingAndObjectCountAreBounded) {
    // Makes animations prefix0, prefix1 and so on, each holding the next one fanOut times, and
    // returns the first. The objects multiply from level to level while the stored data stays
    // small.
    const auto chain = [&](const std::string& prefix, size_t length, size_t fanOut) {
        for (size_t i = 0; i < length; ++i) {
            std::vector<RenderObjectData> objects;
            for (size_t k = 0; k < fanOut; ++k) {
                // The last animation holds sockets, so that the chain ends in objects without
                // further data.
                objects.push_back(i + 1 < length ? object(RenderObjectData::ANIM, "", prefix + std::to_string(i + 1))
                                                 : object(RenderObjectData::SOCKET));
            }
            auto data = build(10, 1, objects, {}, lib);
            // The errors name an animation by its library and this name, as in "sea:deep0".
            data->Name = prefix + std::to_string(i);
            lib->AnimData[data->Name] = data;
        }
        return lib->AnimData[prefix + "0"];
    };
    // The two limits are tested apart. Fifteen levels of two make 2 + 4 + ... + 32768 = 65534
    // objects, just inside 65536. Thirty levels stay within the allowed nesting of 32, so there
    // the count has to stop the build.
    struct Case {
        const char* what;
        std::string prefix;
        size_t length, fanOut;
        std::string error;  // empty: it builds
    } cases[] = {
        {"deepest chain allowed", "fit", KivoAnim::MaxNesting, 1, ""},
        {"one level deeper", "deep", KivoAnim::MaxNesting + 1, 1,
         "Animation sea:deep0 nests animations deeper than 32 levels"},
        {"chain of 20,000", "long", 20000, 1, "Animation sea:long0 nests animations deeper than 32 levels"},
        {"fan-out inside the count", "wide", 15, 2, ""},
        {"fan-out past the count", "bomb", 30, 2, "Animation sea:bomb0 builds more than 65536 objects"},
    };
    for (const Case& c : cases) {
        // Each case has a prefix of its own, so the animations of one case cannot be found by
        // another.
        auto top = chain(c.prefix, c.length, c.fanOut);
        // The name in the message is that of the first animation, the one asked for, even when the
        // limit is reached many levels below it.
        EXPECT_EQ(errorOf([&] { KivoAnim player(top); }), c.error) << c.what;
    }
    // A refused build leaves nothing behind: the next player builds.
    EXPECT_EQ(errorOf([&] { KivoAnim player(lib->AnimData["fit0"]); }), "");
}

// ---- on a stage --------------------------------------------------------------------

class KivoAnimStage : public kivotest::StageFixture {
protected:
    void SetUp() override {
        kivotest::StageFixture::SetUp();
        // Makes each pixel that nothing was drawn on read 0xFF000000.
        stage->setBackgroundColor(0x000000);
        qob::Time::init();
        // A second clock beside the main one, so the tests can tell which of the two a player
        // follows.
        clock = std::make_unique<qob::Time>(false);
    }
    void TearDown() override {
        // Before the clock goes: players on the stage listen to it through a plain pointer and
        // leave it when they are removed.
        stage->removeChildren();
        KivoLibrary::LoadedLibaries.clear();
        clock.reset();
        // A static value that tick changes for the whole program. It is put back so that later
        // tests do not inherit an odd frame time.
        qob::Time::FrameTime = 1.0 / 60;
        kivotest::StageFixture::TearDown();
    }
    // The frame time is shared by the clocks, but just the given clock is updated, so the
    // listeners of the other one do not move.
    void tick(qob::Time& c, double dt) {
        qob::Time::FrameTime = dt;
        c.frameUpdate();
    }
    std::unique_ptr<qob::Time> clock;
};

TEST_F(KivoAnimStage, AdvancesOnItsClockOnlyWhileAttached) {
    // At 8 fps a frame lasts 0.125 s, which is exact in binary, so the sums below meet the frame
    // borders without rounding.
    auto player = std::make_shared<KivoAnim>(marks(8, 30), clock.get());
    tick(*clock, 0.125);
    EXPECT_EQ(player->CurrFrame, 0u);  // not on a stage yet
    stage->addChild(player);
    // The instances are not ordinary children, yet they find the stage through their player.
    EXPECT_EQ(player->getChild(0)->stage(), stage.get());
    tick(*clock, 0.125);
    tick(*clock, 0.3125);
    // 0.125 + 0.3125 = 0.4375 s, which is three frames and a rest of 0.0625.
    EXPECT_EQ(player->CurrFrame, 3u);
    tick(*qob::Time::Singleton, 0.5);  // another clock drives nothing
    EXPECT_EQ(player->CurrFrame, 3u);
    stage->removeChild(player.get());
    EXPECT_EQ(player->getChild(0)->stage(), nullptr);
    tick(*clock, 0.125);
    EXPECT_EQ(player->CurrFrame, 3u);
    stage->addChild(player);  // resumes where it was, time included
    // The rest of 0.0625 was kept while the player was off the stage. Together with this tick it
    // makes one whole frame, 4.
    tick(*clock, 0.0625);
    EXPECT_EQ(player->CurrFrame, 4u);

    auto still = std::make_shared<KivoAnim>(marks(10, 1), clock.get());
    stage->addChild(still);
    // The one listener is the first player, which is still on the stage.
    EXPECT_EQ(clock->FrameListeners.size(), 1u);  // a single frame never listens
    // Clears the mark of frame 0. It would return if the clock applied the frame again.
    still->getChild(0)->setX(0);
    tick(*clock, 1);
    EXPECT_EQ(still->getChild(0)->x(), 0);
}

TEST_F(KivoAnimStage, NestedPlayersRunOnTheMainClockAndStopAllReachesThem) {
    auto lib = std::make_shared<KivoLibrary>("Sea");
    KivoLibrary::LoadedLibaries[lib->Name] = lib;
    lib->AnimData["inner"] = marks(10, 10);
    lib->AnimData["middle"] =
        build(10, 10, {object(RenderObjectData::ANIM, "inner", "inner")}, {{span(0, 10, {key(0, 0)})}}, lib);
    auto data = build(10, 10, {object(RenderObjectData::ANIM, "middle", "middle")}, {{span(0, 10, {key(0, 0)})}}, lib);
    // The clock goes to the outer player alone. The players it makes from its records are not
    // given it and use the main one.
    auto outer = std::make_shared<KivoAnim>(data, clock.get());
    auto middle = std::dynamic_pointer_cast<KivoAnim>(outer->Insts.at("middle"));
    auto inner = std::dynamic_pointer_cast<KivoAnim>(middle->Insts.at("inner"));
    stage->addChild(outer);
    // Two frames at 10 fps for both nested players, while the outer one stands still because its
    // own clock did not run.
    tick(*qob::Time::Singleton, 0.2);
    EXPECT_EQ(outer->CurrFrame, 0u);
    EXPECT_EQ(middle->CurrFrame, 2u);
    EXPECT_EQ(inner->CurrFrame, 2u);
    // The reverse: the outer player moves one frame, and this does not push the nested ones along.
    tick(*clock, 0.1);
    EXPECT_EQ(outer->CurrFrame, 1u);
    EXPECT_EQ(inner->CurrFrame, 2u);
    // The call has to pass through two levels, as the innermost player is an instance of the
    // middle one.
    outer->stopAll();
    EXPECT_FALSE(outer->Playing || middle->Playing || inner->Playing);
}

TEST_F(KivoAnimStage, DrawsMeasuresAndTouchesTheCurrentFrame) {
    // A socket keyed at (8, 8) in frames 0-1, at (40, 8) in frame 2 and not
    // keyed at all in frame 3; game code puts a red quad into it.
    auto data = build(10, 4, {object(RenderObjectData::SOCKET, "slot")},
                      {{span(0, 2, {key(0, 8, 8)}), span(2, 1, {key(0, 40, 8)})}});
    auto player = std::make_shared<KivoAnim>(data, clock.get());
    auto slot = std::dynamic_pointer_cast<KivoObjectContainer>(player->Insts.at("slot"));
    auto red = std::make_shared<KivoQuad>(16, 16, 0xFF0000);
    slot->addChild(red);
    // Moves the player down, so the quad covers x 8 to 24 and y 12 to 28 on the stage in frames
    // 0-1, and x 40 to 56 in frame 2. The pixels (12, 16) and (44, 16) lie inside these two
    // places.
    player->setY(4);
    player->setTint(0x00FFFF);  // the player's colour reaches its instances: red becomes black
    stage->addChild(player);
    stage->draw();
    EXPECT_EQ(pixel(12, 16), 0xFF000000u);
    player->setTint(0xFFFFFF);
    stage->draw();
    EXPECT_EQ(pixel(12, 16), 0xFFFF0000u);
    EXPECT_EQ(pixel(44, 16), 0xFF000000u);
    // Measured in the player's own space, so y is the socket's 8 and does not include the player's
    // 4.
    std::optional<Rectangle> box = player->getLocalBounds();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->x, 8);
    EXPECT_EQ(box->y, 8);
    EXPECT_EQ(box->width, 16);
    EXPECT_EQ(box->height, 16);

    int clicks = 0;
    auto onClick = runtime::makeListener([&](runtime::Event&) { ++clicks; });
    red->addEventListener(TouchEvent::CLICK, onClick);
    // Press and release each get a frame of their own, so that the stage sees them one after the
    // other, as in a real click.
    auto click = [&](int x, int y) {
        runtime::Input::get().mouseMove(x, y);
        runtime::Input::get().mouseDown(x, y);
        frame();
        runtime::Input::get().mouseUp(x, y);
        frame();
    };
    click(12, 16);
    EXPECT_EQ(clicks, 1);

    player->gotoAndStop(2);
    stage->draw();
    EXPECT_EQ(pixel(12, 16), 0xFF000000u);
    EXPECT_EQ(pixel(44, 16), 0xFFFF0000u);
    // The quad has moved away with its socket, so a click on the old place must leave the count at
    // 1.
    click(12, 16);
    EXPECT_EQ(clicks, 1);

    // The socket is still posed at (40, 8) from frame 2 and still holds the quad. It vanishes
    // because drawing and measuring go by the keys of the current frame, and frame 3 has none.
    player->gotoAndStop(3);
    stage->draw();
    EXPECT_EQ(pixel(44, 16), 0xFF000000u);
    EXPECT_FALSE(player->getLocalBounds());
}

// Transforms, colours, child operations and attachment of the scene graph.
#include <gtest/gtest.h>

#include <cmath>

#include "kivo/display/KivoObjectContainer.h"
#include "kivo/display/KivoQuad.h"
#include "runtime/Error.h"
#include "tests/kivo/StageFixture.h"

using namespace kivo;

namespace {

// Records the attachment calls it receives.
class Probe : public KivoObject {
public:
    // Each hook appends its word and a space, so one string comparison checks which calls came and
    // in what order.
    std::string log;
    void addedToStage() override { log += "added "; }
    void removedFromStage(KivoStage*) override { log += "removed "; }
    void bind() override { log += "bind "; }
    // The flag is logged because dispose comes both when a context is replaced (rebind true, a new
    // bind follows) and when the object leaves the stage.
    void dispose(bool rebind) override { log += rebind ? "dispose(rebind) " : "dispose "; }
};

}  // namespace

// Whole turns are taken off until the angle lies in -180..180, with both ends allowed: 540 - 360
// stays 180 and -540 + 360 stays -180, while 190 becomes 190 - 360 = -170 and 725 - 720 = 5.
TEST(KivoObject, RotationIsKeptWithinHalfATurn) {
    const std::pair<double, double> cases[] = {{540, 180}, {-540, -180}, {190, -170},
                                               {180, 180}, {-180, -180}, {725, 5}};
    for (auto [in, stored] : cases) {
        KivoObject o;
        o.setRotation(in);
        EXPECT_EQ(o.rotation(), stored) << in;
    }
    // Huge turns are reduced at once (adding 360 to -1.7e38 changes nothing,
    // so stepping would never end), and turns that are no number are ignored.
    KivoObject o;
    o.setRotation(-1.7014118346046923e+38);
    EXPECT_GE(o.rotation(), -180);
    EXPECT_LE(o.rotation(), 180);
    // A known angle is set first, so that a setter that ignores infinities and NaN can be told
    // from one that stores zero or the bad value.
    o.setRotation(30);
    for (double bad : {INFINITY, -INFINITY, NAN}) {
        o.setRotation(bad);
        EXPECT_EQ(o.rotation(), 30) << bad;
    }
}

// A scale of zero clears canRender, and only a setter call that really changes a scale sets it
// again. Code that clears the flag itself therefore can't count on a repeated assignment of the
// same scale to restore drawing.
TEST(KivoObject, ScaleZeroStopsRenderingUntilANewScale) {
    KivoObject o;
    o.setScaleX(0);
    EXPECT_FALSE(o.canRender);
    o.setScaleX(1);
    EXPECT_TRUE(o.canRender);
    o.canRender = false;  // as after a failed draw
    o.setScaleY(1);       // same value: nothing changes
    EXPECT_FALSE(o.canRender);
    // scaleY goes from its initial 1 to 2, a real change, so the flag comes back although scaleX
    // was the factor that was zero earlier.
    o.setScaleY(2);
    EXPECT_TRUE(o.canRender);
}

TEST(KivoObject, TintShadeAndHighlight) {
    KivoObject o;
    o.setTint(0x3366FF);
    EXPECT_EQ(o.tint(), 0x3366FFu);
    // The multipliers are the colour bytes over 255, here 0x66 = 102, so 102 / 255 = 0.4.
    EXPECT_DOUBLE_EQ(o.ColorMultGreen, 0x66 / 255.0);
    // A shade writes the same factor to all three channels. The packed tint truncates, 0.5 * 255 =
    // 127.5 giving 0x7F, but the multiplier keeps exactly 0.5 and is not recomputed from the byte.
    o.setShade(0.5);
    EXPECT_EQ(o.tint(), 0x7F7F7Fu);
    EXPECT_EQ(o.ColorMultRed, 0.5);
    // Shades outside 0..1 are clamped: 1.5 acts as 1 (white) and -1 as 0 (black).
    o.setShade(1.5);
    EXPECT_EQ(o.tint(), 0xFFFFFFu);
    EXPECT_EQ(o.ColorMultBlue, 1);
    o.setShade(-1);
    EXPECT_EQ(o.tint(), 0u);
    // The highlight fills the additive terms, again byte / 255, separately from the multipliers
    // that the tint and shade set.
    o.setHighlight(0xFF0080);
    EXPECT_EQ(o.highlight(), 0xFF0080u);
    EXPECT_EQ(o.ColorAddRed, 1);
    EXPECT_DOUBLE_EQ(o.ColorAddBlue, 0x80 / 255.0);
}

TEST(KivoObject, IdsCountUpFromTheClassCounter) {
    // The counter must be read before any object is made, since each construction takes the next
    // number. Containers draw from the same counter and get the same prefix, so b follows a
    // directly; another object made between them would shift its number.
    const uint32_t next = KivoObject::IDCounter;
    KivoObject a;
    KivoObjectContainer b;
    EXPECT_EQ(a.ID, "Object" + std::to_string(next));
    EXPECT_EQ(b.ID, "Object" + std::to_string(next + 1));
}

TEST(KivoObject, TransformsMapBetweenSpaces) {
    auto outer = std::make_shared<KivoObjectContainer>();
    auto inner = std::make_shared<KivoObject>();
    KivoObjectContainer root;  // plays the topmost ancestor: its own transform is not applied
    root.setX(1000);
    root.addChild(outer);
    outer->addChild(inner);
    outer->setX(100);
    outer->setY(50);
    outer->setRotation(90);
    inner->setScaleX(2);
    inner->setOffsetX(5);
    inner->setX(10);
    // (7, 1): minus offset (2, 1), scale (4, 1), +x (14, 1), rotate 90 cw (-1, 14), + (100, 50).
    Point g = inner->localToGlobal(Point{7, 1});
    EXPECT_NEAR(g.x, 99, 1e-9);
    EXPECT_NEAR(g.y, 64, 1e-9);
    Point back = inner->globalToLocal(g);
    EXPECT_NEAR(back.x, 7, 1e-9);
    EXPECT_NEAR(back.y, 1, 1e-9);
    // The full matrices include the topmost ancestor.
    Point full = inner->getLocalToGlobalTransform().transformPoint(7, 1);
    // The root's x of 1000 now counts, so the 99 found above becomes 1099. The inverse matrix must
    // undo that part as well to arrive back at (7, 1).
    EXPECT_NEAR(full.x, 1099, 1e-9);
    Point fullBack = inner->getGlobalToLocalTransform().transformPoint(full.x, full.y);
    EXPECT_NEAR(fullBack.x, 7, 1e-9);
    EXPECT_NEAR(fullBack.y, 1, 1e-9);
}

// Drawing composes floats; queries keep the matrices of doubles. Both must
// place every point alike, whatever mix of factors an object has.
TEST(KivoObject, DrawingPlacesPointsAsTheMatricesDo) {
    struct Case {
        const char* what;
        double x, y, rotation, scaleX, scaleY, offsetX, offsetY;
    };
    const Case cases[] = {
        {"identity", 0, 0, 0, 1, 1, 0, 0},
        {"moved", 312.5, -40.25, 0, 1, 1, 0, 0},
        {"turned about its pivot", 100, 50, 30, 1, 1, 16, 8},
        {"mirrored and stretched", 640, 480, 0, -1.5, 0.75, 32, 0},
        {"everything at once", 517.3, 283.9, -137.5, 0.6, 1.8, -12.5, 44},
    };
    // The parent is turned and stretched unevenly, so with a rotated child the product is skewed.
    // That exercises all four linear terms, which a pure rotation or scale would not.
    KivoObjectContainer parent;
    parent.setX(20);
    parent.setRotation(-90);
    parent.setScaleY(2);
    const Point points[] = {{0, 0}, {64, 0}, {64, 48}, {-10, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KivoObject o;
        o.setX(c.x);
        o.setY(c.y);
        o.setRotation(c.rotation);
        o.setScaleX(c.scaleX);
        o.setScaleY(c.scaleY);
        o.setOffsetX(c.offsetX);
        o.setOffsetY(c.offsetY);
        // The parent stands on the left because the right-hand transform is applied to a point
        // first: child space to parent space, then onwards.
        const Affine2D drawn = parent.getLocalAffine() * o.getLocalAffine();
        const Matrix3D exact = parent.getLocalTransform() * o.getLocalTransform();
        for (const Point& p : points) {
            const Point want = exact.transformPoint(p.x, p.y);
            // The tolerance allows for float rounding: around 1000 neighbouring floats are about
            // 6e-5 apart, and several rounded steps add up, so the 1e-9 used for the double
            // matrices would be too strict here.
            EXPECT_NEAR(drawn.mapX(float(p.x), float(p.y)), want.x, 1e-3);
            EXPECT_NEAR(drawn.mapY(float(p.x), float(p.y)), want.y, 1e-3);
        }
        // As the program constants: the x and y rows, z left alone.
        float registers[16];
        drawn.toRegisters(registers);
        const float zw[8] = {0, 0, 1, 0, 0, 0, 0, 1};
        // Entries 0..7 hold the x and y rows; 8..11 must be the z row and 12..15 the w row of an
        // identity, compared exactly because no arithmetic should touch them.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(registers[8 + i], zw[i]);
        // Widening float to double and narrowing it again loses nothing, so the round trip must
        // give equal values, not merely near ones.
        EXPECT_EQ(Affine2D::fromMatrix(drawn.toMatrix3D()), drawn);
    }
}

// The inverse a touch test converts with is the one of the transform last
// read (drawing reads it every frame): a change not yet drawn does not move
// where the object is hit.
TEST(KivoObject, TouchTestsConvertWithTheTransformLastRead) {
    KivoObject o;
    o.setX(10);
    o.setScaleX(2);
    // Reads the stored inverse without refreshing it. At y = 0 and no rotation the result is (x -
    // o.x) / scaleX: (30 - 10) / 2 = 10, later (30 - 20) / 2 = 5, and with scale 4 it is 10 / 4 =
    // 2.5.
    auto hitAt = [&o](double x) { return o.lastInverseLocalTransform().transformPoint(x, 0).x; };
    EXPECT_EQ(hitAt(30), 30);  // never read: identity
    // Called for its side effect: reading the transform also renews the stored inverse, so the
    // returned value can be dropped.
    o.getLocalAffine();        // drawn
    EXPECT_EQ(hitAt(30), 10);
    o.setX(20);
    EXPECT_EQ(hitAt(30), 10);  // not drawn since
    o.getLocalAffine();
    EXPECT_EQ(hitAt(30), 5);
    o.setScaleX(4);
    EXPECT_EQ(o.getInverseLocalTransform().transformPoint(30, 0).x, 2.5);  // a query reads it too
    EXPECT_EQ(hitAt(30), 2.5);
}

TEST(KivoObjectContainer, ChildOperationsAndTheirErrors) {
    KivoObjectContainer c;
    auto a = std::make_shared<KivoObject>(), b = std::make_shared<KivoObject>(), d = std::make_shared<KivoObject>();
    c.addChild(a);
    // When adding, -1 means after the last child, so b lands at index 1 behind a. Inserting d at 0
    // then gives the order d, a, b that the index checks below rely on.
    c.addChildAt(b, -1);
    EXPECT_EQ(c.getChildIndex(b.get()), 1);
    c.addChildAt(d, 0);
    EXPECT_EQ(c.getChildAt(0), d);
    EXPECT_EQ(a->parent(), &c);

    KivoObjectContainer other;
    auto stranger = std::make_shared<KivoObject>();
    // Runs fn and compares the name and message carried by the error, not its C++ type; a call
    // that returns normally is reported as a failure too.
    auto expectError = [](auto fn, const char* name, const char* message) {
        try {
            fn();
            ADD_FAILURE() << "no error for " << message;
        } catch (const runtime::Error& e) {
            EXPECT_EQ(e.name(), name);
            EXPECT_EQ(e.message(), message);
        }
    };
    expectError([&] { other.addChild(a); }, "Error", "Child already has parent");
    expectError([&] { c.addChildAt(a, 99); }, "Error", "Child already has parent");  // parent test first
    // With three children the slot after the last is 3, so 4 is the first index beyond it. The
    // stranger has no parent, which lets the call get past the parent test to the range test.
    expectError([&] { c.addChildAt(stranger, 4); }, "RangeError", "Invalid child index");
    expectError([&] { c.removeChild(stranger.get()); }, "Error", "Not a child of this object");
    expectError([&] { c.removeChildAt(3); }, "RangeError", "Invalid child index");
    // Lookup does not count from the end: -1 is an error here, although addChildAt accepts it.
    expectError([&] { c.getChildAt(-1); }, "RangeError", "Invalid child index");
    expectError([&] { c.setChildIndex(stranger.get(), 0); }, "ArgumentError", "Not a child of this container");
    expectError([&] { c.swapChildren(a.get(), stranger.get()); }, "ArgumentError", "Not a child of this container");
    expectError([&] { c.swapChildrenAt(0, 3); }, "RangeError", "Invalid child index");
    // None of the rejected calls may have added or removed a child.
    EXPECT_EQ(c.numChildren(), 3);

    // Taken out first, then placed counting from the end of the remaining two.
    c.setChildIndex(d.get(), -1);
    EXPECT_EQ(c.getChildIndex(d.get()), 1);
    // An index past the end is clamped here instead of raising a RangeError, so the order becomes
    // a, b, d; the swap of 0 and 2 then makes it d, b, a.
    c.setChildIndex(d.get(), 50);
    EXPECT_EQ(c.getChildIndex(d.get()), 2);
    c.swapChildrenAt(0, 2);
    EXPECT_EQ(c.getChildAt(0), d);
    c.removeChild(b.get());
    EXPECT_EQ(b->parent(), nullptr);
    c.removeChildren();
    EXPECT_EQ(c.numChildren(), 0);
    EXPECT_EQ(a->parent(), nullptr);
}

TEST(KivoObjectContainer, FindChildSearchesDepthFirst) {
    auto root = std::make_shared<KivoObjectContainer>();
    auto sub = std::make_shared<KivoObjectContainer>();
    auto leaf = std::make_shared<KivoObject>();
    root->addChild(sub);
    sub->addChild(leaf);
    leaf->ID = "target";
    // The search tests the object it is called on before its children, so a container can find
    // itself.
    EXPECT_EQ(root->findChild(root->ID), root.get());
    EXPECT_EQ(root->findChild("target"), leaf.get());
    EXPECT_EQ(root->findChild(sub->ID), sub.get());
    EXPECT_EQ(root->findChild("nobody"), nullptr);
}

TEST(KivoObjectContainer, AdoptChildKeepsTheGlobalPosition) {
    KivoObjectContainer root;
    auto from = std::make_shared<KivoObjectContainer>(), to = std::make_shared<KivoObjectContainer>();
    root.addChild(from);
    root.addChild(to);
    from->setX(10);
    to->setX(30);
    to->setScaleX(2);
    auto child = std::make_shared<KivoObject>();
    from->addChild(child);
    child->setX(50);  // global 60
    // The child is at 50 + 10 = 60 globally; its new x is solved from the new parent's transform
    // so that this point stays put.
    to->adoptChild(child);
    EXPECT_EQ(child->parent(), to.get());
    EXPECT_DOUBLE_EQ(child->x(), 15);  // (60 - 30) / 2
    auto second = std::make_shared<KivoObject>();
    to->addChild(second);
    to->adoptChild(child);  // already a child: not even reordered
    EXPECT_EQ(to->getChildIndex(child.get()), 0);
}

TEST(KivoObjectContainer, BoundsOfVisibleChildren) {
    KivoObjectContainer c;
    EXPECT_FALSE(c.getLocalBounds());
    auto q = std::make_shared<KivoQuad>(10, 20, 0);
    q->setX(5);
    q->setRotation(90);  // spans x -15..5, y 0..10
    c.addChild(q);
    auto hidden = std::make_shared<KivoQuad>(100, 100, 0);
    // If it counted, this quad would stretch the width from 20 to 115 (-15..100) and the height
    // from 10 to 100.
    hidden->visible = false;
    c.addChild(hidden);
    auto b = c.getLocalBounds();
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->x, -15, 1e-9);
    EXPECT_NEAR(b->width, 20, 1e-9);
    EXPECT_NEAR(b->height, 10, 1e-9);
    // Measured in its own space the quad ignores its position and rotation, so the plain 10 by 20
    // rectangle returns.
    EXPECT_EQ(*q->getBounds(q.get()), (Rectangle{0, 0, 10, 20}));
    hidden->visible = true;
    q->visible = false;
    // The object asked is itself invisible at first, so it is made visible before its bounds are
    // taken in the parent's space; it sits at the origin, hence the unchanged rectangle.
    auto inParent = hidden->getBounds(&c);
    EXPECT_EQ(*inParent, (Rectangle{0, 0, 100, 100}));
    KivoObjectContainer empty;
    EXPECT_FALSE(empty.getBounds(&c));
}

using KivoAttachment = kivotest::StageFixture;

// Hooks reach descendants of the object that is attached or detached. Binding comes before
// addedToStage and disposal before removedFromStage, while a lost context gives dispose(rebind)
// and bind without the added and removed calls.
TEST_F(KivoAttachment, AttachDetachAndRebindCallTheHooksInOrder) {
    auto container = std::make_shared<KivoObjectContainer>();
    auto probe = std::make_shared<Probe>();
    // The container is not on a stage yet, so joining it triggers no hook.
    container->addChild(probe);
    EXPECT_EQ(probe->log, "");
    stage->addChild(container);
    EXPECT_EQ(probe->log, "bind added ");
    EXPECT_EQ(probe->stage(), stage.get());
    probe->log.clear();
    stage->loseContext();
    frame();  // the new context arrives: everything rebinds
    EXPECT_EQ(probe->log, "dispose(rebind) bind ");
    probe->log.clear();
    stage->removeChild(container.get());
    EXPECT_EQ(probe->log, "dispose removed ");
    EXPECT_EQ(probe->stage(), nullptr);
}

// A detached object delivers nothing even with a listener registered; the same call reaches the
// listener once the object is on the stage.
TEST_F(KivoAttachment, DispatchNeedsAStage) {
    auto o = std::make_shared<KivoObject>();
    int calls = 0;
    auto listener = runtime::makeListener([&](runtime::Event&) { ++calls; });
    runtime::Event e("ClearEasers");
    EXPECT_FALSE(o->dispatchEvent(e));  // no listener list yet
    o->addEventListener("ClearEasers", listener);
    EXPECT_TRUE(o->hasEventListener("ClearEasers"));
    o->clearEasers();  // detached: nothing
    EXPECT_EQ(calls, 0);
    stage->addChild(o);
    o->clearEasers();
    EXPECT_EQ(calls, 1);
    {
        // This local pointer is the listener's only owner, as weakListen does not keep it alive.
        // Inside the block both listeners run, 1 + 1 + 10 = 12; after it only the first does,
        // giving 13.
        auto weak = runtime::makeListener([&](runtime::Event&) { calls += 10; });
        o->weakListen("ClearEasers", weak);
        o->clearEasers();
        EXPECT_EQ(calls, 12);
    }
    o->clearEasers();  // the weak listener's owner let go
    EXPECT_EQ(calls, 13);
}

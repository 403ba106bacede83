// The library registry: names, resource couplets, look-ups of every kind
// through loaded and missing libraries, and the texture ID errors.
#include <gtest/gtest.h>

#include "kivo/KivoLibrary.h"
#include "runtime/ByteArray.h"
#include "runtime/Error.h"
#include "runtime/image/BitmapData.h"

using namespace kivo;

namespace {

// Builds a library by hand, without the reader, and leaves it unregistered. Tests call registerIt
// when they need the class-wide look-ups, which go through LoadedLibaries; the member look-ups
// work without it.
class KivoLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        lib = std::make_shared<KivoLibrary>("GulpoAssets");
        auto bitmap = std::make_shared<runtime::BitmapData>(8, 8, true, 0);
        ui = std::make_shared<KivoTexturePage>(bitmap, Rectangle{0, 0, 8, 8}, true, 1);
        // The dot in this name is deliberate. Together with "button" it shows whether an ID is
        // split at its first dot or its last.
        big = ui->add("button.big", 0, 0, 4, 4);
        small = ui->add("button", 4, 0, 4, 4);
        lib->TexturePages["ui"] = ui;
        bubbles = std::make_shared<KivoParticles>(small, qob::Value());
        lib->Particles["Bubbles"] = bubbles;
        lib->Data["blob"] = std::make_shared<runtime::ByteArray>();
    }
    // The registry is static. A library left in it would break the next test that expects an empty
    // one.
    void TearDown() override { KivoLibrary::LoadedLibaries.clear(); }
    // The key is the lower-cased Name, "gulpoassets", and not the name given to the constructor.
    void registerIt() { KivoLibrary::LoadedLibaries[lib->Name] = lib; }

    KivoLibraryPtr lib;
    KivoTexturePagePtr ui;
    KivoTexturePtr big, small;
    KivoParticlesPtr bubbles;
};

}  // namespace

TEST_F(KivoLibraryTest, NamesAndCouplets) {
    EXPECT_EQ(lib->Name, "gulpoassets");
    EXPECT_TRUE(KivoLibrary::LoadedLibaries.empty());  // creation does not register
    // The split is at the first colon, so "a:b:c" gives "a" and "b:c". Only a name without a colon
    // gets this library's own name; ":x" has an empty library name instead.
    struct Case {
        const char* name;
        ResourceCouplet want;
    } cases[] = {{"Bubbles", {"gulpoassets", "Bubbles"}},
                 {"fx:Bubbles", {"fx", "Bubbles"}},
                 {"a:b:c", {"a", "b:c"}},
                 {":x", {"", "x"}},
                 {"lib:", {"lib", ""}}};
    for (const Case& c : cases) EXPECT_EQ(lib->resolveResourceName(c.name), c.want) << c.name;
}

TEST_F(KivoLibraryTest, LookUpsOfEveryKind) {
    EXPECT_EQ(KivoLibrary::getParticles(lib->resolveResourceName("Bubbles")), nullptr);  // not loaded yet
    registerIt();
    EXPECT_EQ(KivoLibrary::getParticles(lib->resolveResourceName("Bubbles")), bubbles);
    EXPECT_EQ(KivoLibrary::getParticles(lib->resolveResourceName("gulpoassets:Bubbles")), bubbles);
    EXPECT_EQ(KivoLibrary::getParticles(ResourceCouplet{"GulpoAssets", "Bubbles"}),
              nullptr);  // library names as written
    // Resource names are case-sensitive too.
    EXPECT_EQ(KivoLibrary::getParticles(ResourceCouplet{"gulpoassets", "bubbles"}), nullptr);
    EXPECT_EQ(lib->getParticles("Bubbles"), bubbles);
    EXPECT_EQ(lib->getParticles("Nope"), nullptr);
    EXPECT_EQ(KivoLibrary::getData(ResourceCouplet{"gulpoassets", "blob"}), lib->Data["blob"]);
    EXPECT_EQ(KivoLibrary::getData(ResourceCouplet{"gulpoassets", "none"}), nullptr);
    EXPECT_EQ(KivoLibrary::getSound(ResourceCouplet{"gulpoassets", "NoSuchSound"}), nullptr);
    EXPECT_EQ(KivoLibrary::getAnimData(ResourceCouplet{"gulpoassets", "Shark"}), nullptr);
    EXPECT_EQ(lib->getAnimData("Shark"), nullptr);
    // A library that is not loaded gives null just like a missing resource, so callers cannot tell
    // the two apart.
    EXPECT_EQ(KivoLibrary::getSound(ResourceCouplet{"nolib", "x"}), nullptr);
    EXPECT_EQ(KivoLibrary::getData(ResourceCouplet{"nolib", "blob"}), nullptr);
}

// A missing library gives null, but a bad ID within a loaded library raises an error, and its
// message tells which part failed.
TEST_F(KivoLibraryTest, TextureIdsAndTheirErrors) {
    registerIt();
    EXPECT_EQ(lib->getTexture("ui.button.big"), big);  // split at the first dot
    EXPECT_EQ(lib->getTexture("ui.button"), small);
    EXPECT_EQ(KivoLibrary::getTexture(lib->resolveResourceName("ui.button")), small);
    EXPECT_EQ(KivoLibrary::getTexture(ResourceCouplet{"nolib", "x.y"}), nullptr);
    // "xy" has no dot to split at. "shark.fin" and ".button" split well but name no page, the
    // latter an empty one. "ui.knob" finds its page and fails at the texture.
    struct Case {
        const char* id;
        const char* message;
    } cases[] = {{"xy", "Invalid texture ID"},
                 {"shark.fin", "Unknown texture page ID"},
                 {"ui.knob", "Unknown texture ID"},
                 {".button", "Unknown texture page ID"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        try {
            lib->getTexture(std::string(c.id));
            // Unlike FAIL, this does not leave the test, so the remaining IDs are still tried.
            ADD_FAILURE() << "no error";
        } catch (const runtime::Error& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // The class-wide getter hands the error on too.
        EXPECT_THROW(KivoLibrary::getTexture(ResourceCouplet{"gulpoassets", c.id}), runtime::Error);
    }
}

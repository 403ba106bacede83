/*
 * Exercises ResManager from registering a library's URL to fetching its members as bitmaps,
 * display objects, sounds, bytes or futures. Most tests write a module archive with writeUi(), ask
 * for the library or a member, call settle() and then look at what was filed, logged or announced.
 * The manager's state is static, so the fixture resets it around each test and points it at a
 * fresh folder. Library and member names are compared without regard to case, which the tests
 * stress by mixing spellings.
 */
#include "qob/res/ResManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "qob/Log.h"
#include "qob/SoundManager.h"
#include "qob/res/BytesValue.h"
#include "qob/res/ResEvent.h"
#include "qob/res/SoundValue.h"
#include "runtime/NativeApp.h"
#include "runtime/WorkerPool.h"
#include "tests/support/ModuleFiles.h"
#include "tests/support/ResManagerReset.h"

namespace fs = std::filesystem;
using qob::ResManager;
using qob::ResManagerReset;
using qob::Value;
using Kind = runtime::ModuleArchive::Kind;

namespace {

class ResManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("gulpo-resmanager-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        qob::Log::LogHook = [this](int, const std::string& m) { log.push_back(m); };
        // Static state outlives a fixture, so whatever an earlier test filed is dropped before
        // init sets this test's folder.
        ResManagerReset::reset();
        ResManager::init(dir_.string());
    }
    void TearDown() override {
        qob::Log::LogHook = nullptr;
        ResManagerReset::reset();
        fs::remove_all(dir_);
    }
    static void settle() {
        // Several rounds, because a delivery may itself start work whose result arrives only in
        // the next one.
        for (int i = 0; i < 3; ++i) {
            runtime::WorkerPool::drain();
            runtime::NativeApp::get().deliverPosted();
        }
    }
    bool logged(const std::string& text) const {
        for (const auto& m : log) {
            if (m.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // The "ui" module: one member of every kind, plus faulty ones.
    void writeUi() {
        testsupport::ModuleBuilder b;
        // The names vary in case, prefix and suffix on purpose: "__Title_FVG" is filed as "title",
        // and the "play" symbol of "Icons_fvl" as "icons.play".
        b.add("Logo", Kind::PICTURE, testsupport::tinyPng())
            .add("__Title_FVG", Kind::VECTOR_IMAGE, testsupport::squareFvg())
            .add("Icons_fvl", Kind::IMAGE_LIBRARY, testsupport::squareFvl({"play", "stop"}))
            .addText("Labels_str", R"({"Hello": "Hallo"})")
            .add("Ping", Kind::SOUND, testsupport::tinyMp3())
            .add("abc", Kind::BYTES, {7})
            .add("x_png", Kind::BYTES, {1})
            .add("Broken_fvg", Kind::VECTOR_IMAGE, {1, 2, 3})
            .add("Badge", Kind::DISPLAYABLE, testsupport::squareFvg(20));
        b.write((dir_ / "ui.zip").string());
        // Registered in capitals but loaded as "ui" by the tests. The relative URL is resolved
        // against the folder given to init.
        ResManager::addLibraryURL("UI", "ui.zip");
    }
    fs::path dir_;
    std::vector<std::string> log;
};

TEST_F(ResManagerTest, MembersAreFiledByNameAndSuffix) {
    writeUi();
    ResManager::loadLibrary("ui");
    settle();
    ASSERT_TRUE(ResManager::isLibraryLoaded("UI"));
    auto lib = ResManager::Libraries->at(Value("ui")).asDict();
    EXPECT_EQ(lib->at(Value("_LibName")).toString(), "ui");

    struct Case {
        const char* name;
        uint32_t factoryType;  // 0: not a factory
    } filed[] = {
        {"logo", qob::DisplayObjectFactory::BITMAPDATA},
        {"title", qob::DisplayObjectFactory::IMAGEDATA},
        {"icons.play", qob::DisplayObjectFactory::IMAGEDATA},
        {"icons.stop", qob::DisplayObjectFactory::IMAGEDATA},
        {"badge", qob::DisplayObjectFactory::CLASSDATA},
        {"abc", 0},
        {"ping", 0},
        {"labels.hello", 0},
    };
    for (const auto& c : filed) {
        // A missing key reads as undefined, which the next check turns into a failure naming the
        // entry.
        const Value entry = lib->at(Value(c.name));
        ASSERT_FALSE(entry.isUndefined()) << c.name;
        auto factory = entry.as<qob::DisplayObjectFactory>();
        // An entry that is no factory casts to null and counts as 0, so "abc", filed as bytes,
        // matches its 0 in the table.
        EXPECT_EQ(factory ? factory->Type : 0u, c.factoryType) << c.name;
    }
    // Only the key is folded to lower case, from "Hello" to "hello"; the text keeps its capital.
    EXPECT_EQ(lib->at(Value("labels.hello")).toString(), "Hallo");
    EXPECT_TRUE(lib->at(Value("ping")).as<qob::SoundValue>());
    // Image libraries and string tables file their parts but not themselves. A member that cannot
    // be decoded is absent under its full name as well as its shortened one, and a decoded one is
    // not kept under its raw name.
    for (const char* absent : {"icons", "labels", "x_png", "x", "broken", "__title_fvg"}) {
        EXPECT_FALSE(lib->contains(Value(absent))) << absent;
    }
    EXPECT_TRUE(logged("Resource ui.x_png has unknown decoder type"));
    // One broken member is logged and skipped; the rest of the library is still filed.
    EXPECT_TRUE(logged("Exception decoding broken_fvg"));
    // A displayable makes a new node each time.
    auto a = ResManager::getDisplayObject("ui", "Badge");
    auto b = ResManager::getDisplayObject("ui.badge");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(ResManager::getBitmapData("ui.logo")->width(), 2);
    // The title is a vector image, so its factory has no bitmap to give and the result is null.
    EXPECT_FALSE(ResManager::getBitmapData("ui.title"));
    EXPECT_FALSE(ResManager::getDisplayObjectFactory("ui.abc"));
    EXPECT_TRUE(logged("Tried to get unknown display object: ui.abc"));
}

TEST_F(ResManagerTest, AFutureIsFulfilledWhenItsLibraryArrives) {
    writeUi();
    std::vector<std::string> events;
    // The cast is valid because this listener is registered for LIBRARY_LOADED only. The local
    // variable also keeps it alive, as the manager holds listeners weakly.
    auto listener = runtime::makeListener(
        [&](runtime::Event& e) { events.push_back(e.type() + " " + static_cast<qob::ResEvent&>(e).ResName); });
    ResManager::addEventListener(qob::ResEvent::LIBRARY_LOADED, listener);

    // Nothing is loaded yet, so each request returns a Future and starts the load. "UI.Logo" and
    // the pair "ui", "LOGO" name the same resource.
    auto first = ResManager::getResource("UI.Logo").as<qob::Future>();
    auto second = ResManager::getResource("ui", "LOGO").as<qob::Future>();
    auto other = ResManager::getResource("ui.abc").as<qob::Future>();
    ASSERT_TRUE(first && second && other);
    EXPECT_TRUE(logged("Loading library ui from ui.zip"));
    int firstCalls = 0;
    Value got, gotOther;
    // The callbacks have to be set before settle(), since that is where the futures are fulfilled.
    first->Callback = [&](const Value&) { ++firstCalls; };
    second->Callback = [&](const Value& v) { got = v; };
    other->Callback = [&](const Value& v) { gotOther = v; };
    settle();
    // The second request for the same resource replaced the first.
    EXPECT_EQ(firstCalls, 0);
    EXPECT_TRUE(got.as<qob::DisplayObjectFactory>());
    EXPECT_EQ(gotOther.as<qob::BytesValue>()->Bytes->length(), 1u);
    // Every request started a load of its own: the library is filed and announced three times.
    EXPECT_EQ(events, std::vector<std::string>(3, "ResEventLibLoaded ui"));
    // Once filed, the entry comes at once.
    EXPECT_TRUE(ResManager::getResource("ui.logo").as<qob::DisplayObjectFactory>());
    // Once the library is there, an unknown member gives undefined at once, not a Future that
    // would stay open.
    EXPECT_TRUE(ResManager::getResource("ui.nothing").isUndefined());
}

TEST_F(ResManagerTest, ListenersAreWeakByDefault) {
    writeUi();
    int heard = 0;
    auto listener = runtime::makeListener([&](runtime::Event&) { ++heard; });
    ResManager::addEventListener(qob::ResEvent::LIBRARY_LOADED, listener);
    // Drops the only owner before the event is sent; the manager's weak reference then leads
    // nowhere.
    listener.reset();
    ResManager::loadLibrary("ui");
    settle();
    // Shows that the load did succeed, so a count of 0 can only mean the listener was gone.
    EXPECT_TRUE(ResManager::isLibraryLoaded("ui"));
    EXPECT_EQ(heard, 0);
}

TEST_F(ResManagerTest, BadNamesAndUnknownLibrariesAreLoggedAndGiveNothing) {
    // An id without a dot names no library, so it cannot be split.
    EXPECT_TRUE(ResManager::getResource("logo").isUndefined());
    EXPECT_TRUE(logged("Error breaking down resourceID: logo"));
    ResManager::loadLibrary("Nowhere");
    // Reported during the call, with the name already in lower case.
    EXPECT_TRUE(logged("Tried to load unknown library: nowhere"));
    ResManager::listLibraryContents("Nowhere");
    EXPECT_TRUE(logged("Unknown library nowhere"));
    EXPECT_FALSE(qob::SoundManager::playSound("nowhere.ping"));
}

TEST_F(ResManagerTest, ADamagedModuleFailsItsLoadNamingTheMember) {
    testsupport::ModuleBuilder b;
    b.add("Logo", Kind::PICTURE, testsupport::tinyPng());
    // Points the member at an entry the archive lacks, so the module is written without trouble
    // and fails only on reading.
    b.members[0].file = "gone.png";
    b.write((dir_ / "bad.zip").string());
    // Giving the URL along with the name needs no addLibraryURL first.
    ResManager::loadLibrary("bad", "bad.zip");
    settle();
    // Unlike a member that fails to decode, a missing entry fails the whole library, and nothing
    // is filed.
    EXPECT_FALSE(ResManager::isLibraryLoaded("bad"));
    EXPECT_TRUE(logged("Error loading bad from " + dir_.string() + "/bad.zip: ioError : "));
    EXPECT_TRUE(logged("Module member Logo: the archive has no entry \"gone.png\""));
}

TEST_F(ResManagerTest, LibrarySoundsPlayAndOtherResourcesDoNot) {
    writeUi();
    ResManager::loadLibrary("ui");
    settle();
    ResManager::listLibraryContents("UI");
    EXPECT_TRUE(logged("Dict("));
    EXPECT_TRUE(qob::SoundManager::playSound("ui", "Ping"));
    EXPECT_TRUE(qob::SoundManager::playSound("UI.ping", std::nullopt, 0.5, -1));
    // The name exists but holds bytes, so playSound answers false, just as for an unknown library.
    EXPECT_FALSE(qob::SoundManager::playSound("ui.abc"));
    ResManager::unloadLibrary("ui");
    // Unloading takes effect at once, without a settle().
    EXPECT_FALSE(ResManager::isLibraryLoaded("ui"));
}

}  // namespace

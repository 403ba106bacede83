/*
 * Runs ResLoader against a temporary folder with three small files, collecting what it reports
 * through notify functions and the log. Loads are requested first and then closed into a named
 * group by setNotifyGroup; a load that got started is reported only after settle() has let the
 * workers finish and delivered their results. Loads that cannot start, and groups with nothing
 * left to wait for, are reported during the call itself. The log hook and the server host are
 * process-wide, so the fixture sets them up and puts them back around each test.
 */
#include "qob/res/ResLoader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "qob/AppBase.h"
#include "qob/Log.h"
#include "qob/graphic/DisplayValue.h"
#include "qob/res/BytesValue.h"
#include "runtime/NativeApp.h"
#include "runtime/WorkerPool.h"
#include "tests/support/ModuleFiles.h"

namespace fs = std::filesystem;
using qob::ResLoader;
using qob::Value;

namespace {

// Everything the notify functions of a group heard, in order.
struct Heard {
    std::vector<std::string> events;
    std::map<std::string, Value> resources;
    // The returned function keeps a bare pointer to this Heard, so the object must stay in place
    // for as long as a loader may still call it. The same holds for failed() and done().
    qob::ResGroup::ResLoadedFunc loaded() {
        return [this](const Value& group, const std::string& id, uint32_t type, const Value& resource) {
            events.push_back("loaded " + group.toString() + " " + id + " " + std::to_string(type));
            resources[id] = resource;
        };
    }
    qob::ResGroup::ErrorFunc failed() {
        // The error text is left out of the event, so group comparisons do not depend on its
        // wording; tests that care look for it in the log.
        return [this](const Value& group, const std::string& id, const std::string&) {
            events.push_back("failed " + group.toString() + " " + id);
        };
    }
    qob::ResGroup::FullyLoadedFunc done() {
        return [this](const Value& group, bool hadErrors) {
            events.push_back("done " + group.toString() + (hadErrors ? " errors" : " clean"));
        };
    }
};

class ResLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test binaries running side by side apart. Tests within one process
        // share the path, which is why TearDown removes the folder.
        dir_ = fs::temp_directory_path() / ("gulpo-resloader-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        write("a.txt", "alpha");
        // The text goes through a C string, so a zero byte would cut it short; these three bytes
        // arrive whole.
        write("b.bin", "\x01\x02\x03");
        const auto png = testsupport::tinyPng();
        write("c.png", std::string(png.begin(), png.end()));
        // The hook captures this fixture and must be cleared before the fixture is destroyed.
        qob::Log::LogHook = [this](int, const std::string& m) { log.push_back(m); };
        savedHost_ = qob::AppBase::ServerHost;
    }
    void TearDown() override {
        qob::Log::LogHook = nullptr;
        qob::AppBase::ServerHost = savedHost_;
        fs::remove_all(dir_);
    }
    void write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the contents are flushed
        // before a load can read them.
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // One round between frames: the workers finish, their results are delivered.
    static void settle() {
        // Draining has to come first, or this round's results would not be there to deliver.
        // Delivery may start queued loads, and those need another round.
        runtime::WorkerPool::drain();
        runtime::NativeApp::get().deliverPosted();
    }
    bool logged(const std::string& text) const {
        // Matches part of a message, anywhere in the log since SetUp. A text logged by an earlier
        // step of the same test also counts.
        for (const auto& m : log) {
            if (m.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::string base() const { return dir_.string(); }
    fs::path dir_;
    std::vector<std::string> log;
    std::string savedHost_;
};

TEST_F(ResLoaderTest, AGroupWithOneFailureReportsEachLoadThenItsEnd) {
    ResLoader loader(base());
    Heard heard;
    loader.loadText("a.txt");
    loader.loadData("b.bin", "bytes");
    loader.loadText("missing.txt");
    loader.setNotifyGroup("start", heard.done(), heard.loaded(), heard.failed());
    EXPECT_TRUE(heard.events.empty());  // never during the calls
    EXPECT_EQ(loader.PendingGroups.count("start"), 1u);
    // Four events are due, three loads and the end; the cap of three rounds makes a missing event
    // fail the test instead of hanging it.
    for (int i = 0; i < 3 && heard.events.size() < 4; ++i) settle();

    ASSERT_EQ(heard.events.size(), 4u);
    EXPECT_EQ(heard.events.back(), "done start errors");
    // Workers may finish in any order, so only the place of the closing event is fixed and the
    // other three are compared unordered.
    const std::multiset<std::string> firstThree(heard.events.begin(), heard.events.end() - 1);
    EXPECT_EQ(firstThree,
              (std::multiset<std::string>{"loaded start a.txt 1", "loaded start bytes 2", "failed start missing.txt"}));
    EXPECT_EQ(heard.resources["a.txt"].toString(), "alpha");
    EXPECT_EQ(heard.resources["bytes"].as<qob::BytesValue>()->Bytes->length(), 3u);
    EXPECT_TRUE(logged("Resource loaded: a.txt"));
    // A load that fails after starting logs "ioError", while one refused during the call logs
    // "IOError".
    EXPECT_TRUE(logged("Error loading missing.txt from " + base() + "/missing.txt: ioError : "));
    EXPECT_EQ(loader.PendingGroups.count("start"), 0u);
}

TEST_F(ResLoaderTest, AnEmptyGroupIsDoneAtOnceAndStaysOpen) {
    ResLoader loader(base());
    Heard heard;
    loader.setNotifyGroup("nothing", heard.done());
    // There is no settle() before this check: the end is reported from inside setNotifyGroup.
    EXPECT_EQ(heard.events, (std::vector<std::string>{"done nothing clean"}));
    EXPECT_TRUE(loader.PendingGroups.empty());
}

TEST_F(ResLoaderTest, ALoadThatCannotStartFailsDuringTheCall) {
    ResLoader loader(base());
    Heard heard;
    loader.loadText("../outside.txt");
    EXPECT_TRUE(logged("Error loading ../outside.txt from " + base() + "/../outside.txt: IOError : "));
    // Absolute sources leave the base too, though the file exists.
    const std::string outside = base() + "/a.txt";
    write("a.txt", "alpha");
    // A plain absolute path and both file: spellings must be refused alike.
    for (const std::string& source : {outside, "file://" + outside, "file:" + outside}) {
        loader.loadText(source);
        // The message joins base and source as plain text, so with base /tmp/x the first source
        // reads as /tmp/x//tmp/x/a.txt.
        EXPECT_TRUE(logged("Error loading " + source + " from " + base() + "/" + source +
                           ": IOError : Path leaves its folder: " + source))
            << source;
    }
    // A refused load gives back its download slot, or never takes one, so it cannot block later
    // loads.
    EXPECT_EQ(loader.currentDownloads(), 0);
    // The group emptied before it was named: naming it reports the failure.
    loader.setNotifyGroup("g", heard.done(), heard.loaded(), heard.failed());
    // Four loads failed, yet no "failed" event comes: the functions were handed over afterwards,
    // and only the error flag survives until then.
    EXPECT_EQ(heard.events, (std::vector<std::string>{"done g errors"}));
}

TEST_F(ResLoaderTest, TheDownloadLimitQueuesLoadsInOrder) {
    for (int i = 1; i <= 5; ++i) write("f" + std::to_string(i), std::to_string(i));
    ResLoader loader(base());
    // Set before the first load, since loads start as soon as they are requested.
    loader.MaxConcurrentDownloads = 2;
    Heard heard;
    for (int i = 1; i <= 5; ++i) loader.loadText("f" + std::to_string(i));
    loader.setNotifyGroup("five", heard.done(), heard.loaded());
    // Of five loads two run and three wait; naming the group changes neither number.
    EXPECT_EQ(loader.currentDownloads(), 2);
    EXPECT_EQ(loader.queuedDownloads(), 3u);
    std::vector<std::set<std::string>> rounds;
    while (heard.events.size() < 6 && rounds.size() < 5) {
        const size_t before = heard.events.size();
        settle();
        EXPECT_LE(loader.currentDownloads(), 2);
        // Loads of one round may finish in either order, so a round is a set, while the list of
        // rounds keeps the queue order.
        std::set<std::string> round;
        for (size_t i = before; i < heard.events.size(); ++i) round.insert(heard.events[i]);
        rounds.push_back(round);
    }
    ASSERT_EQ(rounds.size(), 3u);
    EXPECT_EQ(rounds[0], (std::set<std::string>{"loaded five f1 1", "loaded five f2 1"}));
    EXPECT_EQ(rounds[1], (std::set<std::string>{"loaded five f3 1", "loaded five f4 1"}));
    // The fifth load runs alone, and the group's end follows in the same delivery.
    EXPECT_EQ(rounds[2], (std::set<std::string>{"loaded five f5 1", "done five clean"}));
}

TEST_F(ResLoaderTest, BytesLoadedSumsFinishedAndRunningLoadsOfAPendingGroup) {
    ResLoader loader(base());
    loader.MaxConcurrentDownloads = 1;
    loader.loadText("a.txt");
    loader.loadBitmap("c.png", "picture");
    loader.setNotifyGroup("g");
    EXPECT_EQ(loader.getBytesLoaded("g"), 0u);
    settle();  // a.txt done, c.png started
    // The 5 is the length of "alpha"; c.png, started during that delivery, adds nothing yet.
    EXPECT_EQ(loader.getBytesLoaded("g"), 5u);
    settle();
    EXPECT_EQ(loader.getBytesLoaded("g"), 0u);  // no longer pending
    EXPECT_EQ(loader.getBytesLoaded("other"), 0u);
}

TEST_F(ResLoaderTest, ABitmapLoadHandsOnTheDecodedPicture) {
    ResLoader loader(base());
    Heard heard;
    loader.loadBitmap("c.png");
    loader.loadResource(ResLoader::TEXT, "a.txt", "typed");
    // An unknown type adds no load to the group, so only three events are awaited below: two loads
    // and the end.
    loader.loadResource(9, "a.txt");
    EXPECT_TRUE(logged("loadResource, unknown resource type 9"));
    loader.setNotifyGroup("pics", heard.done(), heard.loaded());
    for (int i = 0; i < 3 && heard.events.size() < 3; ++i) settle();
    auto picture = heard.resources["c.png"].as<qob::DisplayValue>();
    ASSERT_TRUE(picture && picture->Bitmap);
    EXPECT_EQ(picture->Bitmap->width(), 2);
    EXPECT_EQ(heard.resources["typed"].toString(), "alpha");
}

TEST_F(ResLoaderTest, ANotifyFunctionThatThrowsIsLoggedAndTheGroupStillEnds) {
    ResLoader loader(base());
    Heard heard;
    loader.loadText("a.txt");
    loader.setNotifyGroup("g", heard.done(), [](const Value&, const std::string&, uint32_t, const Value&) {
        throw std::runtime_error("listener broke");
    });
    settle();
    EXPECT_TRUE(logged("Exception in res notify: "));
    // A throwing listener does not count as a failed load, so the group still ends clean.
    EXPECT_EQ(heard.events, (std::vector<std::string>{"done g clean"}));
}

TEST_F(ResLoaderTest, CacheBustingAppendsAFreshNumberExceptOnLocalhost) {
    struct Case {
        bool busting;
        const char* host;
        bool mangled;
    } cases[] = {{true, "example.org", true}, {true, "localhost", false}, {false, "example.org", false}};
    for (const auto& c : cases) {
        qob::AppBase::ServerHost = c.host;
        ResLoader loader(base(), c.busting);
        const std::string name = loader.mangleName("a.png");
        if (!c.mangled) {
            EXPECT_EQ(name, "a.png") << c.host;
            continue;
        }
        // Must hold before going on: substr(6) skips exactly "a.png?", and stol throws when no
        // digits follow.
        ASSERT_EQ(name.rfind("a.png?", 0), 0u) << name;
        const long n = std::stol(name.substr(6));
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 100000);
    }
    // The query marks the request only: the file is still found.
    qob::AppBase::ServerHost = "example.org";
    ResLoader loader(base(), true);
    Heard heard;
    loader.loadText("a.txt", "busted");
    loader.setNotifyGroup("g", heard.done(), heard.loaded());
    settle();
    EXPECT_EQ(heard.resources["busted"].toString(), "alpha");
}

TEST_F(ResLoaderTest, ADroppedLoaderReportsNothingMore) {
    Heard heard;
    {
        // The inner scope destroys the loader while its result is still undelivered. Heard lives
        // outside it, so a late call would be recorded and not touch a dead object.
        ResLoader loader(base());
        loader.loadText("a.txt");
        loader.setNotifyGroup("g", heard.done(), heard.loaded());
    }
    settle();
    EXPECT_TRUE(heard.events.empty());
}

}  // namespace

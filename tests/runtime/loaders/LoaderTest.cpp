/*
 * Runs the file loaders against real files in a temporary folder and checks which events arrive,
 * in what order and with what data. A load() call hands the reading and decoding to a worker, and
 * the results wait as posted work until the test calls settle(), which delivers them to the
 * listeners on the test's own thread. A Recorder therefore has to be attached before settle(), and
 * results can be checked only after it. The tests cover text, bytes, variables, images and sounds,
 * then failures, errors nobody listens for, and loads that are replaced or closed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "runtime/NativeApp.h"
#include "runtime/WorkerPool.h"
#include "runtime/loaders/IOErrorEvent.h"
#include "runtime/loaders/ImageLoader.h"
#include "runtime/loaders/ProgressEvent.h"
#include "runtime/loaders/SoundLoader.h"
#include "runtime/loaders/URLLoader.h"
#include "runtime/system/UncaughtErrorEvent.h"
#include "runtime/system/UncaughtErrors.h"
#include "tests/support/Mp3Maker.h"

namespace fs = std::filesystem;
using namespace runtime;

namespace {

// A 2x2 PNG, every pixel red at half opacity.
const uint8_t kPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                        0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72,
                        0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
                        0xcf, 0xc0, 0xd0, 0x00, 0xc2, 0x0c, 0x30, 0x06, 0x00, 0x38, 0xe8, 0x05, 0xfd, 0x11, 0x33,
                        0x30, 0xc9, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Records every notification a loader sends, in order.
struct Recorder {
    // The listener member is declared last but is already built when this body runs, since member
    // initializers come before the constructor body. It holds this, so a Recorder must stay alive
    // and in place while events are delivered.
    explicit Recorder(FileLoader& loader) {
        for (const char* type : {ProgressEvent::PROGRESS, FileLoader::COMPLETE, IOErrorEvent::IO_ERROR}) {
            loader.addEventListener(type, listener);
        }
    }
    std::vector<std::string> types;
    std::vector<uint64_t> progress;
    std::string errorText;
    EventListenerPtr listener = makeListener([this](Event& e) {
        types.push_back(e.type());
        // Progress counts go into a list of their own, so a test can check that they rise without
        // picking them out of the mixed event types.
        if (auto* p = dynamic_cast<ProgressEvent*>(&e)) progress.push_back(p->bytesLoaded);
        if (auto* io = dynamic_cast<IOErrorEvent*>(&e)) errorText = io->text;
    });
};

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("gulpo-loaders-" + std::to_string(::getpid()));
        // "sub" has two uses: it holds a file for the text test, and it is itself loaded as a
        // source that must be refused.
        fs::create_directories(dir_ / "sub");
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const std::string& name, const void* bytes, size_t size) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before a load can start.
        std::ofstream(dir_ / name, std::ios::binary).write(static_cast<const char*>(bytes), size);
    }
    void write(const std::string& name, const std::string& text) { write(name, text.data(), text.size()); }
    // Lets every worker finish and delivers what they posted, as between frames.
    static void settle() {
        // Draining has to come first. Delivering while a worker was still busy would miss whatever
        // it posts afterwards, and the checks would depend on timing.
        WorkerPool::drain();
        NativeApp::get().deliverPosted();
    }
    std::string base() const { return dir_.string(); }
    fs::path dir_;
};

}  // namespace

TEST_F(LoaderTest, TextArrivesAfterProgressAndNeverDuringTheCall) {
    std::string big(300 * 1024, 'x');
    // One odd byte among equal ones makes a lost, repeated or swapped piece show up when the whole
    // text is compared.
    big[12345] = 'y';
    write("sub/big.txt", big);
    auto loader = URLLoader::create();
    Recorder rec(*loader);
    loader->load("sub/big.txt", base());
    // The load has started but no event may arrive inside the call, so a caller can still attach
    // listeners after load().
    EXPECT_TRUE(rec.types.empty());
    EXPECT_TRUE(loader->loading());
    settle();
    ASSERT_FALSE(rec.types.empty());
    EXPECT_EQ(rec.types.back(), "complete");
    EXPECT_EQ(std::count(rec.types.begin(), rec.types.end(), "complete"), 1);
    EXPECT_GE(rec.progress.size(), 2u);  // read in pieces
    EXPECT_TRUE(std::is_sorted(rec.progress.begin(), rec.progress.end()));
    // The last progress event must report the full 307200 bytes, so a progress display reaches its
    // end before "complete".
    EXPECT_EQ(rec.progress.back(), big.size());
    EXPECT_EQ(loader->bytesTotal(), big.size());
    EXPECT_EQ(loader->text(), big);
    EXPECT_EQ(loader->path(), (dir_ / "sub/big.txt").string());
}

// A file URL with an absolute path needs no base folder, while "file:" followed by a plain name is
// looked up in the base folder like an ordinary relative path.
TEST_F(LoaderTest, BytesVariablesAndFileUrls) {
    const uint8_t raw[] = {0, 1, 2, 255};
    write("raw.bin", raw, sizeof raw);
    write("localParams.cfg", "level=3&debug=1&name=a%20b+c&flag\n");
    auto bytes = URLLoader::create(URLLoader::DataFormat::BINARY);
    bytes->load("file://" + (dir_ / "raw.bin").string());
    auto vars = URLLoader::create(URLLoader::DataFormat::VARIABLES);
    vars->load("file:localParams.cfg", base());
    settle();
    EXPECT_EQ(bytes->bytes(), std::vector<uint8_t>(raw, raw + 4));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The pairs keep the order of the file. Both "%20" and "+" turn into a space, so "a%20b+c"
    // reads as "a b c". A name without "=" gets an empty value, and the line break at the end is
    // not part of it.
    EXPECT_EQ(vars->variables(), (Pairs{{"level", "3"}, {"debug", "1"}, {"name", "a b c"}, {"flag", ""}}));
}

TEST_F(LoaderTest, ImagesAndSoundsAreDecodedOnTheWorker) {
    write("red.png", kPng, sizeof kPng);
    const auto mp3 = testsupport::encodeMp3(testsupport::sine(0.2, 440, 0.5, 1, 44100), 1, 44100);
    write("beep.mp3", mp3.data(), mp3.size());
    auto image = ImageLoader::create();
    auto sound = SoundLoader::create();
    Recorder imageRec(*image), soundRec(*sound);
    image->load("red.png", base());
    sound->load("beep.mp3", base());
    settle();
    EXPECT_EQ(imageRec.types.back(), "complete");
    ASSERT_TRUE(image->bitmapData());
    EXPECT_EQ(image->bitmapData()->width(), 2);
    EXPECT_EQ(image->bitmapData()->getPixelUnmultiplied(1, 1) >> 16, 0x80FFu);  // alpha 0x80, red 0xFF
    EXPECT_EQ(soundRec.types.back(), "complete");
    ASSERT_TRUE(sound->sound());
    // The tone lasts 0.2 seconds and length() counts milliseconds, hence 200, with a little room
    // for what encoding adds or drops.
    EXPECT_NEAR(sound->sound()->length(), 200, 2);
}

// Each source fails for its own reason, but the caller sees one pattern: load() neither throws nor
// sends an event, and one ioError comes later. That holds even for an empty name or a foreign URL
// scheme, which could be refused without touching the disk.
TEST_F(LoaderTest, FailuresArriveThroughTheErrorPath) {
    write("notes.txt", "not an image");
    struct Case {
        std::shared_ptr<FileLoader> loader;
        std::string source;
        std::string message;
    };
    const Case cases[] = {
        {URLLoader::create(), "missing.txt", "File not found: " + (dir_ / "missing.txt").string()},
        {URLLoader::create(), "../escape.txt", "Cannot load ../escape.txt: Path leaves its folder"},
        {URLLoader::create(), "", "Empty file name"},
        {URLLoader::create(), "http://example.com/x", "Only files can be loaded"},
        {URLLoader::create(), "sub", "it is a folder"},
        {ImageLoader::create(), "notes.txt", "Cannot decode " + (dir_ / "notes.txt").string()},
        {SoundLoader::create(), "notes.txt", "not MP3"},
    };
    for (const Case& c : cases) {
        Recorder rec(*c.loader);
        EXPECT_NO_THROW(c.loader->load(c.source, base()));
        EXPECT_TRUE(rec.types.empty()) << c.source;
        settle();
        // Decoding fails after the file was read, so progress may come first.
        ASSERT_FALSE(rec.types.empty()) << c.source;
        EXPECT_EQ(rec.types.back(), "ioError") << c.source;
        EXPECT_EQ(std::count(rec.types.begin(), rec.types.end(), "ioError"), 1) << c.source;
        EXPECT_EQ(std::count(rec.types.begin(), rec.types.end(), "complete"), 0) << c.source;
        // The expected text may stand anywhere in the message, so a case can give just the part
        // that tells its fault from the others.
        EXPECT_NE(rec.errorText.find(c.message), std::string::npos) << c.source << ": " << rec.errorText;
        EXPECT_FALSE(c.loader->loading());
    }
}

// With no ioError listener on the loader, the event is passed on to the dispatcher for uncaught
// errors. A non-null errorEvent() shows that it arrived as an event and not as a thrown exception.
TEST_F(LoaderTest, AnUnheardErrorIsReportedAsUncaught) {
    std::string reported;
    bool wasEvent = false;
    auto uncaught = makeListenerFor<UncaughtErrorEvent>([&](UncaughtErrorEvent& e) {
        reported = e.text();
        wasEvent = e.errorEvent() != nullptr;
    });
    UncaughtErrors::dispatcher().addEventListener(NativeApp::UNCAUGHT_ERROR, uncaught);
    auto loader = URLLoader::create();
    loader->load("missing.txt", base());
    settle();
    // The dispatcher is shared and the listener refers to local variables, so it is removed before
    // the checks.
    UncaughtErrors::dispatcher().removeEventListener(NativeApp::UNCAUGHT_ERROR, uncaught);
    EXPECT_TRUE(wasEvent);
    EXPECT_NE(reported.find("[IOErrorEvent type=\"ioError\""), std::string::npos) << reported;
    EXPECT_NE(reported.find("File not found"), std::string::npos) << reported;
}

// Starting a load makes the previous one on the same loader obsolete, even if its file was already
// read: a single "complete" arrives, with the second text.
TEST_F(LoaderTest, ALaterLoadOrCloseDropsTheEarlierOne) {
    write("a.txt", "first");
    write("b.txt", "second");
    auto loader = URLLoader::create();
    Recorder rec(*loader);
    loader->load("a.txt", base());
    loader->load("b.txt", base());
    settle();
    EXPECT_EQ(std::count(rec.types.begin(), rec.types.end(), "complete"), 1);
    EXPECT_EQ(loader->text(), "second");

    // The events of the first half are dropped so that the empty list below speaks for the closed
    // load alone.
    rec.types.clear();
    loader->load("a.txt", base());
    loader->close();
    settle();
    EXPECT_TRUE(rec.types.empty());
    // A cancelled load leaves the last finished result in place, so starting a load does not clear
    // the text.
    EXPECT_EQ(loader->text(), "second");
}

// --record: each input event becomes a script line that plays back as the
// same event, and a recorded session replayed under virtual time draws the
// same frames.
#include "runtime/input/InputRecorder.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/files/Files.h"
#include "runtime/image/ImageDecoder.h"
#include "tests/support/TestSupport.h"

// Steps built by hand go through lineFor to text, then through the parser, and must come back
// equal in every field. The last test works across processes: it runs the demo binary with
// scripted input, with the recording of that run, and with no input, then compares the scripts and
// screenshots left in a temporary folder. The small helpers build and compare steps, start a
// program and wait for it, and decode a screenshot. environ is declared here because posix_spawn
// is handed the environment for the child.
extern char** environ;

namespace fs = std::filesystem;
using runtime::InputRecorder;
using runtime::InputScript;
using Kind = InputScript::Kind;

namespace {

// Fields that an event kind does not use stay zero, and the parsed step must have them zero too,
// since same compares all seven.
InputScript::Step step(uint64_t frame, Kind kind, double x = 0, double y = 0, int id = 0, uint32_t key = 0,
                       uint32_t ch = 0) {
    InputScript::Step s;
    s.frame = frame;
    s.kind = kind;
    s.x = x;
    s.y = y;
    s.id = id;
    s.keyCode = key;
    s.charCode = ch;
    return s;
}

// Coordinates are compared with no tolerance, so text that lost the last bit of 0.1 or 1.0 / 3
// would fail.
bool same(const InputScript::Step& a, const InputScript::Step& b) {
    return a.frame == b.frame && a.kind == b.kind && a.x == b.x && a.y == b.y && a.id == b.id &&
           a.keyCode == b.keyCode && a.charCode == b.charCode;
}

// Gives the child's exit code, or -1 if it could not be started or was ended by a signal, so a
// check against 0 catches both.
int run(const std::string& binary, const std::vector<std::string>& args) {
    // argv takes pointers to writable characters, so they point into these copies, which must not
    // change or grow until the spawn is done.
    std::vector<std::string> copies = args;
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (auto& a : copies) argv.push_back(a.data());
    // The argument array has to end with a null pointer, which is how its length is found.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint32_t> pixels(const fs::path& png) {
    const std::string bytes = runtime::Files::readSmallFile(png.string(), 64 * 1024 * 1024);
    auto image = runtime::ImageDecoder::decode(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    std::vector<uint32_t> out;
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x) out.push_back(image->getPixel32(x, y));
    }
    return out;
}

}  // namespace

// The steps are listed in frame order because the parser sorts by frame and the comparison goes by
// index; steps that share a frame must keep their order.
TEST(InputRecorder, EveryEventReadsBackAsItWasRecorded) {
    const InputScript::Step steps[] = {
        step(1, Kind::DOWN, 10, 20),
        step(2, Kind::MOVE, 0.1, 1.0 / 3),  // fractions of a pixel survive exactly
        step(2, Kind::UP, -5.5, 1e6),
        step(3, Kind::ENTER),
        step(3, Kind::LEAVE),
        step(4, Kind::TOUCH_BEGIN, 1, 2, 7),
        step(4, Kind::TOUCH_MOVE, 3, 4, 1000000),
        step(5, Kind::TOUCH_END, 5, 6, 0),
        step(6, Kind::KEY_DOWN, 0, 0, 0, 65, 'A'),
        step(6, Kind::KEY_UP, 0, 0, 0, 32, ' '),    // a space as a character would not read back
        step(7, Kind::KEY_DOWN, 0, 0, 0, 51, '#'),  // nor a comment sign
        step(8, Kind::KEY_DOWN, 0, 0, 0, 16, 0),    // a code below 10 must not read as a digit character
        step(9, Kind::FULLSCREEN, 0, 0, 1),
        step(9, Kind::RESIZE, 1920, 1080),
        step(10, Kind::FULLSCREEN, 0, 0, 0),
        step(10, Kind::RESIZE, 1, InputScript::MaxWindowSide),
        step(18446744073709551615u, Kind::KEY_UP, 0, 0, 0, 13, 7),
    };
    std::string text;
    for (const auto& s : steps) text += InputRecorder::lineFor(s) + "\n";
    testsupport::DebugCapture log;
    const InputScript script = InputScript::parse(text, "recording");
    EXPECT_TRUE(log.lines().empty()) << log.all();
    ASSERT_EQ(script.steps().size(), std::size(steps)) << text;
    for (size_t i = 0; i < std::size(steps); ++i) EXPECT_TRUE(same(script.steps()[i], steps[i])) << text;
}

// The ids lie just below the range, just above it, and at the largest int. A line the parser
// refused would leave no step, so one step means it was accepted.
TEST(InputRecorder, DeviceTouchIdsOutsideTheScriptRangeStillReadBack) {
    for (int id : {-1, 1000001, 2147483647}) {
        const InputScript script = InputScript::parse(InputRecorder::lineFor(step(1, Kind::TOUCH_BEGIN, 1, 1, id)));
        ASSERT_EQ(script.steps().size(), 1u) << id;
        EXPECT_LE(script.steps()[0].id, 1000000) << id;
    }
}

TEST(InputRecorder, AnUnwritableFileIsReportedAndNothingIsRecorded) {
    testsupport::DebugCapture log;
    InputRecorder recorder;
    EXPECT_FALSE(recorder.open("/nonexistent-folder/session.txt"));
    // Recording after a failed open must do no harm, as the caller may go on sending events.
    recorder.record(step(1, Kind::DOWN, 1, 1));
    EXPECT_TRUE(log.contains("Cannot record the input to /nonexistent-folder/session.txt")) << log.all();
}

// A scripted session (its events enter where window input does) is recorded,
// then the recording alone replays it: the same events on the same frames, and
// the same pictures, with the random bubble stream and the clicked button.
TEST(InputRecorder, AReplayedRecordingDrawsTheSameFrames) {
    // The process id keeps runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("gulpo-record-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string demo = ENGINE_DEMO_BINARY;
    const std::string clicks = testsupport::sourceDir() + "/examples/engine-demo/clicks.txt";
    const std::vector<uint64_t> frames = {9, 21, 40};
    auto session = [&](const std::string& name, std::vector<std::string> args) {
        // All three sessions share the clock mode, the seed and the frame count, so their input is
        // what can make their pictures differ.
        args.insert(args.end(), {"--headless", "--virtual-time", "--random-seed", "7", "--frames", "40"});
        // The comma joins both pushes into one loop body; frame 9 of "live" gives "--screenshot"
        // and then "9:", followed by the path of live9.png in the folder.
        for (uint64_t f : frames)
            args.push_back("--screenshot"),
                args.push_back(std::to_string(f) + ":" + (dir / (name + std::to_string(f) + ".png")).string());
        return run(demo, args);
    };
    const fs::path recording = dir / "session.txt";
    ASSERT_EQ(session("live", {"--input", clicks, "--record", recording.string()}), 0);
    // This must follow the live session, which writes the file replayed here.
    ASSERT_EQ(session("replay", {"--input", recording.string()}), 0);
    ASSERT_EQ(session("idle", {}), 0);

    const InputScript played = InputScript::load(clicks), recorded = InputScript::load(recording.string());
    ASSERT_EQ(recorded.steps().size(), played.steps().size());
    for (size_t i = 0; i < played.steps().size(); ++i) EXPECT_TRUE(same(recorded.steps()[i], played.steps()[i])) << i;
    for (uint64_t f : frames) {
        const std::string n = std::to_string(f) + ".png";
        EXPECT_EQ(pixels(dir / ("replay" + n)), pixels(dir / ("live" + n))) << "frame " << f;
    }
    // The input shows in the picture, so a replay that lost it would differ.
    EXPECT_NE(pixels(dir / "idle40.png"), pixels(dir / "live40.png"));
    fs::remove_all(dir);
}

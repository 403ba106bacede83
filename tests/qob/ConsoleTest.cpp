/*
 * Checks what the static logging functions send to the debug output, the hook and the view: how a
 * cause is appended to a message, which stack frames an error carries and which colour goes with a
 * level. A DebugCapture member gathers the debug lines, one entry per logged message, and the
 * tests read them back by position. Log::LogHook and Log::LogView are shared static state that
 * tests point at their own locals, so the fixture clears both after each test.
 */
#include "qob/Console.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "qob/Error.h"
#include "tests/support/TestSupport.h"

using qob::Console;
using qob::Log;

namespace {

struct RecordingView : qob::ConsoleLogView {
    std::vector<std::pair<std::string, uint32_t>> entries;
    int shown = 0;
    void appendLog(const std::string& message, uint32_t color) override { entries.emplace_back(message, color); }
    void showForError() override { ++shown; }
};

class ConsoleTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The hook captures locals of the test body by reference and the view is one of them, so
        // both would dangle if they stayed set for the next test.
        Log::LogHook = nullptr;
        Log::LogView = nullptr;
    }
    testsupport::DebugCapture capture;
};

// The empty asm keeps the calls from becoming tail calls, which would drop
// these frames from the stack.
[[gnu::noinline]] void logErrorFromHere() {
    Log::error("no cause");
    asm volatile("" ::: "memory");
}
[[gnu::noinline]] void dumpStackFromHere(int maxLines) {
    Log::stackTrace(maxLines);
    asm volatile("" ::: "memory");
}

}  // namespace

TEST_F(ConsoleTest, CausesShapeTheMessage) {
    qob::Error err("Bad thing", "RangeError");
    Log::warning("With error", err);
    Log::info("With exception", std::runtime_error("plain"));
    Log::info("With event", runtime::Event("ioError"));
    Log::info("Alone");
    ASSERT_EQ(capture.lines().size(), 4u);
    EXPECT_EQ(capture.lines()[0], "With error\n" + err.getStackTrace());
    EXPECT_EQ(capture.lines()[0].find("With error\nRangeError: Bad thing\n"), 0u);
    EXPECT_EQ(capture.lines()[1], "With exception\nCaused by: plain");
    EXPECT_EQ(capture.lines()[2], "With event\nCaused by: " + runtime::Event("ioError").toString());
    EXPECT_EQ(capture.lines()[3], "Alone");

    try {
        // An int is no std::exception and offers no message to read, so the text falls back to
        // "unknown error".
        throw 42;
    } catch (...) {
        Log::error("Odd", std::current_exception());
    }
    EXPECT_EQ(capture.lines()[4], "Odd\nCaused by: unknown error");
}

TEST_F(ConsoleTest, ErrorWithoutCauseCarriesTheCallersStack) {
    logErrorFromHere();
    ASSERT_EQ(capture.lines().size(), 1u);
    const std::string& m = capture.lines()[0];
    ASSERT_EQ(m.find("no cause\n"), 0u);
    // "no cause\n" is 9 characters long, so the first frame starts at index 9 and runs up to the
    // next line break.
    std::string firstFrame = m.substr(9, m.find('\n', 9) - 9);
    EXPECT_NE(firstFrame.find("logErrorFromHere"), std::string::npos) << m;
    EXPECT_EQ(m.find("Log::error"), std::string::npos) << m;
}

TEST_F(ConsoleTest, HookAndViewReceiveLevelsAndColours) {
    std::vector<std::pair<int, std::string>> seen;
    Log::LogHook = [&](int level, const std::string& message) {
        seen.emplace_back(level, message);
        Log::info("from the hook");  // must not loop back into the hook
        throw std::runtime_error("ignored");
    };
    RecordingView view;
    Log::LogView = &view;
    Log::info("i");
    Log::warning("w");
    Log::error("e", qob::Error("x"));
    // Three entries for three outer calls: the throw in the hook neither escapes nor disables it,
    // and its nested info call is not counted.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::pair<int, std::string>{0, "i"}));
    EXPECT_EQ(seen[1], (std::pair<int, std::string>{1, "w"}));
    EXPECT_EQ(seen[2].first, 2);
    EXPECT_TRUE(capture.contains("from the hook"));

    std::vector<uint32_t> colors;
    for (const auto& e : view.entries) {
        // Lines logged from inside the hook may reach the view too, so they are left out before
        // the colours are compared.
        if (e.first != "from the hook") colors.push_back(e.second);
    }
    EXPECT_EQ(colors, (std::vector<uint32_t>{0x000000, 0x606000, 0xFF0000}));
    // Of the three levels only the error asks the view to show itself.
    EXPECT_EQ(view.shown, 1);
}

TEST_F(ConsoleTest, StackTraceStartsAtTheCallerAndSkipsTheHook) {
    bool hookCalled = false;
    Log::LogHook = [&](int, const std::string&) { hookCalled = true; };
    dumpStackFromHere(0);
    dumpStackFromHere(3);
    EXPECT_FALSE(hookCalled);
    ASSERT_EQ(capture.lines().size(), 2u);
    const std::string& full = capture.lines()[0];
    EXPECT_EQ(full.find("    at "), 0u) << full;  // no header line
    EXPECT_NE(full.substr(0, full.find('\n')).find("dumpStackFromHere"), std::string::npos) << full;
    EXPECT_EQ(full.find("stackTrace"), std::string::npos);
    EXPECT_EQ(full.find("getStackTrace"), std::string::npos);
    // Cut to three lines, then our own frame removed: two remain.
    const std::string& cut = capture.lines()[1];
    EXPECT_EQ(std::count(cut.begin(), cut.end(), '\n'), 1) << cut;
}

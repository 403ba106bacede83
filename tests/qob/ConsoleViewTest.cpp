// The developer console: commands and their argument counts, help, Tab
// completion, the history, the key and hot-corner triggers, resizing and
// errors reported into its log.

#include "tests/qob/ui/UiFixture.h"

#include <algorithm>
#include <stdexcept>

#include "qob/AppBase.h"
#include "qob/Console.h"
#include "qob/ui/QOBLog.h"
#include "qob/ui/QOBTextField.h"
#include "runtime/Error.h"
#include "runtime/system/UncaughtErrors.h"

using namespace qob;

namespace {

// Gives each test a hidden console on a 1024 x 768 screen. The console pointer is borrowed from
// Console::TheConsole, so it must not be used after TearDown disposes of it.
class ConsoleViewTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The size has to be set before init, because the console takes its width and height from
        // it: 768 * 0.2 = 153.6 high.
        AppBase::ScreenWidth = 1024;
        AppBase::ScreenHeight = 768;
        Console::init();
        console = Console::TheConsole.get();
        ASSERT_NE(console, nullptr);
    }
    void TearDown() override {
        Console::dispose();
        UiFixture::TearDown();
    }
    // The field keeps line breaks as "\r"; read them as "\n".
    std::string logText() const {
        // Flushing first makes sure that lines still waiting to be written are in the field when
        // it is read.
        console->Log->flush();
        std::string t = console->Log->Text->text();
        std::replace(t.begin(), t.end(), '\r', '\n');
        return t;
    }
    // Types a line into the shown console and presses Enter.
    void enter(const std::string& line) {
        type(line);
        key(13, 13);
    }
    Console* console = nullptr;
    testsupport::DebugCapture capture;
};

}  // namespace

TEST_F(ConsoleViewTest, CreatedHiddenWithItsPartsInPlace) {
    EXPECT_FALSE(console->Shown);
    EXPECT_EQ(console->parent(), nullptr);
    EXPECT_DOUBLE_EQ(console->Height, 768 * 0.2);
    EXPECT_DOUBLE_EQ(console->Width, 1024);
    // 153.6 - 18 = 135.6 is cut to 135 for the log, while the command line keeps its fraction at
    // 133.6.
    EXPECT_EQ(console->Log->Height, static_cast<int>(768 * 0.2 - 18));
    EXPECT_DOUBLE_EQ(console->Input->y(), 768 * 0.2 - 20);
    EXPECT_EQ(console->Input->Text->textColor(), Log::InputColor);
    for (const char* name : {"help", "clearconsole", "systemcapabilities", "memoryusage", "collectgarbage"})
        EXPECT_EQ(console->Commands.count(name), 1u) << name;

    Console::show();
    EXPECT_TRUE(console->Shown);
    // The last child is drawn on top, so showing must place the console above everything else on
    // the stage.
    EXPECT_EQ(stage.numChildren() - 1, stage.getChildIndex(*console));
    EXPECT_EQ(stage.focus(), console->Input->Text.get());
    EXPECT_TRUE(console->Input->Active);
    Console::hide();
    EXPECT_FALSE(console->Shown);
    EXPECT_FALSE(console->Input->Active);
    EXPECT_EQ(stage.focus(), nullptr);
    EXPECT_FALSE(stage.contains(console));
}

TEST_F(ConsoleViewTest, APressAnywhereOnTheConsoleGivesTheCommandLineTheKeys) {
    Console::show();
    console->Log->addItem("some text to click on");
    console->Log->flush();
    // The log's text (which takes the focus on a press, and whose panel stops
    // the press), the console's own background, the command line.
    const runtime::Point places[] = {console->Log->Text->localToGlobal({10, 8}),
                                     console->localToGlobal({console->Width - 4, console->Height - 22}),
                                     console->Input->localToGlobal({10, 10})};
    for (const runtime::Point& at : places) {
        // Without the focus cleared, the check would pass on what the previous round left behind.
        stage.setFocus(nullptr);
        press(at.x, at.y);
        release(at.x, at.y);
        EXPECT_EQ(stage.focus(), console->Input->Text.get()) << at.x << "," << at.y;
    }
    enter("help");
    EXPECT_NE(logText().find("All console commands:"), std::string::npos);
}

TEST_F(ConsoleViewTest, ArgumentCountsFollowTheParameterText) {
    struct Case {
        const char* params;
        int min, max;
    };
    // A plain word is required and a bracketed one optional. At "..." the counting stops: the
    // words before it, bracketed or not, become the minimum, and -1 stands for no maximum. So "a
    // [b] ..." gives 2 and -1, while "... x" gives 0 and -1.
    const Case cases[] = {{"", 0, 0},       {"[commandname]", 0, 1}, {"a b", 2, 2},       {"a [b]", 1, 2},
                          {"a ...", 1, -1}, {"a [b] ...", 2, -1},    {"  a   b  ", 2, 2}, {"... x", 0, -1}};
    for (const auto& c : cases) {
        // The same name is registered on each pass, so a later registration has to replace the
        // earlier one. It is added as "Probe" and found as "probe", because names are kept in
        // lower case.
        Console::addCommands({{"Probe", {c.params, "", nullptr}}});
        const ConsoleCommand& cmd = console->Commands.at("probe");
        EXPECT_EQ(cmd.MinParams, c.min) << c.params;
        EXPECT_EQ(cmd.MaxParams, c.max) << c.params;
    }
}

TEST_F(ConsoleViewTest, RunsCommandLinesAndReportsMistakes) {
    std::vector<std::vector<std::string>> calls;
    Console::addCommands({{"Echo", {"a [b]", "Echoes", [&](const std::vector<std::string>& a) { calls.push_back(a); }}},
                          {"boom", {"", "Throws", [](const auto&) { throw std::runtime_error("bang"); }}}});
    // The name matches whatever its case and runs of spaces separate arguments, so the handler
    // gets just "one". The history keeps the line exactly as entered, spaces included.
    console->handleInput("  ECHO   one  ");
    console->handleInput("echo one two");
    EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{"one"}, {"one", "two"}}));
    EXPECT_EQ(console->CommandHistory, (std::vector<std::string>{"  ECHO   one  ", "echo one two"}));
    EXPECT_NE(logText().find("> echo one two\n"), std::string::npos);
    EXPECT_FALSE(capture.contains("> echo"));  // the echo goes to the log view only

    // Echo takes one or two arguments. None and three are both refused before the handler runs, so
    // calls stays at two.
    console->handleInput("echo");
    console->handleInput("echo 1 2 3");
    EXPECT_EQ(calls.size(), 2u);
    // The error (with its call stack), then the command's syntax and help.
    auto mistake = [&](const std::string& help) {
        const std::string text = logText();
        // rfind takes the latest occurrence of each text, so output left by earlier commands
        // cannot satisfy the check on its own.
        const size_t error = text.rfind("Incorrect number of arguments\n"), syntax = text.rfind(help);
        return error != std::string::npos && syntax != std::string::npos && error < syntax;
    };
    EXPECT_TRUE(mistake("\nSyntax: echo a [b]\nEchoes\n"));

    console->handleInput("help a b");
    EXPECT_TRUE(mistake("\nSyntax: help [commandname]\nLists commands, or describes the given command\n"));
    console->handleInput("nosuch thing");
    EXPECT_TRUE(capture.contains("Unknown command: nosuch"));
    EXPECT_TRUE(console->Shown);  // errors open the console
    // The view shows the message; its call stack goes to the debug output alone.
    const auto viewEndsWith = [&](const std::string& end) {
        const std::string text = logText();
        // The size test must come first: the subtraction is unsigned and would wrap around if the
        // text were shorter than the ending.
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    EXPECT_TRUE(viewEndsWith("\nUnknown command: nosuch\n")) << logText();
    const auto& lines = capture.lines();
    // One captured entry holds a whole message with its line breaks. rfind with position 0 tests
    // for a prefix, which tells this entry from one that only mentions the text.
    const auto unknown = std::find_if(
        lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Unknown command: nosuch\n", 0) == 0; });
    ASSERT_NE(unknown, lines.end());
    // One line break ends the message itself, so more than two means that several stack lines
    // follow it.
    EXPECT_GT(std::count(unknown->begin(), unknown->end(), '\n'), 2);

    console->handleInput("boom");
    EXPECT_TRUE(capture.contains("Exception in console command: "));
    EXPECT_TRUE(capture.contains("bang"));
    EXPECT_TRUE(viewEndsWith("\nException in console command: \nCaused by: bang\n")) << logText();
    console->handleInput("HELP");  // still working
    // The names are listed in sorted order, and "Echo" appears in lower case among the built-in
    // commands.
    EXPECT_NE(logText().find("All console commands:\nboom clearconsole collectgarbage echo help memoryusage "
                             "systemcapabilities\n"),
              std::string::npos);
    console->handleInput("help clearconsole");
    EXPECT_NE(logText().find("Syntax: clearconsole \nClears console text\n"), std::string::npos);

    // Nothing to run: nothing echoed, nothing stored.
    const size_t history = console->CommandHistory.size();
    console->handleInput("");
    console->handleInput("    ");
    EXPECT_EQ(console->CommandHistory.size(), history);
    // HELP was entered before, yet the first of these two is stored, because only the directly
    // preceding line is compared and that is "help clearconsole". The second one equals its
    // predecessor and is dropped.
    console->handleInput("HELP");
    console->handleInput("HELP");
    EXPECT_EQ(console->CommandHistory.size(), history + 1);  // the same line twice in a row is stored once

    console->handleInput("clearconsole");
    // The command's own echo is gone as well, so the log is completely empty.
    EXPECT_EQ(logText(), "");
}

TEST_F(ConsoleViewTest, BuiltInCommandsReport) {
    // The console is never shown here: commands run and write to the log while it is hidden.
    console->handleInput("memoryusage");
    console->handleInput("systemcapabilities");
    console->handleInput("collectgarbage");
    EXPECT_NE(logText().find("Memory use in bytes: "), std::string::npos);
    EXPECT_NE(logText().find("System capabilities: os="), std::string::npos);
    EXPECT_NE(logText().find("Garbage collected"), std::string::npos);
}

TEST_F(ConsoleViewTest, TabCompletesCommandNames) {
    Console::show();
    struct Case {
        const char* typed;
        const char* after;
        const char* logged;  // the last log line, or none
    };
    // Several matches leave the input alone and list the candidates; a single match is completed
    // in lower case with a space after it, ready for an argument. Once the input holds an
    // argument, as in "help x", Tab changes and logs nothing.
    const Case cases[] = {
        {"c", "c", "clearconsole collectgarbage"},
        {"cl", "clearconsole ", nullptr},
        {"CL", "clearconsole ", nullptr},
        {"help x", "help x", nullptr},
        {"zz", "zz", "No matches"},
        {"m", "memoryusage ", nullptr},
    };
    for (const auto& c : cases) {
        // The log is emptied on each pass so that the comparison below sees only what this Tab
        // press wrote.
        console->Log->clear();
        console->Input->setInput(c.typed);
        key(9, 9);
        EXPECT_EQ(console->Input->getInput(), c.after) << c.typed;
        EXPECT_EQ(console->Input->Text->caretIndex(), console->Input->getInputLength()) << c.typed;
        EXPECT_EQ(logText(), c.logged ? std::string(c.logged) + "\n" : "") << c.typed;
    }
}

TEST_F(ConsoleViewTest, HistoryWalksBothWaysAndKeepsTheLiveLine) {
    Console::show();
    enter("x");
    enter("y");
    type("abc");
    auto shown = [&] { return console->Input->getInput(); };
    // The history is x, y and "abc" is not yet entered. Going up shows y, then x, and stays at x;
    // going down shows y, then the unfinished "abc", and stays there. The live line must therefore
    // be set aside at the first step up.
    key(38);
    EXPECT_EQ(shown(), "y");
    frame();
    EXPECT_EQ(console->Input->Text->caretIndex(), 1);  // moved on the next frame
    key(38);
    EXPECT_EQ(shown(), "x");
    key(38);
    EXPECT_EQ(shown(), "x");
    key(40);
    EXPECT_EQ(shown(), "y");
    key(40);
    EXPECT_EQ(shown(), "abc");
    frame();
    EXPECT_EQ(console->Input->Text->caretIndex(), 3);
    key(40);
    EXPECT_EQ(shown(), "abc");
}

TEST_F(ConsoleViewTest, BacktickTogglesAndIsNeverTyped) {
    Console::setTildeTrigger();
    key(192, 96);
    EXPECT_TRUE(console->Shown);
    // The text typed before the console is closed must still be there when it opens again, without
    // a backtick added by the key that closed it.
    type("he");
    key(192, 96);  // from inside the input it reaches the stage
    EXPECT_FALSE(console->Shown);
    key(192, 96);
    EXPECT_TRUE(console->Shown);
    EXPECT_EQ(console->Input->getInput(), "he");
    Console::setTildeTrigger(false);
    key(192, 96);
    // With the trigger switched off the same key no longer hides the console.
    EXPECT_TRUE(console->Shown);
}

TEST_F(ConsoleViewTest, HotCornerWantsThreeQuickReleasesInTheCorner) {
    Console::setHotCornerTrigger();
    // The gap is applied before the second and third release only. 100 ms keeps a series going and
    // 350 ms breaks it, so the final 400 ms keeps one call from running into the next.
    auto tripleTap = [&](double x, double y, int gapMs) {
        for (int i = 0; i < 3; ++i) {
            if (i) advance(gapMs);
            release(x, y);
        }
        advance(400);  // a pause ends the series
    };
    tripleTap(50, 50, 100);
    EXPECT_FALSE(console->Shown);
    tripleTap(5, 5, 100);
    EXPECT_TRUE(console->Shown);
    tripleTap(600, 600, 100);  // shown: anywhere hides it
    EXPECT_FALSE(console->Shown);
    tripleTap(5, 5, 350);  // too slow
    EXPECT_FALSE(console->Shown);
    // Releases 2 and 3 quick, after a slow first: only two in the series.
    release(5, 5);
    advance(350);
    release(5, 5);
    advance(100);
    release(5, 5);
    EXPECT_FALSE(console->Shown);
    // Counting from the slow first release, the others came at 350 and 450 ms. This one at 550 ms
    // is the third of the series that began at 350 ms, so the console opens.
    advance(100);
    release(5, 5);
    EXPECT_TRUE(console->Shown);
    advance(100);
    release(600, 600);  // a fourth quick release does nothing
    EXPECT_TRUE(console->Shown);

    Console::HotCornerSize = 60;
    Console::hide();
    // The four releases above form a series that is still open, and without this pause the next
    // taps would continue it.
    advance(400);
    tripleTap(50, 50, 100);
    EXPECT_TRUE(console->Shown);
    // The size is static and outlives this console, so it is set back for tests that run later.
    Console::HotCornerSize = 10;
}

TEST_F(ConsoleViewTest, FollowsStageResizesAndReportsUncaughtErrors) {
    AppBase::ScreenWidth = 800;
    AppBase::ScreenHeight = 600;
    runtime::Event resize(runtime::NativeApp::RESIZE);
    // The event carries only its type. The new size must already be in AppBase when it is
    // dispatched.
    app.dispatchEvent(resize);
    // A resize gives the console three tenths of the height, not the fifth it had at creation: 180
    // instead of 120, with the command line at 160.
    EXPECT_DOUBLE_EQ(console->Height, 600 * 0.3);
    EXPECT_DOUBLE_EQ(console->Width, 800);
    EXPECT_EQ(console->Log->Width, 800);
    EXPECT_DOUBLE_EQ(console->Input->y(), 600 * 0.3 - 20);

    // This error is reported as a cause on the lines below an empty "Uncaught error: " heading,
    // whereas the std::runtime_error further down has its text on the same line.
    runtime::UncaughtErrors::report(std::make_exception_ptr(runtime::RangeError("out of range")));
    EXPECT_TRUE(console->Shown);
    EXPECT_NE(logText().find("Uncaught error: \n"), std::string::npos);
    EXPECT_NE(logText().find("out of range"), std::string::npos);
    runtime::UncaughtErrors::report(std::make_exception_ptr(std::runtime_error("plain")));
    EXPECT_NE(logText().find("Uncaught error: plain"), std::string::npos);
}

TEST_F(ConsoleViewTest, TypedAndLoggedBadTextIsShownSafely) {
    Console::show();
    // Combines a control character, a byte that is not valid UTF-8 and an overlong line. The echo
    // must show the first as its visible symbol U+2401, the second as U+FFFD, and cut the rest
    // with a note about the remaining characters.
    console->handleInput(std::string("\x01\xff") + std::string(20000, 'z'));
    EXPECT_TRUE(capture.contains("Unknown command: "));
    const std::string text = logText();
    EXPECT_EQ(text.find("> \xE2\x90\x81\xEF\xBF\xBD"), 0u);
    EXPECT_NE(text.find("more characters)"), std::string::npos);
    // The explicit length of 3 is needed, since a string built from the bare literal would end at
    // the zero byte. The zero is displayed as U+2400 with the "x" still behind it.
    Log::warning(std::string("w\0x", 3));
    EXPECT_NE(logText().find("w\xE2\x90\x80x"), std::string::npos);
    // Drawing the replaced text must not throw, and the console has to accept a further command
    // afterwards.
    stage.renderIfDirty();
    console->handleInput("help");
    EXPECT_NE(logText().find("All console commands:"), std::string::npos);
}

// Uses plain TEST, because the fixture would create a console. TheConsole is static, so this also
// relies on earlier tests having disposed of theirs.
TEST(ConsoleWithout, NoConsoleMeansNothingHappens) {
    ASSERT_EQ(Console::TheConsole, nullptr);
    Console::show();
    Console::toggle();
    Console::setTildeTrigger();
    Console::addCommands({{"x", {"", "", nullptr}}});
    EXPECT_EQ(Console::TheConsole, nullptr);
    EXPECT_EQ(Log::LogView, nullptr);
    EXPECT_EQ(runtime::NativeApp::get().stage().numChildren(), 0);
}

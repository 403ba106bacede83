/*
 * Exercises the runtime's system services in the running process: machine capabilities, memory
 * use, the collection request, the clipboard and the handling of uncaught errors. The last test
 * drives the shared NativeApp by hand, queueing deliveries and adding frame listeners, then
 * calling runFrame to make them happen. That app and the uncaught-error dispatcher outlive a test,
 * so listeners are taken off again before it ends.
 */
#include "runtime/system/System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "runtime/Error.h"
#include "runtime/EventDispatcher.h"
#include "runtime/NativeApp.h"
#include "runtime/system/Clipboard.h"
#include "runtime/system/UncaughtErrorEvent.h"
#include "runtime/system/UncaughtErrors.h"
#include "tests/support/TestSupport.h"

using namespace runtime;

TEST(SystemTest, CapabilitiesNameTheMachineAndTheOutputs) {
    const std::string caps = System::capabilities();
    // The leading ampersand ties a match to the start of a key, so a longer key that merely ends
    // in the same letters does not count.
    for (const char* key : {"os=Linux", "&cores=", "&ram=", "&screen=", "&audio=", "&languages=", "&version="}) {
        EXPECT_NE(caps.find(key), std::string::npos) << key << " in " << caps;
    }
    EXPECT_EQ(caps.find('\n'), std::string::npos);
}

TEST(SystemTest, MemoryInUseGrowsWithWhatIsTouched) {
    const uint64_t before = System::totalMemory();
    EXPECT_GT(before, 1u << 20);
    // Filling with 1 writes to the whole 64 MiB, because memory that is only reserved may not
    // count as in use.
    std::vector<char> block(64 << 20, 1);
    // Half the block is enough to pass, which leaves room for other memory being given back
    // meanwhile.
    EXPECT_GT(System::totalMemory(), before + (32u << 20));
    EXPECT_EQ(block[12345], 1);
}

TEST(SystemTest, GarbageCollectionSaysThereIsNothingToCollect) {
    testsupport::DebugCapture log;
    EXPECT_NE(System::gc().find("Nothing to collect"), std::string::npos);
    EXPECT_TRUE(log.contains("Nothing to collect"));
}

TEST(SystemTest, ClipboardHoldsText) {
    ASSERT_TRUE(Clipboard::setText("display list\nline 2"));
    EXPECT_EQ(Clipboard::text(), "display list\nline 2");
}

// Errors thrown by frame listeners and queued deliveries do not escape the
// frame: they reach the uncaught-error listeners, and the rest still runs.
TEST(SystemTest, ErrorsEscapingTheRuntimesHandlersAreReported) {
    std::vector<std::string> reports;
    bool sawErrorObject = false;
    auto uncaught = makeListenerFor<UncaughtErrorEvent>([&](UncaughtErrorEvent& e) {
        reports.push_back(e.text());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (e.error()) sawErrorObject = e.error()->getStackTrace().rfind("TypeError: bad frame", 0) == 0;
    });
    UncaughtErrors::dispatcher().addEventListener(NativeApp::UNCAUGHT_ERROR, uncaught);
    NativeApp& app = NativeApp::get();
    int laterListenerRuns = 0;
    auto thrower = makeListener([](Event&) { throw TypeError("bad frame"); });
    auto later = makeListener([&](Event&) { ++laterListenerRuns; });
    app.addEventListener(NativeApp::ENTER_FRAME, thrower, false, 10);
    bool postedAfter = false;
    app.post([] { throw std::runtime_error("bad delivery"); });
    app.post([&] { postedAfter = true; });
    // The delivery was queued after the listener was added, yet the expected reports put it first:
    // queued work runs before the frame listeners.
    app.runFrame();
    app.removeEventListener(NativeApp::ENTER_FRAME, thrower);
    // The dispatcher is still usable after a listener threw.
    app.addEventListener(NativeApp::ENTER_FRAME, later);
    app.runFrame();
    app.removeEventListener(NativeApp::ENTER_FRAME, later);
    // This must come off before the last part, which checks what happens when no listener is left.
    UncaughtErrors::dispatcher().removeEventListener(NativeApp::UNCAUGHT_ERROR, uncaught);

    EXPECT_EQ(reports, (std::vector<std::string>{"bad delivery", "TypeError: bad frame"}));
    EXPECT_TRUE(sawErrorObject);
    EXPECT_TRUE(postedAfter);
    EXPECT_EQ(laterListenerRuns, 1);

    testsupport::DebugCapture log;  // with nobody listening it still shows
    app.post([] { throw RangeError("nobody listens"); });
    app.runFrame();
    EXPECT_TRUE(log.contains("Uncaught error: RangeError: nobody listens"));
}

// A process saving into a local store is killed at chosen moments: each time
// the save reads back whole, holding at least the last value the writer had
// saved and never an older one, and the next open leaves no unfinished
// temporary file behind. The moments follow the writer's own progress lines,
// not the wall clock, so a slow or loaded machine proves the same.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/store/LocalStore.h"
#include "tests/runtime/store/StoreWriterText.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace fs = std::filesystem;
using runtime::LocalStore;

namespace {

// A running writer and the pipe its progress lines arrive on.
struct Writer {
    pid_t pid = -1;
    FILE* lines = nullptr;
};

// Starts the writer on `folder` with `options`; pid -1 when it did not start.
Writer startWriter(const fs::path& folder, std::vector<std::string> options) {
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    options.insert(options.begin(), {STORE_WRITER_BINARY, folder.string()});
    std::vector<char*> argv;
    for (std::string& o : options) argv.push_back(o.data());
    argv.push_back(nullptr);
    Writer w;
    if (posix_spawn(&w.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) w.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    w.lines = ::fdopen(out[0], "r");
    return w;
}

// The writer's next progress line ("open 12", "saved 13", "renaming 14")
// split into word and count; the word is empty once the writer has ended.
std::pair<std::string, int64_t> nextLine(const Writer& w) {
    char line[64];
    if (!std::fgets(line, sizeof line, w.lines)) return {"", 0};
    char word[16] = {};
    long long count = 0;
    if (std::sscanf(line, "%15s %lld", word, &count) != 2) return {"", 0};
    return {word, count};
}

int temporariesIn(const fs::path& folder) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) ++n;
    }
    return n;
}

int killsToMake() {
    const char* wanted = std::getenv("GULPO_STORE_KILLS");
    const int n = wanted ? std::atoi(wanted) : 0;
    return n > 0 ? n : 200;
}

}  // namespace

TEST(LocalStoreKill, ASaveKilledAtAnyMomentReadsBackWhole) {
    const fs::path dir = fs::temp_directory_path() / ("gulpo-store-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::mt19937 random(12345);
    // Each kill waits for 0 to 3 finished saves, then lands a little later:
    // before, during or between the next flushes (one takes 3 to 13 ms
    // here, most of it the syncs). Every eighth writer is told to stop on a
    // synced temporary file instead, so some kills are sure to leave one.
    std::uniform_int_distribution<int> savesFirst(0, 3), delayMicros(0, 15000);
    const int kills = killsToMake();
    int64_t last = 0;
    int advanced = 0, leftovers = 0, stalled = 0;
    for (int i = 0; i < kills; ++i) {
        const bool stall = i % 8 == 7;
        const int saves = savesFirst(random);
        std::vector<std::string> options;
        if (stall) options = {"--stall-after", std::to_string(saves)};
        Writer writer = startWriter(dir, options);
        ASSERT_GT(writer.pid, 0) << "the writer did not start";
        auto [word, saved] = nextLine(writer);
        ASSERT_EQ(word, "open") << "the writer died before opening at kill " << i;
        ASSERT_EQ(saved, last) << "the writer read another count than the test at kill " << i;
        for (int s = 0; s < saves; ++s) {
            std::tie(word, saved) = nextLine(writer);
            ASSERT_EQ(word, "saved") << "kill " << i;
        }
        if (stall) {
            ASSERT_EQ(nextLine(writer).first, "renaming") << "kill " << i;
            ++stalled;
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        }
        ::kill(writer.pid, SIGKILL);
        int status = 0;
        ::waitpid(writer.pid, &status, 0);
        std::fclose(writer.lines);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself at kill " << i << " with code "
                                         << WEXITSTATUS(status) << " (its reason is above)";
        const int unfinished = temporariesIn(dir);
        if (stall) {
            EXPECT_EQ(unfinished, 1) << "the stalled flush left no temporary file at kill " << i;
        }
        leftovers += unfinished;

        LocalStore::closeAll();
        testsupport::DebugCapture log;
        auto store = LocalStore::open("gvlgj19549j", dir.string());
        EXPECT_EQ(log.lines().size(), static_cast<size_t>(unfinished)) << log.all();  // each removal is logged
        ASSERT_EQ(store->keptAsidePath(), "") << "damaged save after kill " << i;
        EXPECT_EQ(temporariesIn(dir), 0) << "a temporary file survived the open after kill " << i;
        if (saved == 0 && store->keys().empty()) continue;  // killed before the first save
        const auto countText = store->get("count");
        ASSERT_TRUE(countText.has_value()) << "kill " << i;
        const nlohmann::json countValue = nlohmann::json::parse(*countText);
        ASSERT_TRUE(countValue.is_number_integer()) << *countText;
        const int64_t count = countValue.get<int64_t>();
        // A flush that returned is on the disk; one stopped before its rename is not.
        ASSERT_GE(count, saved) << "a finished save was lost at kill " << i;
        if (stall) {
            ASSERT_EQ(count, saved) << "the stalled flush replaced the file at kill " << i;
        }
        const auto text = store->get("text");
        ASSERT_TRUE(text.has_value()) << "kill " << i;
        ASSERT_EQ(nlohmann::json::parse(*text).get<std::string>(), storewriter::textFor(count)) << "kill " << i;
        if (count > last) ++advanced;
        last = count;
    }
    LocalStore::closeAll();
    fs::remove_all(dir);
    EXPECT_GE(leftovers, stalled);
    std::printf(
        "%d kills: the save advanced after %d, %d left an unfinished temporary file (%d of them stopped "
        "before the rename), last count %lld\n",
        kills, advanced, leftovers, stalled, static_cast<long long>(last));
}

// A process saving into a local store is killed at random moments: each time
// the save reads back whole, as the value before or after, and the next open
// leaves no unfinished temporary file behind.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "runtime/store/LocalStore.h"
#include "tests/runtime/store/StoreWriterText.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace fs = std::filesystem;
using runtime::LocalStore;

namespace {

// Starts the writer on `folder` and waits until its store is open; returns its pid.
pid_t startWriter(const fs::path& folder) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string binary = STORE_WRITER_BINARY, dir = folder.string();
    char* argv[] = {binary.data(), dir.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char c = 0;
    if (pid > 0 && ::read(out[0], &c, 1) != 1) {  // the writer died before opening
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ::close(out[0]);
    return pid;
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
    // Up to a few flushes long (one takes about 13 ms here, most of it the
    // syncs), so kills land before, during and between them.
    std::uniform_int_distribution<int> delayMicros(0, 40000);
    const int kills = killsToMake();
    int64_t last = 0;
    int advanced = 0, leftovers = 0;
    for (int i = 0; i < kills; ++i) {
        const pid_t writer = startWriter(dir);
        ASSERT_GT(writer, 0) << "the writer did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(writer, SIGKILL);
        int status = 0;
        ::waitpid(writer, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself at kill " << i << " with code "
                                         << WEXITSTATUS(status) << " (its reason is above)";
        const int unfinished = temporariesIn(dir);
        leftovers += unfinished;

        LocalStore::closeAll();
        testsupport::DebugCapture log;
        auto store = LocalStore::open("gvlgj19549j", dir.string());
        EXPECT_EQ(log.lines().size(), static_cast<size_t>(unfinished)) << log.all();  // each removal is logged
        ASSERT_EQ(store->keptAsidePath(), "") << "damaged save after kill " << i;
        EXPECT_EQ(temporariesIn(dir), 0) << "a temporary file survived the open after kill " << i;
        if (last == 0 && store->keys().empty()) continue;  // killed before the first save
        const auto countText = store->get("count");
        ASSERT_TRUE(countText.has_value()) << "kill " << i;
        const nlohmann::json countValue = nlohmann::json::parse(*countText);
        ASSERT_TRUE(countValue.is_number_integer()) << *countText;
        const int64_t count = countValue.get<int64_t>();
        ASSERT_GE(count, last) << "the save went back in time at kill " << i;
        const auto text = store->get("text");
        ASSERT_TRUE(text.has_value()) << "kill " << i;
        ASSERT_EQ(nlohmann::json::parse(*text).get<std::string>(), storewriter::textFor(count)) << "kill " << i;
        if (count > last) ++advanced;
        last = count;
    }
    LocalStore::closeAll();
    fs::remove_all(dir);
    // Kills that never let a save finish, or never caught one unfinished, would prove nothing.
    EXPECT_GT(advanced, kills / 10);
    EXPECT_GT(leftovers, 0);
    std::printf("%d kills: the save advanced after %d, %d left an unfinished temporary file, last count %lld\n", kills,
                advanced, leftovers, static_cast<long long>(last));
}

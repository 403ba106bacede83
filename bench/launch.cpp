// From launching the game to its first drawn title-screen frame, wall clock:
// the game binary is started headless (real time, real GPU context, the real
// asset library) and timed until it reports the title screen drawn. Ten runs;
// the median is the figure (aim: below 300 ms). GULPO_BENCH_GAME=FILE
// launches another build of the game (with its asset library beside it), so
// two builds can be compared in turns.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Milliseconds until the line appears on the game's output; negative if it never does.
double launchToTitle() {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);  // the log goes to stderr
    posix_spawn_file_actions_addclose(&actions, out[0]);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string store = "/tmp/gulpo-bench-launch-store";
    const char* chosen = std::getenv("GULPO_BENCH_GAME");
    std::string binaryPath = chosen ? chosen : GULPO_GAME_BINARY;
    char* binary = binaryPath.data();
    std::string storeArg = store;
    char headless[] = "--headless", frames[] = "--frames", count[] = "600", storeDir[] = "--store-dir";
    char* argv[] = {binary, headless, frames, count, storeDir, storeArg.data(), nullptr};

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, binary, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    double ms = -1;
    std::string seen;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        seen.append(buffer, static_cast<size_t>(n));
        if (seen.find("Title screen drawn") != std::string::npos) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    kill(child, SIGTERM);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return ms;
}

}  // namespace

static void BM_LaunchToFirstTitleFrame(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = launchToTitle();
        if (ms < 0) {
            state.SkipWithError("the game never reported its title screen");
            return;
        }
        state.SetIterationTime(ms / 1000);
    }
}
BENCHMARK(BM_LaunchToFirstTitleFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();

// Playing the game's last level (index 17: 36 items, the fastest munchies)
// in the whole game, headless with the real asset library, through the play
// harness: tapped on the title screen, played to the end, then the reward
// with the kept coins flying to the level's button. Every frame is drawn.
// Counters:
//   frame_ms_median / _p99 / _max   wall time of a whole frame (input routing,
//                                   both clocks, the stage draw) as the player feels it
//   first_frames_ms                 the slowest of the level's first 10 frames (loading hitches)
//   first_title_frames_ms           the slowest of the title screen's first 10 frames after the level
//   first_reward_frames_ms          the slowest of the reward's first 10 frames
//   cpu_ms_busiest                  main-thread CPU per frame, averaged over the
//                                   frames with the most munchies on screen
//   munchies_busiest                how many munchies that was
//   allocs_per_steady_frame         heap allocations per frame in which nothing
//                                   was spawned, eaten or removed (must be 0)
//   allocs_per_reward_frame         heap allocations per frame of the reward (stars
//                                   popping in, coins flying to the button)
//   draws_median / _max             GPU draws per frame of the level
//   state_calls_median              GPU calls that change bound state, per frame
//   uploads_median                  buffer and texture uploads per frame
//   process_cpu_ms_median           CPU per frame of the whole process (the
//                                   driver's threads included)
// The argument is the number of texture pages a batch binds at once (1: a
// new page ends the run, as before pages were shared). GL calls come from
// the render thread; GULPO_NO_RENDER_THREAD=1 in the environment keeps
// them on the main thread (counts of draws and calls are then exact per
// frame; with the thread they are what it issued while the frame ran).
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "bench/support/ThreadClock.h"
#include "bench/support/MeasuredFrames.h"
#include "gulpo/assets/Sounds.h"
#include "gulpo/play/Gameplay.h"
#include "gulpo/play/Shark.h"
#include "gulpo/progress/SaveData.h"
#include "kivo/display/KivoBatch.h"
#include "runtime/gpu/GpuContext.h"
#include "tests/support/PlayHarness.h"

namespace {

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

double processCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

void BM_PlayLastLevel(benchmark::State& state) {
    kivo::KivoBatch::MaxPages = static_cast<int>(state.range(0));
    const auto dir = std::filesystem::temp_directory_path() / ("gulpo-bench-" + std::to_string(::getpid()));
    for (auto _ : state) {
        // Every level open, as after a run through them all.
        gulpotest::PlayHarness::writeSave(dir, std::vector<int32_t>(gulpo::SaveData::NumLevels, 2));
        gulpotest::PlayOptions options;
        options.storeDir = dir;
        options.renderThread = std::getenv("GULPO_NO_RENDER_THREAD") == nullptr;
        gulpotest::PlayHarness h(options);
        if (!h.failure.empty()) {
            state.SkipWithError(("the game did not start: " + h.failure).c_str());
            return;
        }
        std::vector<double> frameMs, firstMs, firstTitleMs, firstRewardMs;
        std::vector<double> draws, stateCalls, uploads, processMs;
        double lastProcess = processCpuNs();
        std::vector<std::pair<size_t, double>> cpuByCrowd;
        long steadyAllocs = 0, steadyFrames = 0, rewardAllocs = 0, rewardFrames = 0;
        bool played = false, inReward = false;
        int titleFrames = 0;
        // GULPO_TRACE_ALLOCATIONS=1 prints the call stacks of a steady frame's allocations.
        const bool traceAllocations = std::getenv("GULPO_TRACE_ALLOCATIONS") != nullptr;
        auto last = std::chrono::steady_clock::now();
        double lastCpu = benchsupport::threadCpuNs();
        long lastAllocs = benchsupport::allocationCount();
        size_t lastMunchies = 0;
        int lastLeft = 0;
        double lastTimer = 0;
        std::optional<std::string> lastWish;
        std::array<const void*, gulpo::Sounds::NumEffectChannels> lastSounds{};
        bool lastRevealed = false;
        double lastSpeed = 0;
        int input = 0, lastInput = 0, lastHeld = 1;
        h.afterFrame = [&] {
            auto* field = h.playField();
            if (!field) return;
            const auto now = std::chrono::steady_clock::now();
            const double cpu = benchsupport::threadCpuNs();
            const long allocs = benchsupport::allocationCount();
            benchsupport::recordAllocations(false);
            const double ms = std::chrono::duration<double, std::milli>(now - last).count();
            auto& game = *field;
            frameMs.push_back(ms);
            const runtime::GpuContext::Counters gpu = runtime::GpuContext::counters();
            if (game.Running) {
                draws.push_back(static_cast<double>(gpu.draws));
                stateCalls.push_back(static_cast<double>(gpu.stateCalls));
                uploads.push_back(static_cast<double>(gpu.uploads));
                processMs.push_back((processCpuNs() - lastProcess) / 1e6);
            }
            // The reward starts a second after the title screen has opened.
            if (game.Running) played = true;
            titleFrames = played && h.titleScreen() ? titleFrames + 1 : 0;
            inReward = titleFrames > 60;
            if (titleFrames >= 1 && titleFrames <= 10) firstTitleMs.push_back(ms);
            if (titleFrames > 60 && titleFrames <= 70) firstRewardMs.push_back(ms);
            if (game.Running && firstMs.size() < 10) firstMs.push_back(ms);
            if (game.Running) cpuByCrowd.emplace_back(game.ActiveMunchies.size(), (cpu - lastCpu) / 1e6);
            // Frames where something happens (a spawn, a meal, a wish, a sound
            // starting or ending, a turn, a ram, a held munchie picked up or let
            // go) may allocate; the rest must not.
            std::array<const void*, gulpo::Sounds::NumEffectChannels> sounds{};
            for (size_t i = 0; i < sounds.size(); ++i) sounds[i] = gulpo::Sounds::EffectChannels[i].Channel.get();
            const auto& shark = *game.TheShark;
            const int held = shark.SharkImageHolder->numChildren();
            const bool event = game.ActiveMunchies.size() != lastMunchies || game.LettersLeft != lastLeft ||
                               game.MunchieTimer > lastTimer || game.DragMunchie || shark.HungryFor != lastWish ||
                               shark.HungerRevealed != lastRevealed || shark.Speed != lastSpeed || !shark.Moving ||
                               shark.BitingTimer > 0 || held > 1 || held != lastHeld || input != lastInput ||
                               sounds != lastSounds;
            lastHeld = held;
            if (game.Running && !event) {
                steadyAllocs += allocs - lastAllocs;
                ++steadyFrames;
                if (traceAllocations && allocs != lastAllocs) benchsupport::printRecordedAllocations("steady frame");
            }
            if (inReward) {
                rewardAllocs += allocs - lastAllocs;
                ++rewardFrames;
            }
            lastWish = shark.HungryFor;
            lastRevealed = shark.HungerRevealed;
            lastSpeed = shark.Speed;
            lastInput = input;
            lastSounds = sounds;
            lastMunchies = game.ActiveMunchies.size();
            lastLeft = game.LettersLeft;
            lastTimer = game.MunchieTimer;
        };
        // Only the frame itself is measured, not the harness looking for munchies between frames.
        h.beforeFrame = [&] {
            input = h.inputEvents;
            last = std::chrono::steady_clock::now();
            lastCpu = benchsupport::threadCpuNs();
            lastAllocs = benchsupport::allocationCount();
            lastProcess = processCpuNs();
            runtime::GpuContext::resetCounters();
            benchsupport::recordAllocations(traceAllocations);
        };
        if (!h.finishLevel(17)) {
            state.SkipWithError(("level 18 not finished: " + h.failure).c_str());
            return;
        }

        size_t most = 0;
        for (const auto& [n, ms] : cpuByCrowd) most = std::max(most, n);
        double busy = 0;
        int busyFrames = 0;
        for (const auto& [n, ms] : cpuByCrowd)
            if (n + 1 >= most) busy += ms, ++busyFrames;
        state.counters["frame_ms_median"] = percentile(frameMs, 0.5);
        state.counters["frame_ms_p99"] = percentile(frameMs, 0.99);
        state.counters["frame_ms_max"] = percentile(frameMs, 1.0);
        state.counters["first_frames_ms"] = percentile(firstMs, 1.0);
        state.counters["first_title_frames_ms"] = percentile(firstTitleMs, 1.0);
        state.counters["first_reward_frames_ms"] = percentile(firstRewardMs, 1.0);
        state.counters["cpu_ms_busiest"] = busyFrames ? busy / busyFrames : 0;
        state.counters["munchies_busiest"] = static_cast<double>(most);
        state.counters["allocs_per_steady_frame"] =
            steadyFrames ? static_cast<double>(steadyAllocs) / static_cast<double>(steadyFrames) : 0;
        state.counters["allocs_per_reward_frame"] =
            rewardFrames ? static_cast<double>(rewardAllocs) / static_cast<double>(rewardFrames) : 0;
        state.counters["frames"] = static_cast<double>(frameMs.size());
        state.counters["draws_median"] = percentile(draws, 0.5);
        state.counters["draws_max"] = percentile(draws, 1.0);
        state.counters["state_calls_median"] = percentile(stateCalls, 0.5);
        state.counters["uploads_median"] = percentile(uploads, 0.5);
        state.counters["process_cpu_ms_median"] = percentile(processMs, 0.5);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PlayLastLevel)->Arg(1)->Arg(kivo::KivoBatch::PAGE_SLOTS)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

GULPO_BENCHMARK_MAIN()

// The real game binary, run headless under virtual time, twice per test:
// a session recorded with --record replays frame for frame with --input, and
// a GPU context lost in the title screen, in play, in the pause dialog and
// during the reward (--lose-context) leaves every later frame as it would
// have been.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "runtime/image/ImageDecoder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs `binary` with `args`, standard output and error into `outFile`; the exit code, -1 for a crash.
int run(const std::string& binary, const std::vector<std::string>& args, const fs::path& outFile) {
    std::vector<std::string> copies = args;
    std::string program = binary;
    std::vector<char*> argv{program.data()};
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

runtime::BitmapDataPtr picture(const fs::path& p) {
    const std::string bytes = slurp(p);
    return runtime::ImageDecoder::decode(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// How many pixels of two screenshots differ ("missing" when either is unreadable).
std::string difference(const fs::path& a, const fs::path& b) {
    auto x = picture(a), y = picture(b);
    if (!x || !y) return "missing";
    if (x->width() != y->width() || x->height() != y->height()) return "sizes differ";
    int differing = 0, firstX = -1, firstY = -1;
    for (int j = 0; j < x->height(); ++j)
        for (int i = 0; i < x->width(); ++i)
            if (x->getPixel32(i, j) != y->getPixel32(i, j) && differing++ == 0) firstX = i, firstY = j;
    if (!differing) return "";
    return std::to_string(differing) + " pixels differ, the first at " + std::to_string(firstX) + "," +
           std::to_string(firstY);
}

struct Folder {
    fs::path path;
    explicit Folder(const std::string& name)
        : path(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() {
        if (!::testing::Test::HasFailure()) fs::remove_all(path);
    }
};

// Game options shared by both runs of a test; each run gets its own store.
std::vector<std::string> gameArgs(const fs::path& store, int frames) {
    fs::create_directories(store);
    return {"--headless", "--virtual-time",       "--random-seed", "5",
            "--frames",   std::to_string(frames), "--store-dir",   store.string()};
}

// A session: start level 1 from the title screen, then strokes from here and
// there towards the shark, some grabbing munchies, some not.
std::string playScript() {
    std::ostringstream s;
    s << "# start level 1, then drag across the sea\n90 down 130 250\n92 up 130 250\n";
    uint32_t r = 12345;
    auto next = [&r](int n) { return static_cast<int>((r = r * 1103515245u + 12345u) >> 16) % n; };
    for (int frame = 420; frame < 1700; frame += 25 + next(20)) {
        const int x = 20 + next(500), y = 100 + next(480);
        s << frame << " down " << x << " " << y << "\n";
        for (int i = 1; i <= 4; ++i)
            s << frame + i << " move " << x + (400 - x) * i / 4 << " " << y + (680 - y) * i / 4 << "\n";
        s << frame + 5 << " up 400 680\n";
    }
    s << "1750 key 27\n";  // Escape: the pause dialog
    return s.str();
}

TEST(GameReplay, ARecordedSessionReplaysFrameForFrame) {
    Folder dir("gulpo-replay");
    const fs::path script = dir.path / "script.txt", recorded = dir.path / "recorded.txt";
    std::ofstream(script) << playScript();
    const std::vector<int> shots = {100, 500, 900, 1300, 1700, 1800};
    auto runOnce = [&](const std::string& name, const fs::path& input, bool record) {
        auto args = gameArgs(dir.path / name, 1800);
        args.insert(args.end(), {"--input", input.string()});
        if (record) args.insert(args.end(), {"--record", recorded.string()});
        for (int f : shots)
            args.insert(args.end(), {"--screenshot", std::to_string(f) + ":" +
                                                         (dir.path / (name + std::to_string(f) + ".png")).string()});
        return run(GULPO_GAME_BINARY, args, dir.path / (name + ".log"));
    };
    ASSERT_EQ(runOnce("first", script, true), 0) << slurp(dir.path / "first.log");
    const std::string text = slurp(recorded);
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 300) << text;
    ASSERT_EQ(runOnce("replay", recorded, false), 0) << slurp(dir.path / "replay.log");
    for (int f : shots) {
        EXPECT_EQ(difference(dir.path / ("first" + std::to_string(f) + ".png"),
                             dir.path / ("replay" + std::to_string(f) + ".png")),
                  "")
            << "frame " << f;
    }
    // The session did play: the level's frames differ from the title screen's.
    EXPECT_NE(difference(dir.path / "first100.png", dir.path / "first900.png"), "");
}

// The frames at which the calm soak player saw each moment first.
std::map<std::string, int> moments(const fs::path& timeline) {
    std::map<std::string, int> first;
    std::istringstream in(slurp(timeline));
    int frame = 0;
    std::string what;
    while (in >> frame && std::getline(in >> std::ws, what)) first.emplace(what, frame);
    return first;
}

TEST(GameContextLoss, EveryScreenComesBackPixelForPixel) {
    Folder dir("gulpo-context-loss");
    const fs::path recorded = dir.path / "session.txt", timeline = dir.path / "timeline.txt";
    // A session that finishes level 1 with a pause halfway, played by the calm soak player.
    auto soak = gameArgs(dir.path / "soak", 3600);
    soak.insert(soak.end(), {"--calm", "--record", recorded.string(), "--timeline", timeline.string()});
    ASSERT_EQ(run(GULPO_SOAK_BINARY, soak, dir.path / "soak.log"), 0) << slurp(dir.path / "soak.log");
    const auto seen = moments(timeline);
    for (const char* m : {"title", "eaten", "pause", "reward 0"})
        ASSERT_TRUE(seen.count(m)) << m << " never showed:\n" << slurp(timeline);

    // Lost while the title screen slides in, while crumbs and bubbles fly
    // after an item is eaten, in the pause dialog, and while the stars pop
    // and the coins fly to the level's button.
    const std::map<std::string, int> losses = {{"title", seen.at("title") + 12},
                                               {"play", seen.at("eaten") + 3},
                                               {"pause", seen.at("pause") + 40},
                                               {"reward", seen.at("reward 0") + 50}};
    std::string lose;
    int last = 0;
    for (const auto& [what, frame] : losses) {
        lose += (lose.empty() ? "" : ",") + std::to_string(frame);
        last = std::max(last, frame + 10);
    }
    auto runOnce = [&](const std::string& name, bool loss) {
        auto args = gameArgs(dir.path / name, last);
        args.insert(args.end(), {"--input", recorded.string()});
        if (loss) args.insert(args.end(), {"--lose-context", lose});
        for (const auto& [what, frame] : losses)
            for (int f : {frame, frame + 1, frame + 10})
                args.insert(args.end(),
                            {"--screenshot",
                             std::to_string(f) + ":" + (dir.path / (name + std::to_string(f) + ".png")).string()});
        return run(GULPO_GAME_BINARY, args, dir.path / (name + ".log"));
    };
    ASSERT_EQ(runOnce("kept", false), 0) << slurp(dir.path / "kept.log");
    ASSERT_EQ(runOnce("lost", true), 0) << slurp(dir.path / "lost.log");
    const std::string log = slurp(dir.path / "lost.log");
    for (const auto& [what, frame] : losses) {
        SCOPED_TRACE(what);
        EXPECT_NE(log.find("Losing the GPU context after frame " + std::to_string(frame)), std::string::npos) << log;
        for (int f : {frame, frame + 1, frame + 10}) {
            EXPECT_EQ(difference(dir.path / ("kept" + std::to_string(f) + ".png"),
                                 dir.path / ("lost" + std::to_string(f) + ".png")),
                      "")
                << "frame " << f << (f == frame ? " (lost after it was shown)" : " (after recovery)");
        }
    }
}

}  // namespace

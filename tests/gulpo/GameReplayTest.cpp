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
#include <set>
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

// A small window keeps the software rasteriser quick; the game scales to it.
constexpr double WindowScale = 0.625;

// Game options shared by both runs of a test; each run gets its own store.
std::vector<std::string> gameArgs(const fs::path& store, int frames) {
    fs::create_directories(store);
    return {"--headless", "--virtual-time", "--random-seed",        "5",           "--window",
            "640x480",    "--frames",       std::to_string(frames), "--store-dir", store.string()};
}

// Events of a script: its lines that are not comments (a "key" is a press and a release).
size_t events(const std::string& script) {
    size_t n = 0;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        n += line.find(" key ") != std::string::npos ? 2 : 1;
    }
    return n;
}

// A session: start level 1 from the title screen, then strokes from here and
// there towards the shark, some grabbing munchies, some not.
std::string playScript() {
    std::ostringstream s;
    // Window pixels of a logical point.
    auto at = [&s](double x, double y) { s << " " << x * WindowScale << " " << y * WindowScale << "\n"; };
    s << "# start level 1 (its button at 130,250), then drag across the sea towards the shark\n90 down";
    at(130, 250);
    s << "92 up";
    at(130, 250);
    uint32_t r = 12345;
    auto next = [&r](int n) { return static_cast<int>((r = r * 1103515245u + 12345u) >> 16) % n; };
    for (int frame = 420; frame < 1400; frame += 25 + next(20)) {
        const int x = 20 + next(500), y = 100 + next(480);
        s << frame << " down";
        at(x, y);
        for (int i = 1; i <= 4; ++i) {
            s << frame + i << " move";
            at(x + (400 - x) * i / 4, y + (680 - y) * i / 4);
        }
        s << frame + 5 << " up";
        at(400, 680);
    }
    s << "1420 key 27\n";  // Escape: the pause dialog
    return s.str();
}

TEST(GameReplay, ARecordedSessionReplaysFrameForFrame) {
    Folder dir("gulpo-replay");
    const fs::path script = dir.path / "script.txt", recorded = dir.path / "recorded.txt";
    std::ofstream(script) << playScript();
    const std::vector<int> shots = {100, 500, 800, 1100, 1400, 1460};
    auto runOnce = [&](const std::string& name, const fs::path& input, bool record) {
        auto args = gameArgs(dir.path / name, 1460);
        args.insert(args.end(), {"--input", input.string()});
        if (record) args.insert(args.end(), {"--record", recorded.string()});
        for (int f : shots)
            args.insert(args.end(), {"--screenshot", std::to_string(f) + ":" +
                                                         (dir.path / (name + std::to_string(f) + ".png")).string()});
        return run(GULPO_GAME_BINARY, args, dir.path / (name + ".log"));
    };
    ASSERT_EQ(runOnce("first", script, true), 0) << slurp(dir.path / "first.log");
    // Every event of the script, each on its frame.
    EXPECT_EQ(events(slurp(recorded)), events(playScript())) << slurp(recorded);
    ASSERT_EQ(runOnce("replay", recorded, false), 0) << slurp(dir.path / "replay.log");
    for (int f : shots) {
        EXPECT_EQ(difference(dir.path / ("first" + std::to_string(f) + ".png"),
                             dir.path / ("replay" + std::to_string(f) + ".png")),
                  "")
            << "frame " << f;
    }
    // The session did play: the level's frames differ from the title screen's.
    EXPECT_NE(difference(dir.path / "first100.png", dir.path / "first800.png"), "");
}

// The frames of a script's resize lines, in order.
std::vector<int> resizeFrames(const std::string& script) {
    std::vector<int> frames;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        int frame = 0;
        std::string verb;
        if (words >> frame >> verb && verb == "resize") frames.push_back(frame);
    }
    return frames;
}

// The soak player (seed 42) resizes the window and later puts it back: its
// recording holds both sizes, and the game binary playing it draws every
// frame as the soak did, before, between and after. The first run finds the
// resize frames; the seeded soak plays the same session again with
// screenshots around them.
TEST(GameReplay, ARecordedSoakSessionWithResizesReplaysFrameForFrame) {
    Folder dir("gulpo-replay-resize");
    const fs::path recorded = dir.path / "session.txt";
    auto seeded = [&](std::vector<std::string> args) {
        args[3] = "42";  // the seed
        return args;
    };
    auto first = seeded(gameArgs(dir.path / "first", 1200));
    first.insert(first.end(), {"--record", (dir.path / "first.txt").string()});
    ASSERT_EQ(run(GULPO_SOAK_BINARY, first, dir.path / "first.log"), 0) << slurp(dir.path / "first.log");
    const std::vector<int> resizes = resizeFrames(slurp(dir.path / "first.txt"));
    ASSERT_GE(resizes.size(), 2u) << slurp(dir.path / "first.txt");
    const int grow = resizes[0], back = resizes[1];
    const std::vector<int> shots = {grow - 1, grow, grow + 1, (grow + back) / 2, back - 1, back, 1200};

    auto withShots = [&](std::vector<std::string> args, const std::string& name) {
        for (int f : shots)
            args.insert(args.end(), {"--screenshot", std::to_string(f) + ":" +
                                                         (dir.path / (name + std::to_string(f) + ".png")).string()});
        return args;
    };
    auto soak = withShots(seeded(gameArgs(dir.path / "soak", 1200)), "soak");
    soak.insert(soak.end(), {"--record", recorded.string()});
    ASSERT_EQ(run(GULPO_SOAK_BINARY, soak, dir.path / "soak.log"), 0) << slurp(dir.path / "soak.log");
    const std::string script = slurp(recorded);
    ASSERT_EQ(script, slurp(dir.path / "first.txt"));
    auto replay = withShots(seeded(gameArgs(dir.path / "replay", 1200)), "replay");
    replay.insert(replay.end(), {"--input", recorded.string()});
    ASSERT_EQ(run(GULPO_GAME_BINARY, replay, dir.path / "replay.log"), 0) << slurp(dir.path / "replay.log");
    for (int f : shots) {
        EXPECT_EQ(difference(dir.path / ("soak" + std::to_string(f) + ".png"),
                             dir.path / ("replay" + std::to_string(f) + ".png")),
                  "")
            << "frame " << f;
    }
    // Between the two resizes the window had the other size.
    EXPECT_NE(picture(dir.path / ("replay" + std::to_string(grow - 1) + ".png"))->width(),
              picture(dir.path / ("replay" + std::to_string((grow + back) / 2) + ".png"))->width());
}

// The frames at which the calm soak player saw each moment, in order.
std::map<std::string, std::vector<int>> moments(const fs::path& timeline) {
    std::map<std::string, std::vector<int>> seen;
    std::istringstream in(slurp(timeline));
    int frame = 0;
    std::string what;
    while (in >> frame && std::getline(in >> std::ws, what)) seen[what].push_back(frame);
    return seen;
}

TEST(GameContextLoss, EveryScreenComesBackPixelForPixel) {
    Folder dir("gulpo-context-loss");
    const fs::path recorded = dir.path / "session.txt", timeline = dir.path / "timeline.txt";
    // A session that finishes level 1 with a pause halfway, played by the calm soak player.
    auto soak = gameArgs(dir.path / "soak", 3000);
    soak.insert(soak.end(), {"--calm", "--record", recorded.string(), "--timeline", timeline.string()});
    ASSERT_EQ(run(GULPO_SOAK_BINARY, soak, dir.path / "soak.log"), 0) << slurp(dir.path / "soak.log");
    auto seen = moments(timeline);
    for (const char* m : {"title", "play 0", "eaten", "pause", "reward 0"})
        ASSERT_FALSE(seen[m].empty()) << m << " never showed:\n" << slurp(timeline);
    const int reward = seen["reward 0"].front();
    int lastEaten = 0;
    for (int f : seen["eaten"]) lastEaten = f < reward ? f : lastEaten;

    // Where the context is lost: right after the frame named.
    const std::vector<std::pair<std::string, int>> losses = {
        {"title screen sliding in", seen["title"].front() + 12},
        {"lost again on the next frame", seen["title"].front() + 13},
        {"scenery sliding in", seen["play 0"].front() - 15},
        {"crumbs and bubbles after an item is eaten", seen["eaten"].front() + 3},
        {"pause dialog over the dimmed level", seen["pause"].front() + 40},
        {"final frenzy", lastEaten + 75},
        {"stars popping, coins flying", reward + 50},
        {"the next level's chains bursting", reward + 160},
    };
    std::string lose;
    std::set<int> shots;
    for (const auto& [what, frame] : losses) {
        lose += (lose.empty() ? "" : ",") + std::to_string(frame);
        shots.insert({frame, frame + 1, frame + 10});
    }
    auto runOnce = [&](const std::string& name, bool loss) {
        auto args = gameArgs(dir.path / name, *shots.rbegin());
        args.insert(args.end(), {"--input", recorded.string()});
        if (loss) args.insert(args.end(), {"--lose-context", lose});
        for (int f : shots)
            args.insert(args.end(), {"--screenshot", std::to_string(f) + ":" +
                                                         (dir.path / (name + std::to_string(f) + ".png")).string()});
        return run(GULPO_GAME_BINARY, args, dir.path / (name + ".log"));
    };
    ASSERT_EQ(runOnce("kept", false), 0) << slurp(dir.path / "kept.log");
    ASSERT_EQ(runOnce("lost", true), 0) << slurp(dir.path / "lost.log");
    const std::string log = slurp(dir.path / "lost.log");
    for (const auto& [what, frame] : losses) {
        SCOPED_TRACE(what);
        EXPECT_NE(log.find("Losing the GPU context after frame " + std::to_string(frame) + "\n"), std::string::npos)
            << log;
        for (int f : {frame, frame + 1, frame + 10}) {
            EXPECT_EQ(difference(dir.path / ("kept" + std::to_string(f) + ".png"),
                                 dir.path / ("lost" + std::to_string(f) + ".png")),
                      "")
                << "frame " << f << (f == frame ? " (lost after it was shown)" : " (after recovery)");
        }
    }
    // Nothing went wrong on the way: the same log but for the losses.
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
}

}  // namespace

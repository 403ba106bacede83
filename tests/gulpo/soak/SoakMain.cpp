// gulpo-soak: the real game (GulpoGame) played headless under virtual time by
// a seeded random player (SoakPlayer) for a number of frames, then checked:
// no uncaught error, no error logged, the save on disk valid and equal to the
// game's, the levels asked for reached, and the resident memory at the end
// within a tolerance of its value after the first finished level. Sanitizer
// reports end the process with a failure code of their own.
//
//   gulpo-soak --frames 216000 --random-seed 7 [--player-seed N] [--expect-all-levels]
//              [--expect-levels N] [--rss-tolerance 0.10] [--report FILE] [--calm]
//              [--timeline FILE] [any launch option, e.g. --record FILE, --screenshot N:FILE]
//
// --calm plays with a purpose only (SoakPlayer); --timeline writes the frame of
// each moment the player saw ("title", "play 0", "eaten", "pause", "reward 0").
//
// --headless and --virtual-time are always on; --store-dir defaults to a fresh
// temporary folder; --frames defaults to 3000. Prints a report (also to
// --report FILE) and exits 0 when every check passed, 1 otherwise.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "gulpo/GulpoGame.h"
#include "gulpo/progress/SaveData.h"
#include "qob/Log.h"
#include "qob/Json.h"
#include "runtime/NativeApp.h"
#include "runtime/ProgramMain.h"
#include "runtime/files/Files.h"
#include "runtime/store/LocalStore.h"
#include "runtime/system/System.h"
#include "runtime/system/UncaughtErrors.h"
#include "tests/gulpo/soak/SoakPlayer.h"

namespace {

namespace fs = std::filesystem;

// Parses its own options, plays the game frame by frame with a random player, and turns what it
// observed into a list of failures that decides the exit code. Options it does not know stay in
// the argument list for the runtime. During the run, callbacks that capture main's locals by
// reference count log messages and uncaught errors, sample memory and copy the game's statuses at
// the end of each frame. After the run those copies are compared with the store file, so the
// copying must happen while the game is still alive. Nothing stops at the first failed check: each
// one adds its reason, and the report prints them together.
struct Settings {
    uint64_t playerSeed = 0;
    bool playerSeedGiven = false;
    int expectLevels = 0;      // levels that must have been finished at least once
    // A fraction, not a percentage: 0.10 allows a change of 10 %. Zero is a real limit, which is
    // why "not checked" needs a negative value.
    double rssTolerance = -1;  // negative: not checked
    std::string report;
    std::string timeline;  // "<frame> <moment>" lines
    bool calm = false;
};

bool takeSettings(std::vector<std::string>& args, Settings& s, std::string& error) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the current option and moves i onto it, so the loop does not
        // read the value as an option of its own. The next argument is taken whatever it looks
        // like, even if it starts with dashes. Empty when the option is the last argument.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        try {
            if (a == "--player-seed") {
                auto v = value();
                // The comma operator sets the error text and then yields false as the return
                // value.
                if (!v) return error = a + " needs a value", false;
                s.playerSeed = std::stoull(*v);
                s.playerSeedGiven = true;
            } else if (a == "--expect-levels") {
                auto v = value();
                if (!v) return error = a + " needs a value", false;
                s.expectLevels = std::stoi(*v);
            } else if (a == "--expect-all-levels") {
                s.expectLevels = gulpo::SaveData::NumLevels;
            } else if (a == "--rss-tolerance") {
                auto v = value();
                if (!v) return error = a + " needs a value", false;
                s.rssTolerance = std::stod(*v);
            } else if (a == "--calm") {
                s.calm = true;
            } else if (a == "--timeline") {
                auto v = value();
                if (!v) return error = a + " needs a value", false;
                s.timeline = *v;
            } else if (a == "--report") {
                auto v = value();
                if (!v) return error = a + " needs a value", false;
                s.report = *v;
            } else {
                rest.push_back(a);
            }
        } catch (const std::exception&) {
            // The number conversions throw both for text that is no number and for one out of
            // range. `a` still names the option here although value() has moved i on, because it
            // refers to an element of args, which is not changed until the loop is over.
            error = a + " expects a number";
            return false;
        }
    }
    // Only the arguments not taken here remain, in their order. On an error args is left as it
    // was.
    args = rest;
    return true;
}

// The game's saved progress as it last ran: its store and its statuses in
// memory (the game forgets both when it ends).
struct LastSave {
    // Shared ownership keeps the store object alive after the game has let go of it, so checkSave
    // can still ask for its path.
    std::shared_ptr<runtime::LocalStore> store;
    std::array<int32_t, gulpo::SaveData::NumLevels> levels{};
};

// The statuses as the store file on disk holds them; the reason when they are not valid.
std::string checkSave(const LastSave& last, std::array<int32_t, gulpo::SaveData::NumLevels>& onDisk) {
    const auto& store = last.store;
    if (!store) return "no store was opened";
    if (!fs::exists(store->path())) {
        // A store is first written when a level is completed.
        std::array<int32_t, gulpo::SaveData::NumLevels> fresh{};
        // The only state in which a missing file is accepted: level 0 unlocked and every other
        // entry zero. Any other statuses mean progress that should have been written.
        fresh[0] = gulpo::SaveData::UNLOCKED;
        if (last.levels == fresh) return "";
        return "the store file " + store->path() + " is missing after progress";
    }
    std::string text;
    try {
        text = runtime::Files::readText(store->path());
    } catch (const std::exception& e) {
        return "the store file cannot be read: " + std::string(e.what());
    }
    if (text.empty()) return "the store file " + store->path() + " is empty";
    qob::Value file;
    try {
        file = qob::Json::parse(text);
    } catch (const std::exception& e) {
        return "the store file is not JSON: " + std::string(e.what());
    }
    if (!file.isDict()) return "the store file holds no entries";
    qob::Value levels = file.asDict()->get("levels");
    if (!levels.isArray()) return "the store file has no \"levels\" list";
    auto list = levels.asArray();
    if (list->size() != static_cast<size_t>(gulpo::SaveData::NumLevels))
        return "\"levels\" holds " + std::to_string(list->size()) + " entries";
    for (size_t i = 0; i < list->size(); ++i) {
        const qob::Value& v = (*list)[i];
        // Accepts whole numbers from LOCKED to THREE_STAR. A value such as 2.5 differs from its
        // floor and is refused, and so is NaN, which is unequal even to itself. The type test
        // comes first so that the conversions run on numbers only.
        if (!v.isNumber() || v.toNumber() != std::floor(v.toNumber()) || v.toNumber() < gulpo::SaveData::LOCKED ||
            v.toNumber() > gulpo::SaveData::THREE_STAR)
            return "level " + std::to_string(i) + " has the status " + v.toString();
        // Filled entry by entry: when a later entry is refused, the earlier ones already come from
        // the disk and the rest keep what the caller put there.
        onDisk[i] = static_cast<int32_t>(v.toNumber());
    }
    if (onDisk[0] < gulpo::SaveData::UNLOCKED) return "level 0 is locked";
    // Finishing a level must open the next one: if level 3 has a star, level 4 must be at least
    // UNLOCKED. The last level has no successor, so the loop stops one short of the end.
    for (size_t i = 0; i + 1 < onDisk.size(); ++i)
        if (onDisk[i] >= gulpo::SaveData::ONE_STAR && onDisk[i + 1] < gulpo::SaveData::UNLOCKED)
            return "level " + std::to_string(i + 1) + " is locked after a completed level";
    // Compared last, so that a malformed file is reported by its specific reason and not just as a
    // difference.
    if (onDisk != last.levels) return "the file differs from the game's statuses";
    return "";
}

constexpr const char* kUsage =
    "gulpo-soak [options]: a seeded random player drives the game headless under virtual time\n"
    "  --player-seed N        the player's own seed (default: the random seed)\n"
    "  --expect-levels N      fail unless N distinct levels were finished\n"
    "  --expect-all-levels    fail unless every level was finished\n"
    "  --rss-tolerance F      fail if resident memory grew by more than F after the first level\n"
    "  --calm                 no random input: finish the levels in order, pausing once in each\n"
    "  --timeline FILE        write the frame of each moment the player saw\n"
    "  --report FILE          also write the report to FILE\n"
    "Runtime ";

// Counts in level order with single spaces between them: 2, 0 and 1 become "2 0 1".
std::string levelsText(const gulposoak::SoakPlayer::LevelCounts& counts) {
    std::string out;
    for (size_t i = 0; i < counts.size(); ++i) out += (i ? " " : "") + std::to_string(counts[i]);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = runtime::parseLaunchOptions(argc, argv);
    if (!parsed) return runtime::UsageExitCode;
    runtime::LaunchOptions options = *parsed;
    if (options.help) {
        std::printf("%s", kUsage);
        std::printf("%s", runtime::LaunchOptions::usage());
        return 0;
    }
    Settings settings;
    std::string error;
    if (!takeSettings(options.appArguments, settings, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return runtime::UsageExitCode;
    }
    // Set after parsing, so no command line option can undo them.
    options.headless = true;
    options.virtualTime = true;
    // Must be settled before the player's seed, which falls back on it. Both seeds are printed in
    // the report, so a run can be started again with the same ones.
    if (!options.randomSeed) options.randomSeed = 1;
    if (options.frames < 0) options.frames = 3000;
    if (!settings.playerSeedGiven) settings.playerSeed = *options.randomSeed;
    fs::path tempStore;
    if (options.storeDir.empty()) {
        // The process id keeps runs at the same time apart. Ids are reused, so a folder left by an
        // earlier run is removed first; otherwise its save would become the starting progress.
        tempStore = fs::temp_directory_path() / ("gulpo-soak-" + std::to_string(::getpid()));
        fs::remove_all(tempStore);
        fs::create_directories(tempStore);
        options.storeDir = tempStore.string();
    }

    auto& app = runtime::NativeApp::get();
    app.setInstallDirectory(GULPO_GAME_DIR);
    // Declared outside the run because the hooks hold references to it and the report reads its
    // counts afterwards.
    gulposoak::SoakPlayer player(settings.playerSeed, settings.calm);
    std::ofstream timeline;
    if (!settings.timeline.empty()) {
        timeline.open(settings.timeline);
        // The frame counter holds the frames already completed, so the one in progress is one
        // higher. The end-of-frame hook below numbers frames the same way.
        player.onMoment = [&](const std::string& what) { timeline << app.frameNumber() + 1 << " " << what << "\n"; };
    }

    int errorsLogged = 0, warningsLogged = 0, uncaught = 0;
    std::map<std::string, int> messages;  // distinct errors and warnings, with their counts
    qob::Log::LogHook = [&](int level, const std::string& message) {
        if (level == qob::Log::ERROR) ++errorsLogged;
        else if (level == qob::Log::WARNING) ++warningsLogged;
        else return;
        // The key is cut to 200 characters, so long messages that differ only after that share one
        // line and one count. Messages below warning level have already returned.
        ++messages[message.substr(0, 200)];
    };
    auto onUncaught = runtime::makeListener([&](runtime::Event& e) {
        ++uncaught;
        ++messages["uncaught: " + e.toString().substr(0, 200)];
    });
    runtime::UncaughtErrors::dispatcher().addEventListener(runtime::NativeApp::UNCAUGHT_ERROR, onUncaught);

    uint64_t rssAfterFirst = 0, rssEnd = 0, rssPeak = 0;
    int64_t firstLevelFrame = -1;
    player.onLevelCompleted = [&](int) {
        // Zero means "not taken yet", so only the first finished level sets the baseline,
        // whichever level it is. SoakPlayer calls this before it passes the result on to the
        // game's own handler, so the figure is from before the game reacts.
        if (rssAfterFirst == 0) {
            rssAfterFirst = runtime::System::totalMemory();
            firstLevelFrame = static_cast<int64_t>(app.frameNumber()) + 1;
        }
    };
    // Real time, measured apart from the game's virtual time, to show how fast the frames are
    // computed.
    const auto started = std::chrono::steady_clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    const uint64_t lastFrame = static_cast<uint64_t>(options.frames);

    LastSave last;
    const int code = runtime::runProgram(options, "Gulpo soak", [&] {
        auto game = std::make_shared<gulpo::GulpoGame>();
        // The player acts at the start of a frame and the state is copied at its end, so the copy
        // includes what the frame did with that input.
        app.addFrameStartHook([&player] { player.frame(); });
        app.addFrameEndHook([&] {
            // Copied each frame because the run may end early, and any frame may prove to be the
            // last.
            last.store = gulpo::SaveData::store();
            last.levels = gulpo::SaveData::Levels;
            const uint64_t frame = app.frameNumber() + 1;
            // Samples every 600 frames and on the last one requested: 1000 frames give samples at
            // 600 and 1000. A run that stops early at 1450 keeps the figure from 1200 as its end
            // value. Peaks between samples are not seen.
            if (frame % 600 == 0 || frame == lastFrame) {
                const uint64_t rss = runtime::System::totalMemory();
                rssPeak = std::max(rssPeak, rss);
                rssEnd = rss;
            }
            // At 60 frames a second this is every ten minutes of play. 36000 is a multiple of 600,
            // so rssEnd was refreshed just above.
            if (frame % 36000 == 0) {
                std::fprintf(stderr, "soak: frame %llu, %.0f s, levels finished %d, rss %.1f MB\n",
                             static_cast<unsigned long long>(frame), seconds(), player.levelsEverCompleted(),
                             rssEnd / 1048576.0);
            }
        });
        return std::shared_ptr<void>(game);
    });
    const double wall = seconds();
    // The hook refers to main's locals, so it must be gone before they are. Clearing it here also
    // keeps messages logged during the checks out of the counts.
    qob::Log::LogHook = nullptr;

    // Starts from the statuses in memory, so the report still has a list to print when there is no
    // file to read.
    std::array<int32_t, gulpo::SaveData::NumLevels> onDisk = last.levels;
    const std::string saveProblem = checkSave(last, onDisk);
    const auto& c = player.counts();
    std::vector<std::string> failures;
    if (code != 0) failures.push_back("the game exited with " + std::to_string(code));
    if (app.frameNumber() < lastFrame) failures.push_back("only " + std::to_string(app.frameNumber()) + " frames ran");
    if (uncaught) failures.push_back(std::to_string(uncaught) + " uncaught error(s)");
    if (errorsLogged) failures.push_back(std::to_string(errorsLogged) + " error(s) logged");
    if (!saveProblem.empty()) failures.push_back("save: " + saveProblem);
    if (player.levelsEverCompleted() < settings.expectLevels)
        failures.push_back("only " + std::to_string(player.levelsEverCompleted()) + " of " +
                           std::to_string(settings.expectLevels) + " levels finished");
    double growth = 0;
    // The conversion to double comes before the subtraction, since unsigned values would wrap when
    // memory shrank. From 100 MB to 112 MB gives 0.12, which fails a tolerance of 0.10. Without a
    // baseline the growth stays 0.
    if (rssAfterFirst) growth = (static_cast<double>(rssEnd) - rssAfterFirst) / rssAfterFirst;
    if (settings.rssTolerance >= 0) {
        // A tolerance was asked for but there is nothing to compare with, so this fails instead of
        // passing unnoticed. The comparison below uses the absolute value: a drop beyond the
        // tolerance fails as well as a rise.
        if (!rssAfterFirst) failures.push_back("no level was finished, so no memory figure after the first");
        else if (std::abs(growth) > settings.rssTolerance)
            failures.push_back("resident memory changed by " + std::to_string(growth * 100) + " %");
    }

    std::ostringstream r;
    // Minutes assume 60 frames a second: 216000 frames are 60 minutes. The divisor for the time
    // per frame is at least 1, in case no frame ran.
    r << "frames: " << app.frameNumber() << " (" << app.frameNumber() / 60.0 / 60.0 << " minutes of play)\n"
      << "wall time: " << wall << " s (" << wall * 1000 / std::max<uint64_t>(1, app.frameNumber()) << " ms a frame)\n"
      << "random seed: " << *options.randomSeed << ", player seed: " << settings.playerSeed << "\n"
      << "levels finished (distinct): " << player.levelsEverCompleted() << " of " << gulpo::SaveData::NumLevels << "\n"
      << "  started, by level:  " << levelsText(player.levelsStarted()) << "\n"
      << "  finished, by level: " << levelsText(player.levelsCompleted()) << "\n"
      << "save on disk: " << (saveProblem.empty() ? "valid" : saveProblem) << " [";
    for (size_t i = 0; i < onDisk.size(); ++i) r << (i ? " " : "") << onDisk[i];
    r << "]\n"
      << "resident memory after the first level (frame " << firstLevelFrame << "): " << rssAfterFirst / 1048576.0
      << " MB; at the end: " << rssEnd / 1048576.0 << " MB (" << (growth >= 0 ? "+" : "") << growth * 100
      << " %); peak sampled: " << rssPeak / 1048576.0 << " MB\n"
      << "player: " << c.feeds << " feeds, " << c.eaten << " eaten, " << c.wrong << " wrong, " << c.taps << " taps, "
      << c.drags << " drags, " << c.touches << " touch strokes, " << c.keys << " keys, " << c.pauses << " pauses, "
      << c.resumes << " resumes, " << c.menus << " back to menu, " << c.resizes << " resizes, " << c.levelPresses
      << " level presses\n"
      << "longest stall in play: " << player.longestStall() << " frames\n"
      << "uncaught errors: " << uncaught << ", errors logged: " << errorsLogged << ", warnings: " << warningsLogged
      << "\n";
    for (const auto& [message, n] : messages) r << "  " << n << " x " << message << "\n";
    r << (failures.empty() ? "PASS" : "FAIL") << "\n";
    for (const auto& f : failures) r << "  " << f << "\n";
    std::fputs(r.str().c_str(), stdout);
    if (!settings.report.empty()) std::ofstream(settings.report) << r.str();
    // Only after checkSave has read the file. The path is empty when --store-dir was given, so a
    // folder chosen by the user is kept.
    if (!tempStore.empty()) fs::remove_all(tempStore);
    return failures.empty() ? 0 : 1;
}

#include "runtime/store/LocalStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <pwd.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "runtime/Error.h"
#include "runtime/files/Files.h"
#include "runtime/store/LocalStoreHooks.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using nlohmann::json;
using runtime::LocalStore;
using runtime::LocalStoreHooks;

namespace {

class LocalStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("gulpo-store-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        LocalStore::closeAll();
    }
    void TearDown() override {
        LocalStoreHooks::beforeRename = nullptr;
        LocalStore::closeAll();
        fs::remove_all(dir_);
    }
    std::shared_ptr<LocalStore> open(const std::string& name = "gvlgj19549j") {
        return LocalStore::open(name, dir_.string());
    }
    // What a fresh start of the program would read.
    json reopen(const std::string& name = "gvlgj19549j") {
        LocalStore::closeAll();
        return all(*open(name));
    }
    // Every entry of the store as one JSON object.
    static json all(const LocalStore& store) {
        json out = json::object();
        for (const std::string& key : store.keys()) out[key] = json::parse(*store.get(key));
        return out;
    }
    static void put(LocalStore& store, const std::string& key, const json& value) { store.set(key, value.dump()); }
    fs::path dir_;
};

}  // namespace

TEST_F(LocalStoreTest, EveryValueKindSurvivesAFlushAndARestart) {
    const json values = {
        {"int", 42},
        {"negative", -7},
        {"fraction", 0.1},
        {"wholeDouble", 1.0},
        {"huge", 1e300},
        {"text", "h\u00e9llo \"quoted\"\n\ttab"},
        {"empty", ""},
        {"yes", true},
        {"no", false},
        {"nothing", nullptr},
        {"list", json::array({1, "x", json::array({2.5}), json::object()})},
        {"map", {{"inner", {{"levels", {0, 1, 2, 4}}}}}},
    };
    auto store = open();
    for (const auto& item : values.items()) put(*store, item.key(), item.value());
    ASSERT_TRUE(store->flush());
    const json back = reopen();
    EXPECT_EQ(back, values);
    // The comparison above treats 1 and 1.0 as equal, so the kinds of number are checked
    // separately: a whole double written as "1" would otherwise pass unnoticed.
    EXPECT_TRUE(back["int"].is_number_integer());
    EXPECT_TRUE(back["wholeDouble"].is_number_float());
    EXPECT_EQ(back["fraction"].get<double>(), 0.1);
}

TEST_F(LocalStoreTest, NothingIsWrittenBeforeAFlush) {
    auto store = open();
    EXPECT_EQ(open(), store);  // one store per name
    put(*store, "levels", {1, 0, 0});
    EXPECT_FALSE(fs::exists(store->path()));
    // The value set above was never flushed, so closing the store inside reopen() drops it.
    EXPECT_EQ(reopen(), json::object());
}

TEST_F(LocalStoreTest, AFlushInterruptedBeforeTheRenameLeavesTheOldContent) {
    auto store = open();
    put(*store, "levels", {1, 0});
    ASSERT_TRUE(store->flush());
    // The process dies between writing the new file and putting it in place.
    auto interruptedFlush = [&] {
        put(*store, "levels", {4, 4});
        LocalStoreHooks::beforeRename = [](const std::string&) { _exit(3); };
        store->flush();
    };
    EXPECT_EXIT(interruptedFlush(), ::testing::ExitedWithCode(3), "");
    // The dead process's temporary file is removed when the store opens again;
    // one of a process still running is left alone.
    const fs::path running = dir_ / (LocalStore::fileNameFor("gvlgj19549j") + ".tmp-1");
    std::ofstream(running) << "{}";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);
    EXPECT_EQ(reopen()["levels"], json({1, 0}));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"gvlgj19549j.json", "gvlgj19549j.json.tmp-1"}));
}

TEST_F(LocalStoreTest, AFailedFlushKeepsBothTheFileAndTheDataInMemory) {
    auto store = open();
    put(*store, "levels", {1});
    ASSERT_TRUE(store->flush());
    put(*store, "levels", {2});
    LocalStoreHooks::beforeRename = [](const std::string&) { throw std::runtime_error("disk full"); };
    testsupport::DebugCapture log;
    EXPECT_FALSE(store->flush());
    EXPECT_TRUE(log.contains("disk full"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // no temp file left
    LocalStoreHooks::beforeRename = nullptr;
    EXPECT_EQ(json::parse(*store->get("levels")), json({2}));
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(reopen()["levels"], json({2}));
}

namespace {

// A fault of the file system made for one flush and then undone.
struct IoFault {
    const char* name;
    std::function<void(const fs::path& dir)> make;
    std::function<void(const fs::path& dir)> undo;
    // The flag has to be set for faults made with folder permissions, since root is not held back
    // by those.
    bool unprivileged = false;  // the flush runs without the right to ignore permissions
    const char* reason;         // what the log line names
};

// Only the soft limit changes. A process without privileges cannot raise its hard limit again once
// it is lowered, so that one is kept as it was read. The limit covers every file this process
// writes, so it has to be undone before the test goes on.
void limitFileSize(rlim_t bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

const IoFault kIoFaults[] = {
    {"disk full",
     [](const fs::path&) {
         signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of killing the process
         limitFileSize(4096);
     },
     [](const fs::path&) { limitFileSize(RLIM_INFINITY); }, false, "File too large"},
    {"read-only folder", [](const fs::path& dir) { fs::permissions(dir, fs::perms(0555)); },
     [](const fs::path& dir) { fs::permissions(dir, fs::perms(0755)); }, true, "Permission denied"},
    {"folder replaced by a file",
     [](const fs::path& dir) {
         fs::rename(dir, dir.string() + ".moved");
         std::ofstream(dir) << "not a folder";
     },
     [](const fs::path& dir) {
         fs::remove(dir);
         fs::rename(dir.string() + ".moved", dir);
     },
     false, "Not a directory"},
    {"folder that cannot be opened to sync it",
     // Writable and searchable, so the file is written and renamed, but unreadable.
     [](const fs::path& dir) { fs::permissions(dir, fs::perms(0333)); },
     [](const fs::path& dir) { fs::permissions(dir, fs::perms(0755)); }, true, "cannot open the folder"},
    {"failing rename",
     [](const fs::path&) {
         // The temporary file vanishes between its sync and its rename.
         LocalStoreHooks::beforeRename = [](const std::string& temp) { fs::remove(temp); };
     },
     [](const fs::path&) { LocalStoreHooks::beforeRename = nullptr; }, false, "No such file or directory"},
};

// The outcome of a flush and the lines it wrote to the debug output.
struct FlushOutcome {
    // It starts as false so that a flush that could not even be attempted, as when no pipe can be
    // made, fails the test instead of passing as the expected failure.
    bool failed = false;
    std::vector<std::string> log;
};

// The capture lives for this one flush, so lines logged earlier, such as those from opening the
// store, are not counted.
FlushOutcome flushLogged(LocalStore& store) {
    testsupport::DebugCapture log;
    const bool ok = store.flush();
    return {!ok, log.lines()};
}

// flush() in a child process that has given up root's right to write anywhere
// (a read-only folder is writable to root); its log lines come back through a pipe.
FlushOutcome flushUnprivileged(LocalStore& store) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    // The child works on its own copy of the store. What its flush does on disk is real, but
    // nothing it changes in memory reaches the parent.
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // All three user ids are changed, so the child cannot take root back. A process that is
        // not root is already bound by permissions and skips this.
        if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(3);
        const FlushOutcome outcome = flushLogged(store);
        std::string text;
        for (const std::string& line : outcome.log) text += line + "\n";
        if (write(fds[1], text.data(), text.size()) != ssize_t(text.size())) _exit(4);
        // The code is turned round: 0 means that the flush failed as wanted. _exit keeps the child
        // from running the exit handlers and the remaining tests it inherited from the parent.
        _exit(outcome.failed ? 0 : 1);
    }
    // The parent has to close its own copy of the writing end, or the read loop below would wait
    // for an end of data that never comes.
    close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    // The wait comes after the pipe is emptied. In the other order, a child blocked on a full pipe
    // and a parent waiting for it would hold each other up for good.
    waitpid(child, &status, 0);
    FlushOutcome outcome;
    // Exit codes 1, 3 and 4 and death by a signal all count as "did not fail", so trouble in the
    // child cannot be taken for the fault under test.
    outcome.failed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Each line ends with a line break, so "a\nb\n" gives "a" from 0 to 1 and "b" from 2 to 3, and
    // the search from 4 finds nothing and ends the loop.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        outcome.log.push_back(text.substr(start, end - start));
    return outcome;
}

}  // namespace

TEST_F(LocalStoreTest, AnIoFaultFailsTheFlushAndKeepsThePreviousSave) {
    for (const IoFault& fault : kIoFaults) {
        SCOPED_TRACE(fault.name);
        LocalStore::closeAll();
        fs::remove_all(dir_);
        auto store = open();
        // This value goes to disk before the fault is made and is the one that must still be there
        // at the end.
        store->set("levels", "[1,2]");
        ASSERT_TRUE(store->flush());
        // Larger than the size limit, so the write itself fails.
        store->set("levels", "[3]");
        // 16384 characters are well past the 4096 bytes the size limit allows, while the first
        // save stays far below it.
        store->set("notes", "\"" + std::string(16 * 1024, 'x') + "\"");
        fault.make(dir_);
        const FlushOutcome outcome = fault.unprivileged ? flushUnprivileged(*store) : flushLogged(*store);
        // The fault is undone before anything is checked, because the checks list and read the
        // folder, and a failed ASSERT leaves the test at once.
        fault.undo(dir_);
        EXPECT_TRUE(outcome.failed);
        ASSERT_EQ(outcome.log.size(), 1u);
        EXPECT_NE(outcome.log[0].find("Cannot write local store \"gvlgj19549j\""), std::string::npos) << outcome.log[0];
        EXPECT_NE(outcome.log[0].find(fault.reason), std::string::npos) << outcome.log[0];
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // no temp file left
        EXPECT_EQ(store->get("levels"), std::optional<std::string>("[3]"));  // kept in memory for the next try
        // Memory holds [3] but the disk must still hold [1,2], so a failed flush may not have
        // replaced the save, not even in the case where just the folder's sync is prevented.
        EXPECT_EQ(reopen()["levels"], json({1, 2}));
    }
}

TEST_F(LocalStoreTest, AnUnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    // Too deep to write back: a flush would recurse once per level.
    const std::string deep = "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // Cut-off JSON, valid JSON that is not an object, binary data, an empty file and nesting past
    // the limit. The binary text gives its length of 10 because it starts with a zero byte, where
    // a plain C string would end.
    const std::string damaged[] = {"{\"levels\": [1, 2", "[1, 2, 3]", std::string("\x00\xff\x13garbage", 10), "", deep};
    for (const std::string& bytes : damaged) {
        LocalStore::closeAll();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path file = dir_ / LocalStore::fileNameFor("save");
        std::ofstream(file, std::ios::binary) << bytes;
        testsupport::DebugCapture log;
        auto store = open("save");
        EXPECT_EQ(all(*store), json::object());
        EXPECT_TRUE(log.contains("Warning: local store \"save\" could not be read")) << log.all();
        EXPECT_FALSE(fs::exists(file));
        int kept = 0;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            EXPECT_NE(entry.path().filename().string().find("save.json.corrupt-"), std::string::npos);
            // The copy must match byte for byte, so whatever was in the damaged file can still be
            // recovered by hand.
            EXPECT_EQ(runtime::Files::readText(entry.path().string()), bytes);
            EXPECT_EQ(store->keptAsidePath(), entry.path().string());
            ++kept;
        }
        // The loop above would also pass on an empty folder, so the count proves that the file was
        // moved and not deleted.
        EXPECT_EQ(kept, 1);
        put(*store, "fresh", true);  // and it works as a store again
        ASSERT_TRUE(store->flush());
        EXPECT_EQ(reopen("save")["fresh"], true);
    }
}

// What is not a regular file (a pipe would block the start for good) or is
// far larger than any save is refused without being read, and kept aside.
TEST_F(LocalStoreTest, PipesFoldersAndHugeFilesAreKeptAsideUnread) {
    const fs::path file = dir_ / LocalStore::fileNameFor("save");
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }, "it is not a regular file"},
        {"folder", [&] { fs::create_directories(file / "inner"); }, "it is not a regular file"},
        {"sparse file past the cap",
         [&] {
             std::ofstream(file) << "{}";
             // Growing the file by its size alone takes almost no disk space, yet one byte over
             // the cap must be enough to refuse it.
             fs::resize_file(file, LocalStore::MaxFileSize + 1);
         },
         "more than the 4194304 allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalStore::closeAll();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.make();
        // The type is read without opening the file, since opening a pipe for reading would wait
        // for a writer.
        const auto type = fs::symlink_status(file).type();
        testsupport::DebugCapture log;
        auto store = open("save");
        EXPECT_TRUE(store->keys().empty());
        EXPECT_TRUE(log.contains(c.reason)) << log.all();
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        ASSERT_FALSE(store->keptAsidePath().empty());
        // The same type under the new name shows that the entry itself was moved: a copy made by
        // reading would turn a pipe into a regular file or block.
        EXPECT_EQ(fs::symlink_status(store->keptAsidePath()).type(), type);
        store->set("fresh", "true");
        ASSERT_TRUE(store->flush());
        EXPECT_EQ(reopen("save")["fresh"], true);
    }
    // At the cap exactly, it is read.
    LocalStore::closeAll();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The frame around the text takes 8 bytes, 6 for {"a":" and 2 for "}, so the file comes to
    // exactly the cap.
    std::ofstream(file) << "{\"a\":\"" << std::string(LocalStore::MaxFileSize - 8, 'x') << "\"}";
    ASSERT_EQ(fs::file_size(file), LocalStore::MaxFileSize);
    EXPECT_EQ(json::parse(*open("save")->get("a")).get<std::string>().size(), LocalStore::MaxFileSize - 8);
}

TEST_F(LocalStoreTest, NestingUpToTheLimitIsReadBracketsInTextsAside) {
    // The top object is the first level; brackets inside texts do not count.
    const std::string nested = std::string(LocalStore::MaxDepth - 1, '[') + std::string(LocalStore::MaxDepth - 1, ']');
    // The text value holds 1000 open brackets, an escaped quote and a brace. A depth check that
    // counted brackets in texts, or took the escaped quote for the end of the text, would see far
    // too much nesting.
    const std::string text = "{\"x\":" + nested + ",\"t\":\"" + std::string(1000, '[') + "\\\"{\"}";
    // The file is written here directly and not by a store, so the folder has to be made first.
    fs::create_directories(dir_);
    std::ofstream(dir_ / LocalStore::fileNameFor("deep")) << text;
    auto store = open("deep");
    EXPECT_EQ(store->keptAsidePath(), "");
    EXPECT_EQ(json::parse(*store->get("t")), std::string(1000, '[') + "\"{");
    // What was accepted for reading must also be writable, so the deepest value goes through a
    // flush and a second read.
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(reopen("deep")["x"], json::parse(*store->get("x")));
}

TEST_F(LocalStoreTest, ACopyAsideKeepsTheFileAsItIsOnDisk) {
    auto store = open();
    EXPECT_EQ(store->copyAside("old"), "");  // nothing on disk yet
    put(*store, "levels", {4, 3});
    ASSERT_TRUE(store->flush());
    const std::string onDisk = runtime::Files::readText(store->path());
    // The copies must show the flushed content, so memory and disk are made to differ before they
    // are taken.
    put(*store, "levels", {1});  // changed in memory only
    const std::string first = store->copyAside("old");
    const std::string second = store->copyAside("old");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(first.rfind(store->path() + ".old-", 0), 0u) << first;
    EXPECT_NE(first, second);  // a second copy never replaces the first
    EXPECT_EQ(runtime::Files::readText(first), onDisk);
    EXPECT_EQ(runtime::Files::readText(second), onDisk);
    // This path is for files refused when the store was opened; a copy made on request must not
    // look like a damaged save.
    EXPECT_EQ(store->keptAsidePath(), "");
}

TEST_F(LocalStoreTest, NamesCannotReachOutsideTheFolder) {
    struct Case {
        const char* name;
        const char* file;
    };
    // Characters that mean something in a path are written as a percent sign and their hex code.
    // The percent sign is escaped too, or the names "a/b" and "a%2Fb" would share one file.
    const Case cases[] = {
        {"gvlgj19549j", "gvlgj19549j.json"}, {"..", "%2E%2E.json"},
        {"../x", "%2E%2E%2Fx.json"},         {"a/b", "a%2Fb.json"},
        {"C:\\x", "C%3A%5Cx.json"},          {"100%", "100%25.json"},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalStore::fileNameFor(c.name), c.file) << c.name;
    auto store = open("../../escape");
    put(*store, "x", 1);
    ASSERT_TRUE(store->flush());
    // The name holds two steps upwards, yet the file still lies directly in the store's folder.
    EXPECT_EQ(fs::path(store->path()).parent_path(), dir_);
    EXPECT_THROW(open(""), runtime::ArgumentError);
}

TEST_F(LocalStoreTest, EntriesAreSetAsJsonTextAndBadTextChangesNothing) {
    auto store = open();
    store->set("levels", " [1, 2.5, \"x\", {\"a\": null}] ");
    // The text is parsed and written out again in compact form, so get() need not return the exact
    // characters given to set().
    EXPECT_EQ(store->get("levels"), "[1,2.5,\"x\",{\"a\":null}]");
    EXPECT_EQ(store->get("missing"), std::nullopt);
    // The store's own object counts as the first level, so a value may nest one level less than
    // MaxDepth. This text is one level too deep, and cutting off its outer pair of brackets below
    // makes it just fit.
    const std::string tooDeep = std::string(LocalStore::MaxDepth, '[') + std::string(LocalStore::MaxDepth, ']');
    for (const std::string& bad : {std::string("[1, 2"), std::string(""), std::string("1 2"), tooDeep}) {
        // The old value must survive each refusal, so the text has to be checked before the entry
        // is touched. The message shows 20 characters because the deep text would flood the
        // output.
        EXPECT_THROW(store->set("levels", bad), runtime::ArgumentError) << bad.substr(0, 20);
    }
    EXPECT_EQ(store->get("levels"), "[1,2.5,\"x\",{\"a\":null}]");
    // The deepest value allowed is written and read back.
    store->set("deep", tooDeep.substr(1, tooDeep.size() - 2));
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(reopen()["deep"], json::parse(tooDeep.substr(1, tooDeep.size() - 2)));
    // reopen() closed the store this pointer came from, so a current one is fetched before entries
    // are removed.
    store = open();
    EXPECT_TRUE(store->remove("deep"));
    // The result tells whether there was an entry to remove; a missing key is no error.
    EXPECT_FALSE(store->remove("deep"));
    EXPECT_EQ(store->keys(), std::vector<std::string>{"levels"});
}

TEST_F(LocalStoreTest, DefaultFolderFollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may make the pointer from getenv invalid. Afterwards the
    // pointer serves just to tell a variable that was set, perhaps to an empty text, from one that
    // was not.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/var/tmp/xdg", 1);
    EXPECT_EQ(LocalStore::defaultFolder(), "/var/tmp/xdg/gulpo");
    // The XDG rules accept absolute paths only, so a relative value counts as unset and the folder
    // under HOME is used.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(LocalStore::defaultFolder(), std::string(std::getenv("HOME")) + "/.local/share/gulpo");
    // The environment belongs to the whole process, so later tests would see the changed folder if
    // it were not put back.
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

TEST_F(LocalStoreTest, WithoutHomeTheFolderIsInTheUsersHomeFromThePasswordDatabase) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(LocalStore::defaultFolder(), std::string(user->pw_dir) + "/.local/share/gulpo");
    setenv("HOME", "", 1);
    EXPECT_EQ(LocalStore::defaultFolder(), std::string(user->pw_dir) + "/.local/share/gulpo");
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
    if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
}

// Links planted where a flush writes its temporary file, under the names it
// used to take (the running process id among them): the flush writes none
// of their targets, the save stays a regular file, and the next open removes
// the links, never what they lead to.
TEST_F(LocalStoreTest, LinksPlantedAtTemporaryNamesAreNeitherFollowedNorKept) {
    fs::create_directories(dir_);
    const fs::path victim = dir_ / "victim.txt";
    std::ofstream(victim) << "precious";
    const std::string file = (dir_ / LocalStore::fileNameFor("gvlgj19549j")).string();
    const std::vector<std::string> planted = {file + ".tmp-" + std::to_string(::getpid()), file + ".tmp-999999999",
                                              file + ".tmp-" + std::to_string(::getpid()) + "-AAAAAA"};
    for (const std::string& link : planted) fs::create_symlink(victim, link);
    {
        auto store = open();
        for (const std::string& link : planted) EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << link;
        for (const std::string& link : planted) fs::create_symlink(victim, link);
        put(*store, "levels", {4, 4});
        ASSERT_TRUE(store->flush());
    }
    EXPECT_EQ(runtime::Files::readText(victim.string()), "precious");
    EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
    EXPECT_EQ(reopen()["levels"], json({4, 4}));
    EXPECT_EQ(runtime::Files::readText(victim.string()), "precious");
    EXPECT_TRUE(fs::exists(victim));
}

// The file is the compact JSON text of the values, and a flush that would
// make a file larger than the next open reads fails with one line, keeping
// the previous file and the values in memory.
TEST_F(LocalStoreTest, FlushWritesCompactJsonAndNeverAFileTheReaderRefuses) {
    auto store = open();
    put(*store, "levels", {4, 3, 1});
    put(*store, "notes", {{"a", {1, 2}}, {"b", "x"}});
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(runtime::Files::readText(store->path()), R"({"levels":[4,3,1],"notes":{"a":[1,2],"b":"x"}})"
                                                       "\n");
    // Exactly at the cap (the text, its quotes and the line end) it is written and read.
    const std::string frame = R"({"levels":[4,3,1],"notes":{"a":[1,2],"b":"x"},"z":""})"
                              "\n";
    put(*store, "z", std::string(LocalStore::MaxFileSize - frame.size(), 'y'));
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(fs::file_size(store->path()), LocalStore::MaxFileSize);
    EXPECT_EQ(reopen()["z"].get<std::string>().size(), LocalStore::MaxFileSize - frame.size());
    store = open();
    const std::string before = runtime::Files::readText(store->path());
    put(*store, "z", std::string(5 * 1024 * 1024, 'y'));
    const FlushOutcome outcome = flushLogged(*store);
    EXPECT_TRUE(outcome.failed);
    ASSERT_EQ(outcome.log.size(), 1u);
    EXPECT_NE(outcome.log[0].find("more than the 4194304 a store file may hold; the previous file is kept"),
              std::string::npos)
        << outcome.log[0];
    EXPECT_EQ(json::parse(*store->get("z")).get<std::string>().size(), 5u * 1024 * 1024);
    EXPECT_EQ(runtime::Files::readText(store->path()), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A dangling link at the name a copy would take is passed over, and of the
// copies of one kind only the newest MaxKeptAside stay.
TEST_F(LocalStoreTest, CopiesAsideSkipPlantedLinksAndOnlyTheNewestStay) {
    auto store = open();
    put(*store, "levels", {1});
    ASSERT_TRUE(store->flush());
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (auto t = now; t <= now + 2; ++t)
        fs::create_symlink(dir_ / "nowhere", store->path() + ".damaged-" + std::to_string(t));
    const std::string copy = store->copyAside("damaged");
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(fs::symlink_status(copy).type(), fs::file_type::regular);
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    std::vector<std::string> made;
    for (int i = 0; i < 5; ++i) made.push_back(store->copyAside("damaged"));
    const auto copiesLeft = [&] {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().string();
            if (name.find(".damaged-") != std::string::npos && !entry.is_symlink()) left.push_back(name);
        }
        std::sort(left.begin(), left.end());
        return left;
    };
    std::vector<std::string> newest(made.end() - LocalStore::MaxKeptAside, made.end());
    std::sort(newest.begin(), newest.end());
    EXPECT_EQ(copiesLeft(), newest);
    // Other kinds are counted apart, and the planted links stay as they are.
    EXPECT_FALSE(store->copyAside("old").empty());
    EXPECT_EQ(copiesLeft(), newest);
    EXPECT_EQ(fs::symlink_status(store->path() + ".damaged-" + std::to_string(now)).type(), fs::file_type::symlink);
}

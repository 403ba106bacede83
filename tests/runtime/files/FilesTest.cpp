/*
 * Checks how names are resolved against a base folder, how files are read whole or in part, and
 * what error text comes back for names, files and ranges that are refused. The fixture writes a
 * ten-byte file into a folder of its own before a test and removes the folder afterwards. Refusals
 * are compared by text: ioErrorOf runs a call and returns the message of the IOError it threw, or
 * an empty string if it threw nothing.
 */
#include "runtime/files/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "runtime/files/IOError.h"

using runtime::Files;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of one another's
        // folder. Tests in one process share the path one after another, as TearDown empties it in
        // between.
        dir_ = std::filesystem::temp_directory_path() / ("gulpo-files-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "ten.bin", std::ios::binary) << "0123456789";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

// Exceptions other than IOError pass through and fail the test. A call that wrongly succeeds gives
// "", in which no expected text can be found, so the check on the message fails too.
template <class F>
std::string ioErrorOf(F fn) {
    try {
        fn();
    } catch (const runtime::IOError& e) {
        return e.message();
    }
    return "";
}

}  // namespace

TEST_F(FilesTest, ResolvesNamesAgainstADirectory) {
    struct Case {
        const char* base;
        const char* name;
        const char* path;
    };
    // A relative name is joined to the base and its dots are folded; an absolute path, plain or in
    // a file URL, replaces the base. In "file:rel/y.txt?v=3" the query is dropped and the rest is
    // still relative, and %20 becomes a space.
    const Case cases[] = {
        {"/data", "a.png", "/data/a.png"},
        {"/data", "sub/./b.txt", "/data/sub/b.txt"},
        {"/data", "sub/../c.txt", "/data/c.txt"},
        {"/data/", "/abs/x.bin", "/abs/x.bin"},
        {"/data", "file:///tmp/a%20b.txt", "/tmp/a b.txt"},
        {"/data", "file://localhost/tmp/x", "/tmp/x"},
        {"/data", "file:rel/y.txt?v=3", "/data/rel/y.txt"},
        {"", "z.txt", "z.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(Files::resolve(c.base, c.name), c.path) << c.name;
}

TEST_F(FilesTest, RefusesNamesThatLeaveTheirFolderOrAreNotFiles) {
    struct Case {
        const char* name;
        const char* message;
    };
    // What counts is where the path ends: "a/../../secret" goes down one folder and up two, so it
    // ends above /data. An escape is bad when a digit is missing or when it stands for a zero
    // byte, which would cut a C path short.
    const Case cases[] = {
        {"../secret", "leaves its folder"},
        {"a/../../secret", "leaves its folder"},
        {"file:../x", "leaves its folder"},
        {"", "Empty file name"},
        {"http://example.com/a.png", "Only files"},
        {"file://otherhost/x", "another host"},
        {"file:///a%2", "Bad escape"},
        {"file:///a%00b", "Bad escape"},
    };
    for (const Case& c : cases) {
        const std::string message = ioErrorOf([&] { Files::resolve("/data", c.name); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << " -> " << message;
    }
}

TEST_F(FilesTest, ReadsWholeFilesAndRanges) {
    const auto all = Files::readAll(file("ten.bin"));
    EXPECT_EQ(std::string(all.begin(), all.end()), "0123456789");
    EXPECT_EQ(Files::readText(file("ten.bin")), "0123456789");
    const auto mid = Files::readRange(file("ten.bin"), 3, 4);
    EXPECT_EQ(std::string(mid.begin(), mid.end()), "3456");
    // Offset 10 is the end of the file, and an empty range may start there.
    EXPECT_TRUE(Files::readRange(file("ten.bin"), 10, 0).empty());
    EXPECT_EQ(Files::size(file("ten.bin")), 10u);
}

TEST_F(FilesTest, MissingFilesFoldersAndRangesPastTheEndAreClearErrors) {
    EXPECT_EQ(ioErrorOf([&] { Files::readAll(file("none.bin")); }), "File not found: " + file("none.bin"));
    EXPECT_NE(ioErrorOf([&] { Files::readAll(dir_.string()); }).find("it is a folder"), std::string::npos);
    // A pipe (nobody writing: opening or reading it would wait for ever) and
    // a device are refused at once, by every reader.
    ASSERT_EQ(::mkfifo(file("pipe.bin").c_str(), 0644), 0);
    for (const std::string& path : {file("pipe.bin"), std::string("/dev/zero")}) {
        for (const auto& read : std::vector<std::function<void()>>{
                 [&] { Files::readAll(path); }, [&] { Files::readRange(path, 0, 4); }, [&] { Files::size(path); }}) {
            EXPECT_EQ(ioErrorOf(read), "Cannot read " + path + ": it is not a regular file");
        }
    }
    // 8+3 ends at 11, one byte too far; 11+0 reads nothing but starts past the end; 1+UINT64_MAX
    // wraps round to 0, so a plain comparison of the sum with the size would let it through.
    for (auto [offset, length] : {std::pair<uint64_t, uint64_t>{8, 3}, {11, 0}, {1, UINT64_MAX}}) {
        const std::string message = ioErrorOf([&] { Files::readRange(file("ten.bin"), offset, length); });
        EXPECT_NE(message.find("runs past the end of " + file("ten.bin") + " (10 bytes)"), std::string::npos)
            << offset << "+" << length << ": " << message;
    }
}

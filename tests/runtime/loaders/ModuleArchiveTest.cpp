/*
 * Builds small module archives, reads them back and checks both the decoded members and the error
 * messages. A ModuleBuilder collects members with a name, a kind and bytes; readBack() writes them
 * as a zip file into a temporary folder and passes that file's bytes to ModuleArchive::read. The
 * failure tests use the same path through errorOf(), or hand manifest text or raw bytes straight
 * to the reader. What they guard is that a fault inside a module names the member it belongs to.
 */
#include "runtime/loaders/ModuleArchive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "runtime/Error.h"
#include "runtime/files/Files.h"
#include "tests/support/ModuleFiles.h"

namespace fs = std::filesystem;
using runtime::ModuleArchive;
using Kind = runtime::ModuleArchive::Kind;

namespace {

class ModuleArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("gulpo-module-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Each call writes to the same m.zip, so the members returned are those of the latest builder,
    // and a test may call this repeatedly.
    std::vector<ModuleArchive::Member> readBack(const testsupport::ModuleBuilder& builder) {
        const std::string path = (dir_ / "m.zip").string();
        builder.write(path);
        return ModuleArchive::read(runtime::Files::readAll(path));
    }
    // The message of the error reading the archive raises.
    std::string errorOf(const testsupport::ModuleBuilder& builder) {
        // A runtime::Error is turned into its message and other exceptions pass through to fail
        // the test. The text returned when nothing was raised matches no expected message, so a
        // missing error fails as well.
        try {
            readBack(builder);
        } catch (const runtime::Error& e) {
            return e.message();
        }
        return "(no error)";
    }
    fs::path dir_;
};

TEST_F(ModuleArchiveTest, EveryKindReadsBackInManifestOrder) {
    testsupport::ModuleBuilder b;
    b.add("Logo", Kind::PICTURE, testsupport::tinyPng())
        .add("__Title_FVG", Kind::VECTOR_IMAGE, testsupport::squareFvg())
        .add("Icons_fvl", Kind::IMAGE_LIBRARY, testsupport::squareFvl({"play"}))
        .addText("Labels_str", R"({"zeta": "Z", "alpha": "A"})")
        .add("Ping", Kind::SOUND, testsupport::tinyMp3())
        .add("Blob", Kind::BYTES, {1, 2, 3})
        .add("Badge", Kind::DISPLAYABLE, testsupport::squareFvg());
    const auto members = readBack(b);
    ASSERT_EQ(members.size(), 7u);
    const char* names[] = {"Logo", "__Title_FVG", "Icons_fvl", "Labels_str", "Ping", "Blob", "Badge"};
    // Comparing by index checks the order as well as the names: members come back as the manifest
    // lists them, whatever their kind.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(members[i].name, names[i]);
    ASSERT_TRUE(members[0].bitmap);
    EXPECT_EQ(members[0].bitmap->width(), 2);
    // Vector images stay as the bytes that were packed, while pictures and sounds arrive decoded.
    EXPECT_EQ(members[1].bytes, testsupport::squareFvg());
    // A text table keeps the order of its file.
    ASSERT_EQ(members[3].texts.size(), 2u);
    // "zeta" stands before "alpha" in the source, so a table kept in a sorted map would fail here.
    EXPECT_EQ(members[3].texts[0], (std::pair<std::string, std::string>("zeta", "Z")));
    ASSERT_TRUE(members[4].sound);
    EXPECT_GT(members[4].sound->length(), 50);
    EXPECT_EQ(members[5].bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(members[6].kind, Kind::DISPLAYABLE);
}

// These faults are found from the manifest text alone, so no archive is built. An entry that is no
// object has no name to report and is called by its position, as "#0".
TEST_F(ModuleArchiveTest, ManifestFaultsNameTheMember) {
    struct Case {
        const char* manifest;
        const char* expected;
    } cases[] = {
        {"{not json", "Module manifest is damaged"},
        {R"({"items": []})", "no \"members\" list"},
        {R"({"members": [{"name": "Logo", "kind": "picture"}]})", "Module member Logo: \"file\" is missing"},
        {R"({"members": [{"name": "Tune", "kind": "music", "file": "t"}]})",
         "Module member Tune: unknown kind \"music\""},
        {R"({"members": [{"name": "A", "kind": "bytes", "file": "a"}, {"name": "A", "kind": "bytes", "file": "b"}]})",
         "Module member A: the name is given twice"},
        {R"({"members": [3]})", "Module member #0: not a JSON object"},
    };
    for (const auto& c : cases) {
        // The message starts empty, so a manifest accepted by mistake fails the search below.
        std::string message;
        try {
            ModuleArchive::readManifest(c.manifest);
        } catch (const runtime::Error& e) {
            message = e.message();
        }
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.manifest << " gave: " << message;
    }
}

TEST_F(ModuleArchiveTest, ArchiveFaultsNameTheMember) {
    testsupport::ModuleBuilder missing;
    missing.add("Logo", Kind::PICTURE, testsupport::tinyPng());
    // The member stays listed in the manifest but its data is gone from the archive, which
    // separates this fault from a manifest without a "file" entry.
    missing.files.clear();
    EXPECT_NE(errorOf(missing).find("Module member Logo: the archive has no entry"), std::string::npos);

    testsupport::ModuleBuilder badPicture;
    badPicture.add("Logo", Kind::PICTURE, {1, 2, 3, 4});
    EXPECT_NE(errorOf(badPicture).find("Module member Logo: "), std::string::npos);

    testsupport::ModuleBuilder badSound;
    badSound.add("Ping", Kind::SOUND, std::vector<uint8_t>(100, 0));
    EXPECT_NE(errorOf(badSound).find("Module member Ping: "), std::string::npos);

    testsupport::ModuleBuilder badTable;
    // The table is valid JSON but its value is a number, and the message has to name the entry as
    // well as the member.
    badTable.addText("Labels_str", R"({"a": 1})");
    EXPECT_NE(errorOf(badTable).find("Module member Labels_str: text \"a\" is not a text"), std::string::npos);

    // The bytes open with the signature of a zip entry and then break off, so checking the first
    // four bytes would not be enough to refuse them. No member is known yet, so the error type is
    // all that is checked.
    const std::vector<uint8_t> notZip = {'P', 'K', 3, 4, 0, 0, 0};
    EXPECT_THROW(ModuleArchive::read(notZip), runtime::Error);
    EXPECT_THROW(ModuleArchive::read(std::vector<uint8_t>{}), runtime::Error);
}

}  // namespace

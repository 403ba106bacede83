/*
 * Drives the archive reader with small zip modules and checks what it returns or the exact
 * complaint it raises. A builder collects members and their data and writes a real zip to a
 * temporary folder, and the bytes read back from it go to the reader in memory. Well-formed
 * modules come straight from the builder. Faults are made either by bending the builder before it
 * writes or by overwriting header bytes in the finished zip. Size limits are probed from both
 * sides, with budgets one byte short and budgets that fit exactly.
 */
#include "runtime/loaders/ModuleArchive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "runtime/Error.h"
#include "runtime/files/Files.h"
#include "tests/support/ModuleFiles.h"

namespace fs = std::filesystem;
using runtime::ModuleArchive;
using Kind = runtime::ModuleArchive::Kind;

namespace {

class ModuleArchiveTest : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes running at the same time out of each
    // other's files.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("gulpo-module-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Each call writes to the same path, so only the latest zip is on disk. The returned vector is
    // a copy in memory, which lets a test keep several archives and patch them independently.
    std::vector<uint8_t> archive(const testsupport::ModuleBuilder& builder) {
        const std::string path = (dir_ / "m.zip").string();
        builder.write(path);
        return runtime::Files::readAll(path);
    }
    std::vector<ModuleArchive::Member> readBack(const testsupport::ModuleBuilder& builder) {
        return ModuleArchive::read(archive(builder));
    }
    // The message of the error reading the archive raises.
    static std::string errorOf(const std::vector<uint8_t>& bytes, uint64_t budget = ModuleArchive::MAX_DECODED_BYTES) {
        // Only runtime::Error is turned into text. Another exception type escapes and fails the
        // test, so these checks also pin the kind of error raised.
        try {
            ModuleArchive::read(bytes, budget);
        } catch (const runtime::Error& e) {
            return e.message();
        }
        // A marker rather than an empty string, so that a successful read can be told from an
        // error with an empty message.
        return "(no error)";
    }
    // Not static like the overload above, because building the archive needs the test's folder.
    std::string errorOf(const testsupport::ModuleBuilder& builder) { return errorOf(archive(builder)); }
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
    // Fatal on a mismatch, since the checks below index members 0 to 6.
    ASSERT_EQ(members.size(), 7u);
    const char* names[] = {"Logo", "__Title_FVG", "Icons_fvl", "Labels_str", "Ping", "Blob", "Badge"};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(members[i].name, names[i]);
    ASSERT_TRUE(members[0].bitmap);
    EXPECT_EQ(members[0].bitmap->width(), 2);
    // A vector image comes back as the bytes that went in, while the picture above comes back as a
    // bitmap.
    EXPECT_EQ(members[1].bytes, testsupport::squareFvg());
    // A text table keeps the order of its file.
    ASSERT_EQ(members[3].texts.size(), 2u);
    EXPECT_EQ(members[3].texts[0], (std::pair<std::string, std::string>("zeta", "Z")));
    ASSERT_TRUE(members[4].sound);
    EXPECT_GT(members[4].sound->length(), 50);
    EXPECT_EQ(members[5].bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(members[6].kind, Kind::DISPLAYABLE);
}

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
    // These manifests go to the parser directly, without a zip around them. If nothing is thrown,
    // the message stays empty, the search finds nothing and the case fails.
    for (const auto& c : cases) {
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
    // Drops the data but keeps the member list, so the manifest still names a file that the zip
    // does not contain.
    missing.files.clear();
    EXPECT_NE(errorOf(missing).find("Module member Logo: the archive has no entry"), std::string::npos);

    testsupport::ModuleBuilder badPicture;
    // Four bytes that are no picture. Only the member's name is checked here, as the rest of the
    // message is left open.
    badPicture.add("Logo", Kind::PICTURE, {1, 2, 3, 4});
    EXPECT_NE(errorOf(badPicture).find("Module member Logo: "), std::string::npos);

    testsupport::ModuleBuilder badSound;
    badSound.add("Ping", Kind::SOUND, std::vector<uint8_t>(100, 0));
    EXPECT_NE(errorOf(badSound).find("Module member Ping: "), std::string::npos);

    testsupport::ModuleBuilder badTable;
    badTable.addText("Labels_str", R"({"a": 1})");
    EXPECT_NE(errorOf(badTable).find("Module member Labels_str: text \"a\" is not a text"), std::string::npos);

    // A local header signature with three bytes after it, far short of the 30 bytes such a header
    // takes. This and the empty input must both end in the runtime's own error.
    const std::vector<uint8_t> notZip = {'P', 'K', 3, 4, 0, 0, 0};
    EXPECT_THROW(ModuleArchive::read(notZip), runtime::Error);
    EXPECT_THROW(ModuleArchive::read(std::vector<uint8_t>{}), runtime::Error);
}

// Header fields of the zip format, by offset in the local header and in
// the central directory's header.
struct ZipField {
    size_t local, central, width;
};
// The central header has one more two-byte field near its start, so each central offset here is
// the local one plus 2.
constexpr ZipField kFlags{6, 8, 2}, kMethod{8, 10, 2}, kCrc{14, 16, 4}, kStoredSize{18, 20, 4}, kSize{22, 24, 4};

// Sets `field` of entry `name` in both of its headers (or, with `rename`,
// overwrites the name itself in both).
void patchEntry(std::vector<uint8_t>& zip, const std::string& name, ZipField field, uint32_t value,
                const std::string& rename = "") {
    int patched = 0;
    // 46 is the fixed length of a central header, the longer of the two kinds, so this bound keeps
    // each header field and name read below inside the buffer.
    for (size_t at = 0; at + 46 + name.size() <= zip.size(); ++at) {
        const bool local = zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 3 && zip[at + 3] == 4;
        const bool central = zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 1 && zip[at + 3] == 2;
        if (!local && !central) continue;
        const size_t nameAt = at + (local ? 30 : 46);
        const size_t lengthAt = at + (local ? 26 : 28);
        // The name length is two bytes, low byte first. Comparing it before the text stops an
        // entry whose name merely begins with the wanted one from matching.
        if (size_t(zip[lengthAt] | zip[lengthAt + 1] << 8) != name.size() ||
            !std::equal(name.begin(), name.end(), zip.begin() + long(nameAt))) {
            continue;
        }
        if (!rename.empty()) {
            // The length field is not touched, so the new name must be exactly as long as the old.
            // A longer one would overwrite what follows it, and a shorter one would leave the old
            // tail. `field` and `value` are ignored on this path.
            std::copy(rename.begin(), rename.end(), zip.begin() + long(nameAt));
        } else {
            const size_t f = at + (local ? field.local : field.central);
            // Zip numbers are stored low byte first: method 99 with width 2 becomes 0x63, 0x00.
            for (size_t i = 0; i < field.width; ++i) zip[f + i] = uint8_t(value >> (8 * i));
        }
        ++patched;
    }
    // One local and one central header must have matched. Another count means that the name was
    // absent or not unique. The assertion leaves only this helper, so the calling test goes on
    // after a failure.
    ASSERT_EQ(patched, 2) << name;
}

TEST_F(ModuleArchiveTest, ArchiveFaultsNameTheirCauseAndEntry) {
    testsupport::ModuleBuilder two;
    two.add("Blob", Kind::BYTES, std::vector<uint8_t>(100, 7)).add("Pad", Kind::BYTES, std::vector<uint8_t>(100, 8));
    const std::vector<uint8_t> good = archive(two);
    // Shows that the unpatched archive reads without error, so each failure below comes from its
    // patch alone.
    ASSERT_EQ(errorOf(good), "(no error)");
    const std::string blob = two.members[0].file, pad = two.members[1].file;
    const std::string manifestTwin = "manifest.jsox";  // renamed to the real name below

    std::vector<uint8_t> bytes = good;
    // The data stays intact and only the recorded checksum changes, so the fault shows up when the
    // member's data is read, and the message names the member.
    patchEntry(bytes, blob, kCrc, 0x12345678);
    EXPECT_EQ(errorOf(bytes), "Module member Blob: entry \"" + blob + "\" is damaged: CRC error");

    bytes = good;
    patchEntry(bytes, blob, kMethod, 99);
    EXPECT_EQ(errorOf(bytes), "Module archive entry \"" + blob +
                                  "\" uses compression method 99; only stored (0) and deflated (8) entries are read");

    bytes = good;
    // Far more than the 100 bytes the entry holds. The byte count that ends the message depends on
    // the archive's layout, so it is not compared.
    patchEntry(bytes, pad, kStoredSize, 10000);
    EXPECT_NE(errorOf(bytes).find("Module archive entry \"" + pad +
                                  "\" declares 10000 bytes of data, but the archive holds "),
              std::string::npos)
        << errorOf(bytes);

    // Duplicates: the second entry renamed to the first's name.
    testsupport::ModuleBuilder same;
    same.add("A", Kind::BYTES, {1}).add("B", Kind::BYTES, {2});
    bytes = archive(same);
    // With a new name given, the flags field and the 0 are only placeholders. B's own file name is
    // now gone from the zip, yet the duplicate must be what is reported.
    patchEntry(bytes, same.members[1].file, kFlags, 0, same.members[0].file);
    EXPECT_EQ(errorOf(bytes), "Module archive holds two entries named \"" + same.members[0].file + "\"");
    testsupport::ModuleBuilder manifests;
    manifests.add("A", Kind::BYTES, {1});
    // Added to the files only, so the manifest does not mention it. The twin name has the same 13
    // characters as the real one, which the renaming needs.
    manifests.files.emplace_back(manifestTwin, std::vector<uint8_t>{'{', '}'});
    bytes = archive(manifests);
    patchEntry(bytes, manifestTwin, kFlags, 0, "manifest.json");
    EXPECT_EQ(errorOf(bytes), "Module archive holds two entries named \"manifest.json\"");

    // An entry whose name is marked UTF-8 but is not, referenced or not.
    testsupport::ModuleBuilder odd = same;
    odd.files.emplace_back("odd-X.bin", std::vector<uint8_t>{3});
    bytes = archive(odd);
    // 0x800 is the flag bit that marks a name as UTF-8. It is set first because the next call
    // changes the name this search relies on. The byte 0xff occurs nowhere in valid UTF-8.
    patchEntry(bytes, "odd-X.bin", kFlags, 0x800);
    patchEntry(bytes, "odd-X.bin", kFlags, 0, "odd-\xff.bin");
    EXPECT_NE(errorOf(bytes).find(": the name is marked UTF-8 but is not"), std::string::npos) << errorOf(bytes);

    // The manifest above its limit is named as such.
    testsupport::ModuleBuilder big;
    big.add("A", Kind::BYTES, {1});
    std::string manifest = ModuleArchive::manifestText(big.members);
    // Spaces after the opening brace leave the JSON valid, so size is the only thing wrong: 5 MB
    // of padding against a limit of 4 MB.
    manifest.insert(1, std::string(5u << 20, ' '));
    big.files.emplace_back(manifestTwin, std::vector<uint8_t>(manifest.begin(), manifest.end()));
    big.members.clear();  // the builder's own manifest goes under another name
    bytes = archive(big);
    // The builder's manifest has to move away first. In the opposite order both entries would be
    // called manifest.json, four headers would match, and patchEntry would fail.
    patchEntry(bytes, "manifest.json", kFlags, 0, "manifest.jsoy");
    patchEntry(bytes, manifestTwin, kFlags, 0, "manifest.json");
    EXPECT_EQ(errorOf(bytes),
              "Module manifest.json is " + std::to_string(manifest.size()) + " bytes, above the limit of 4 MB");
}

TEST_F(ModuleArchiveTest, AFileNameWithAnEscapedNulIsRefused) {
    std::string message;
    try {
        // In the raw string the escape reaches the JSON parser, which turns it into a real NUL.
        // Code treating the name as a C string would see just "blob.bin" and could pick a
        // different entry.
        ModuleArchive::readManifest(
            R"({"members": [{"name": "Blob", "kind": "bytes", "file": "blob.bin\u0000junk"}]})");
    } catch (const runtime::Error& e) {
        message = e.message();
    }
    EXPECT_EQ(message, "Module member Blob: \"file\" holds a NUL character");
}

TEST_F(ModuleArchiveTest, EntriesAboveTheArchiveLimitAreRefusedBeforeTheyAreRead) {
    // A 10-byte entry declaring itself a byte over the limit, in both headers.
    testsupport::ModuleBuilder b;
    b.add("Huge", Kind::BYTES, std::vector<uint8_t>(10, 1));
    std::vector<uint8_t> bytes = archive(b);
    // Only the declared size changes, to 268435457, which still fits the four-byte field. With ten
    // real bytes behind it, the refusal can come from the declaration alone.
    patchEntry(bytes, b.members[0].file, kSize, uint32_t(ModuleArchive::MAX_TOTAL_BYTES + 1));
    EXPECT_EQ(errorOf(bytes),
              "Module member Huge: entry \"" + b.members[0].file + "\" passes the module's limit of 256 MB of entries");
}

TEST_F(ModuleArchiveTest, DecodedSizesCountAgainstOneBudgetAndSharedEntriesDecodeOnce) {
    // A 2x2 picture decodes to 16 bytes; many members naming one entry share it.
    testsupport::ModuleBuilder shared;
    shared.add("P0", Kind::PICTURE, testsupport::tinyPng());
    for (int i = 1; i < 256; ++i) {
        // The copy keeps the file of P0 and changes only the name, because a repeated name would
        // be refused.
        ModuleArchive::Member m = shared.members[0];
        m.name = "P" + std::to_string(i);
        shared.members.push_back(m);
    }
    // The budget of 16 pays for exactly one decode. Decoding the entry a second time would need 32
    // and fail the load.
    const auto members = ModuleArchive::read(archive(shared), 16);
    ASSERT_EQ(members.size(), 256u);
    for (const auto& m : members) EXPECT_EQ(m.bitmap, members[0].bitmap) << m.name;

    // Distinct pictures each count; the member that passes fails the load.
    testsupport::ModuleBuilder three;
    three.add("P0", Kind::PICTURE, testsupport::tinyPng())
        .add("P1", Kind::PICTURE, testsupport::tinyPng())
        .add("P2", Kind::PICTURE, testsupport::tinyPng());
    // P0 and P1 bring the total to 32, and P2 would make it 48, one over the budget. Equal content
    // does not help, since the three are separate entries. A budget of 48 passes below, so the
    // limit itself is allowed.
    EXPECT_EQ(errorOf(archive(three), 47),
              "Module member P2: decoding it passes the module's limit of 47 bytes decoded");
    EXPECT_EQ(errorOf(archive(three), 48), "(no error)");

    // Each copy of bytes counts; so do sound frames at the mixer's rate and
    // the texts of a table.
    struct Case {
        testsupport::ModuleBuilder module;
        uint64_t budget;
        std::string failing;
    };
    testsupport::ModuleBuilder bytesTwice;
    bytesTwice.add("B0", Kind::BYTES, std::vector<uint8_t>(100, 1));
    // Both members name one entry, but unlike pictures they are charged separately: 100 + 100 =
    // 200, one more than the 199 allowed.
    bytesTwice.members.push_back(bytesTwice.members[0]);
    bytesTwice.members[1].name = "B1";
    testsupport::ModuleBuilder sound;
    sound.add("Ping", Kind::SOUND, testsupport::tinyMp3());
    testsupport::ModuleBuilder texts;
    // Keys count as well as values: 2 bytes of keys and 8 of values make 10, on top of the fixed
    // cost of two entries. So 9 fails and 10 passes.
    texts.addText("Labels_str", R"({"a": "1234", "b": "5678"})");
    const std::vector<Case> cases = {
        {bytesTwice, 199, "B1"},
        {sound, 4410 * 8 / 2, "Ping"},
        {texts, 2 * ModuleArchive::TEXT_ENTRY_COST + 9, "Labels_str"},
    };
    for (const Case& c : cases) {
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(errorOf(archive(c.module), c.budget).rfind("Module member " + c.failing + ": decoding it passes", 0),
                  0u)
            << c.failing << ": " << errorOf(archive(c.module), c.budget);
    }
    EXPECT_EQ(errorOf(archive(texts), 2 * ModuleArchive::TEXT_ENTRY_COST + 10), "(no error)");
}

TEST_F(ModuleArchiveTest, TextTablesStopAtTheFirstValueThatIsNotAText) {
    // About a million brackets that are never closed. Reading on would end in a syntax error or
    // very deep nesting, so the expected message shows that reading stopped at the first bracket.
    const std::string deep = R"({"a": )" + std::string(1u << 20, '[');
    struct Case {
        std::string json;
        std::string expected;
    } cases[] = {
        {deep, "Module member T_str: text \"a\" is not a text"},
        {R"({"a": {"b": "c"}})", "Module member T_str: text \"a\" is not a text"},
        {R"(["a"])", "Module member T_str: the text table is not a JSON object"},
        {R"({"a": "x", )", "Module member T_str: the text table is not JSON: "},
    };
    for (const Case& c : cases) {
        testsupport::ModuleBuilder b;
        b.addText("T_str", c.json);
        // Only the start is compared, because the parser's own words may follow. The case label is
        // cut to 20 characters to keep the huge input out of a failure report.
        EXPECT_EQ(errorOf(b).substr(0, c.expected.size()), c.expected) << c.json.substr(0, 20);
    }
    // A key given twice keeps its first place and its last text.
    testsupport::ModuleBuilder twice;
    twice.addText("T_str", R"({"a": "1", "b": "2", "a": "3"})");
    using Texts = std::vector<std::pair<std::string, std::string>>;
    // The second "a" replaces "1" with "3" in place, and "b" stays second.
    EXPECT_EQ(readBack(twice)[0].texts, (Texts{{"a", "3"}, {"b", "2"}}));
}

}  // namespace

/*
 * Reads a module, a zip archive whose manifest.json lists members by name, kind and file, into
 * decoded members, and writes such archives. read first walks the zip directory itself, then opens
 * the same bytes with libzip, reads the manifest and decodes the entries in manifest order. Two
 * budgets run through that loop, one for the size of the entries and one for what decoding makes
 * of them. The first fault throws, so a caller gets the full list or none. writeFile goes the
 * other way, with the same table of kind names.
 */
#include "runtime/loaders/ModuleArchive.h"

#include <zip.h>

#include <glib.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "runtime/Error.h"
#include "runtime/files/IOError.h"
#include "runtime/audio/Sound.h"
#include "runtime/image/ImageDecoder.h"

namespace runtime {
namespace {

constexpr const char* kManifest = "manifest.json";

// Discarding closes the archive without saving. For read there is nothing to save; in writeFile an
// error on the way drops the additions instead of writing part of them.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Used in both directions: readManifest finds a kind by its text, kindName a text by its kind.
// Changing a text makes manifests that use the old one unreadable.
const std::pair<const char*, ModuleArchive::Kind> kKinds[] = {
    {"picture", ModuleArchive::Kind::PICTURE},
    {"vector-image", ModuleArchive::Kind::VECTOR_IMAGE},
    {"image-library", ModuleArchive::Kind::IMAGE_LIBRARY},
    {"text-table", ModuleArchive::Kind::TEXT_TABLE},
    {"sound", ModuleArchive::Kind::SOUND},
    {"bytes", ModuleArchive::Kind::BYTES},
    {"displayable", ModuleArchive::Kind::DISPLAYABLE},
};

// decodeMember recognises finished messages by the words "Module member " at their start, so the
// wording here and the test there must change together.
Error memberError(const ModuleArchive::Member& m, const std::string& what) {
    return Error("Module member " + (m.name.empty() ? std::string("(unnamed)") : m.name) + ": " + what);
}

// The name is looked up first so that a fault in another field can say which member it concerns.
// An entry without a usable name is called by its place, counted from 0, such as "#2". The
// is_string tests come before get_ref, which throws the JSON library's own exception for another
// type.
std::string textField(const nlohmann::json& entry, const char* key, size_t index) {
    std::string name = "#" + std::to_string(index);
    auto n = entry.find("name");
    if (n != entry.end() && n->is_string() && n->get_ref<const std::string&>().find('\0') == std::string::npos) {
        name = n->get<std::string>();
    }
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        throw Error("Module member " + name + ": \"" + key + "\" is missing or not a text");
    }
    // An escaped NUL would cut the text short where it is used as a C string.
    if (it->get_ref<const std::string&>().find('\0') != std::string::npos) {
        throw Error("Module member " + name + ": \"" + key + "\" holds a NUL character");
    }
    return it->get<std::string>();
}

// ---- the central directory, checked before libzip opens it -----------------------
// libzip refuses these faults with a message that names neither the fault's
// entry nor, at times, the fault ("File already exists", "Not a zip
// archive"); a walk over the directory names both.

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Put together from single bytes, so neither alignment nor the machine's byte order matters. The
// upper half is made unsigned before the shift, which could otherwise reach the sign bit of an
// int.
uint32_t le32(const uint8_t* p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }

void checkDirectory(const uint8_t* bytes, size_t size) {
    constexpr size_t kEnd = 22;  // end-of-directory record, before its comment
    if (size < kEnd) throw Error("Module is not a zip archive: it is " + std::to_string(size) + " bytes long");
    // size stands for "not found", as a record that is found starts at least 22 bytes before it.
    size_t end = size;
    // Searches backwards, because a comment of up to 65535 bytes may follow the record. For 100
    // bytes the first place tried is 78, the last where 22 bytes fit. at-- compares before it
    // decrements, so offset 0 is still tried and the loop then ends.
    for (size_t at = size - kEnd + 1; at-- > 0 && size - at <= kEnd + 65535;) {
        if (le32(bytes + at) == 0x06054b50) {
            end = at;
            break;
        }
    }
    if (end == size) throw Error("Module is not a zip archive: it has no end of central directory");
    const uint16_t count = le16(bytes + end + 10);
    const uint32_t dirSize = le32(bytes + end + 12), dirStart = le32(bytes + end + 16);
    if (count == 0xFFFF || dirStart == 0xFFFFFFFF) return;  // a zip64 archive: libzip checks it
    // Added in 64 bits, so that two large 32-bit values cannot wrap to a small sum and pass.
    if (uint64_t{dirStart} + dirSize > end) throw Error("Module is not a zip archive: its directory lies outside it");
    const uint64_t dirEnd = uint64_t{dirStart} + dirSize;
    std::set<std::string> names;
    uint64_t at = dirStart;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string index = "Module archive entry #" + std::to_string(i);
        // The fixed 46 bytes of an entry have to fit before its fields are read; the name, whose
        // length is one of those fields, is checked next.
        if (at + 46 > dirEnd || le32(bytes + at) != 0x02014b50) throw Error(index + ": the directory is damaged");
        const uint8_t* e = bytes + at;
        const uint16_t flags = le16(e + 8), method = le16(e + 10), nameLength = le16(e + 28);
        const uint32_t stored = le32(e + 20), local = le32(e + 42);
        if (at + 46 + nameLength > dirEnd) throw Error(index + ": the directory is damaged");
        const std::string name(reinterpret_cast<const char*>(e + 46), nameLength);
        // Bit 0x800 marks a name as UTF-8. Names without it are not checked here.
        if ((flags & 0x800) && !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
            throw Error(index + ": the name is marked UTF-8 but is not");
        }
        const std::string entry = "Module archive entry \"" + name + "\"";
        // Members refer to entries by name, so a repeated name would leave open which entry is
        // meant. The comparison is by exact bytes: "a.png" and "A.png" are two names.
        if (!names.insert(name).second) throw Error("Module archive holds two entries named \"" + name + "\"");
        if (method != 0 && method != 8) {
            throw Error(entry + " uses compression method " + std::to_string(method) +
                        "; only stored (0) and deflated (8) entries are read");
        }
        // 0xFFFFFFFF means that the real value stands in a zip64 field, so these checks do not
        // apply to such an entry.
        if (stored != 0xFFFFFFFF && local != 0xFFFFFFFF) {
            // dirStart lies inside the buffer, so a header of 30 bytes that ends at or before it
            // can be read in bounds.
            if (uint64_t{local} + 30 > dirStart || le32(bytes + local) != 0x04034b50) {
                throw Error(entry + " has no local header at byte " + std::to_string(local));
            }
            // The local header has its own name and extra lengths, which can differ from the
            // directory's. With local at 0, a name of 8 bytes and no extra field, the data starts
            // at 38; with dirStart at 100 that leaves room for 62 bytes.
            const uint64_t data = uint64_t{local} + 30 + le16(bytes + local + 26) + le16(bytes + local + 28);
            const uint64_t room = data <= dirStart ? dirStart - data : 0;
            if (stored > room) {
                throw Error(entry + " declares " + std::to_string(stored) + " bytes of data, but the archive holds " +
                            std::to_string(room) + " there");
            }
        }
        // Steps over the name, the extra field and the comment. The sum is not checked here,
        // because the next round tests it against dirEnd before reading.
        at += 46 + nameLength + le16(e + 30) + le16(e + 32);
    }
}

// ---- entries -------------------------------------------------------------------

// Reads the entry `st` whole and checks it against its CRC; `what` starts
// the messages ("Module member Logo: entry \"logo.png\"").
std::vector<uint8_t> readEntry(zip_t* zip, const zip_stat_t& st, const std::string& what) {
    ZipFilePtr file(zip_fopen_index(zip, st.index, 0));
    if (!file) throw Error(what + " cannot be opened: " + zip_strerror(zip));
    // Allocates the size the archive declares, so the caller must hold st.size against its limit
    // first, as read does for the manifest and for each member.
    std::vector<uint8_t> bytes(st.size);
    zip_int64_t got = bytes.empty() ? 0 : zip_fread(file.get(), bytes.data(), bytes.size());
    if (got < 0 || static_cast<uint64_t>(got) != bytes.size()) {
        throw Error(what + " is damaged: " + (got < 0 ? zip_file_strerror(file.get()) : "it ends early"));
    }
    // The CRC is checked when the data ends: read on to the end.
    uint8_t more = 0;
    // One more byte tells three cases apart: 0 is the end of the data, 1 means there is more than
    // declared, and a negative result is an error such as a wrong CRC.
    got = zip_fread(file.get(), &more, 1);
    if (got != 0) {
        throw Error(what + " is damaged: " + (got < 0 ? zip_file_strerror(file.get()) : "it is longer than declared"));
    }
    return bytes;
}

// Empty when the archive has no entry of that name. A found entry may still lack its size, so
// callers test valid for ZIP_STAT_SIZE before they use it.
std::optional<zip_stat_t> locate(zip_t* zip, const std::string& file) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip, file.c_str(), ZIP_FL_ENC_UTF_8, &st) != 0) return std::nullopt;
    return st;
}

// ---- decoding ------------------------------------------------------------------

// What is left of the module's decoded budget; passing it fails the member.
class DecodeBudget {
public:
    explicit DecodeBudget(uint64_t bytes) : left_(bytes), all_(bytes) {}
    void charge(const ModuleArchive::Member& m, uint64_t cost) {
        // Compared before subtracting: left_ is unsigned and would wrap to a huge budget.
        if (cost > left_) fail(m);
        left_ -= cost;
    }
    // Called from outside as well, for a sound whose decoder stops at the limit before there is a
    // cost to charge.
    [[noreturn]] void fail(const ModuleArchive::Member& m) const {
        throw memberError(m, "decoding it passes the module's limit of " + std::to_string(all_) + " bytes decoded");
    }
    uint64_t left() const { return left_; }

private:
    uint64_t left_;
    uint64_t all_;
};

// Adds the same terms that TextTableReader::string charges, so a shared copy is measured like the
// first table. A key repeated in the JSON is charged each time there, but counts once here.
uint64_t textsCost(const std::vector<std::pair<std::string, std::string>>& texts) {
    uint64_t cost = 0;
    for (const auto& [key, text] : texts) cost += key.size() + text.size() + ModuleArchive::TEXT_ENTRY_COST;
    return cost;
}

// Reads a text table as it is parsed: an object of texts and nothing else.
// Anything else stops the parse at once, so that nesting builds nothing.
class TextTableReader : public nlohmann::json::json_sax_t {
public:
    TextTableReader(const ModuleArchive::Member& m, DecodeBudget& budget) : member_(m), budget_(budget) {}

    bool null() override { return notText(); }
    bool boolean(bool) override { return notText(); }
    bool number_integer(number_integer_t) override { return notText(); }
    bool number_unsigned(number_unsigned_t) override { return notText(); }
    bool number_float(number_float_t, const string_t&) override { return notText(); }
    bool binary(binary_t&) override { return notText(); }
    bool string(string_t& text) override {
        // Depth 1 is the inside of the outer object. A lone text as the whole document arrives at
        // depth 0 and is refused.
        if (depth_ != 1) return notText();
        // Charged before the text is stored, so a table that passes the limit stops growing there.
        // The charge for a value that is later replaced is not given back.
        budget_.charge(member_, key_.size() + text.size() + ModuleArchive::TEXT_ENTRY_COST);
        // index_ maps a key to its place in texts. {"a":"1","b":"2","a":"3"} gives a = 3, then b =
        // 2, in order of first appearance.
        auto [at, fresh] = index_.emplace(key_, texts.size());
        if (fresh) texts.emplace_back(key_, std::move(text));
        else texts[at->second].second = std::move(text);  // a later value replaces, in the first place
        return true;
    }
    // The outer object finds depth_ at 0 and is let in; an object inside it finds 1 and ends in
    // notText.
    bool start_object(std::size_t) override { return depth_++ == 0 || notText(); }
    bool key(string_t& key) override {
        key_ = key;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override { return notText(); }
    bool end_array() override { return true; }
    // Throws instead of returning false, because decodeMember does not look at the result of
    // sax_parse.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        throw memberError(member_, std::string("the text table is not JSON: ") + e.what());
    }

    std::vector<std::pair<std::string, std::string>> texts;

private:
    // Does not return; the bool lets the callbacks write "return notText()". At depth 0 the
    // document itself is at fault, as with 5 or [1]. Deeper down key_ is the last key read, so
    // {"a": 5} is reported as text "a".
    bool notText() {
        if (depth_ == 0) throw memberError(member_, "the text table is not a JSON object");
        throw memberError(member_, "text \"" + key_ + "\" is not a text");
    }
    // Both are references, so the member and the budget have to outlive the reader; decodeMember
    // keeps it as a local.
    const ModuleArchive::Member& member_;
    DecodeBudget& budget_;
    int depth_ = 0;
    std::string key_;
    std::map<std::string, size_t> index_;
};

void decodeMember(ModuleArchive::Member& m, std::vector<uint8_t> bytes, DecodeBudget& budget) {
    using Kind = ModuleArchive::Kind;
    try {
        switch (m.kind) {
            case Kind::PICTURE:
                // One picture is at most ImageDecoder::MaxPixels; it is
                // counted as soon as it is decoded.
                m.bitmap = ImageDecoder::decode(bytes);
                // Four bytes a pixel: 100 by 50 costs 20000. The sides are widened first, so the
                // product is formed in 64 bits.
                budget.charge(m, uint64_t(m.bitmap->width()) * uint64_t(m.bitmap->height()) * 4);
                break;
            case Kind::SOUND:
                // Held as stereo floats at the mixer's rate; the decoder stops
                // as soon as the sound would pass what is left.
                try {
                    // The limit is in frames of two floats: with 4-byte floats, 800 bytes left
                    // allow 100 frames.
                    m.sound = Sound::fromMP3(bytes.data(), bytes.size(), budget.left() / (2 * sizeof(float)));
                } catch (const RangeError&) {
                    budget.fail(m);
                }
                budget.charge(m, m.sound->frames() * 2 * sizeof(float));
                break;
            case Kind::TEXT_TABLE: {
                TextTableReader reader(m, budget);
                nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &reader);
                m.texts = std::move(reader.texts);
                break;
            }
            default:
                // Kinds without a decoder here, such as VECTOR_IMAGE, keep the bytes of their
                // entry. The charge comes first because the move below empties the vector.
                budget.charge(m, bytes.size());
                m.bytes = std::move(bytes);
                break;
        }
    } catch (const Error& e) {
        // rfind from position 0 tests just the start. A message that already names its member
        // passes unchanged; without this test the prefix would stand there twice.
        if (e.message().rfind("Module member ", 0) == 0) throw;
        throw memberError(m, e.message());
    }
}

// A later member naming an entry an earlier one decoded as the same kind
// shares what was decoded: pictures and sounds themselves, copies of texts
// and bytes (each copy counted).
void shareDecoded(ModuleArchive::Member& m, const ModuleArchive::Member& first, DecodeBudget& budget) {
    // No charge for these two, as no second picture or sound is made.
    m.bitmap = first.bitmap;
    m.sound = first.sound;
    // Both charges come before the copies below, so a copy that passes the budget is never made.
    if (!first.texts.empty()) budget.charge(m, textsCost(first.texts));
    budget.charge(m, first.bytes.size());
    m.texts = first.texts;
    m.bytes = first.bytes;
}

}  // namespace

const char* ModuleArchive::kindName(Kind kind) {
    for (const auto& [name, k] : kKinds) {
        if (k == kind) return name;
    }
    // Reached for a Kind that has no row in kKinds.
    return "bytes";
}

std::vector<ModuleArchive::Member> ModuleArchive::readManifest(const std::string& json) {
    nlohmann::json manifest;
    try {
        manifest = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& e) {
        throw Error(std::string("Module manifest is damaged: ") + e.what());
    }
    // The order matters: [] throws the JSON library's own exception on an array, and would add a
    // "members" key to an object that has none.
    if (!manifest.is_object() || !manifest.contains("members") || !manifest["members"].is_array()) {
        throw Error("Module manifest is damaged: it has no \"members\" list");
    }
    const auto& list = manifest["members"];
    if (list.size() > MAX_MEMBERS) throw Error("Module manifest lists too many members");
    std::vector<Member> members;
    std::set<std::string> names;
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& entry = list[i];
        if (!entry.is_object()) throw Error("Module member #" + std::to_string(i) + ": not a JSON object");
        Member m;
        m.name = textField(entry, "name", i);
        const std::string kind = textField(entry, "kind", i);
        m.file = textField(entry, "file", i);
        bool known = false;
        for (const auto& [text, k] : kKinds) {
            if (kind == text) {
                m.kind = k;
                known = true;
            }
        }
        if (!known) throw memberError(m, "unknown kind \"" + kind + "\"");
        // Names must differ, but files may repeat: several members can point to one entry.
        if (!names.insert(m.name).second) throw memberError(m, "the name is given twice");
        members.push_back(std::move(m));
    }
    return members;
}

std::vector<ModuleArchive::Member> ModuleArchive::read(const uint8_t* bytes, size_t size, uint64_t maxDecodedBytes) {
    checkDirectory(bytes, size);
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the bytes with the caller. libzip reads straight from them until zip is closed
    // at the end of this function, so they must stay valid that long.
    zip_source_t* source = zip_source_buffer_create(bytes, size, 0, &error);
    if (!source) throw Error("Module is not a zip archive: " + std::string(zip_error_strerror(&error)));
    ZipPtr zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip) {
        // zip_open_from_source takes over the source only when it succeeds, so after a failure it
        // is freed here.
        zip_source_free(source);
        // Copied into a string first, because zip_error_fini may free the text behind the pointer.
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw Error("Module is not a zip archive: " + why);
    }
    zip_error_fini(&error);

    const std::optional<zip_stat_t> manifest = locate(zip.get(), kManifest);
    if (!manifest || !(manifest->valid & ZIP_STAT_SIZE)) throw Error("Module has no manifest.json");
    if (manifest->size > MAX_MANIFEST_BYTES) {
        throw Error("Module manifest.json is " + std::to_string(manifest->size) + " bytes, above the limit of " +
                    std::to_string(MAX_MANIFEST_BYTES >> 20) + " MB");
    }
    const std::vector<uint8_t> manifestBytes = readEntry(zip.get(), *manifest, "Module manifest.json");
    std::vector<Member> members = readManifest(std::string(manifestBytes.begin(), manifestBytes.end()));

    // Each entry is read and decoded once, however many members name it.
    uint64_t entryBudget = MAX_TOTAL_BYTES;
    DecodeBudget decodeBudget(maxDecodedBytes);
    // The kind is part of the key, since one file gives different results as a picture and as
    // bytes. Named under both kinds, it is read twice and counts twice against entryBudget.
    std::map<std::pair<std::string, Kind>, size_t> firstOf;
    for (size_t i = 0; i < members.size(); ++i) {
        Member& m = members[i];
        // If members 0 and 2 both name logo.png as a picture, emplace keeps index 0 and member 2
        // takes over from members[0]. That earlier member is complete by then, as a failed decode
        // would have thrown.
        const auto [first, fresh] = firstOf.emplace(std::make_pair(m.file, m.kind), i);
        if (!fresh) {
            shareDecoded(m, members[first->second], decodeBudget);
            continue;
        }
        const std::optional<zip_stat_t> st = locate(zip.get(), m.file);
        if (!st) throw memberError(m, "the archive has no entry \"" + m.file + "\"");
        // entryBudget shrinks with each entry read, so the limit holds for their sum. Testing
        // before the subtraction keeps it from wrapping.
        if (!(st->valid & ZIP_STAT_SIZE) || st->size > entryBudget) {
            throw memberError(m, "entry \"" + m.file + "\" passes the module's limit of " +
                                     std::to_string(MAX_TOTAL_BYTES >> 20) + " MB of entries");
        }
        entryBudget -= st->size;
        decodeMember(m, readEntry(zip.get(), *st, "Module member " + m.name + ": entry \"" + m.file + "\""),
                     decodeBudget);
    }
    return members;
}

std::string ModuleArchive::manifestText(const std::vector<Member>& members) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Member& m : members) {
        // Each inner pair starts with a text, which makes the library build an object.
        // ordered_json keeps name, kind and file in this order; the plain json type would sort
        // them.
        list.push_back({{"name", m.name}, {"kind", kindName(m.kind)}, {"file", m.file}});
    }
    nlohmann::ordered_json manifest;
    manifest["members"] = std::move(list);
    return manifest.dump(2);
}

void ModuleArchive::writeFile(const std::string& path, const std::vector<Member>& members,
                              const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    int code = 0;
    // ZIP_TRUNCATE starts an existing archive over as empty. The new contents reach the disk in
    // zip_close.
    zip_t* raw = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!raw) throw IOError("Cannot write " + path);
    ZipPtr zip(raw);
    // libzip reads the buffers at zip_close, so they must outlive it.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> all = files;
    const std::string manifest = manifestText(members);
    // Added last, so that with ZIP_FL_OVERWRITE the generated manifest replaces an entry of that
    // name in `files`.
    all.emplace_back(kManifest, std::vector<uint8_t>(manifest.begin(), manifest.end()));
    for (const auto& [name, data] : all) {
        zip_source_t* src = zip_source_buffer(zip.get(), data.data(), data.size(), 0);
        if (!src || zip_file_add(zip.get(), name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // zip_file_add takes over the source only on success; after a failure it still has to
            // be freed here.
            if (src) zip_source_free(src);
            throw IOError("Cannot write " + path + ": " + zip_strerror(zip.get()));
        }
    }
    // When zip_close fails the archive stays open: its error text can still be read, and ZipCloser
    // then discards it. After success the pointer has to be released, or ZipCloser would free it a
    // second time.
    if (zip_close(zip.get()) != 0) throw IOError("Cannot write " + path + ": " + zip_strerror(zip.get()));
    (void)zip.release();  // zip_close freed it
}

}  // namespace runtime

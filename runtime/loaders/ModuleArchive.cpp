/*
 * Reads a module from a zip held in memory and writes one to disk. Reading takes the manifest
 * first, turns it into members that have no content yet, then fills each from its archive entry in
 * manifest order while one byte budget shrinks across them. A problem at any step throws, so the
 * caller gets the full list or nothing. Writing builds the manifest from the members and stores it
 * beside the given files; it does not check that the two agree.
 */
#include "runtime/loaders/ModuleArchive.h"

#include <zip.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "runtime/Error.h"
#include "runtime/files/IOError.h"
#include "runtime/image/ImageDecoder.h"

namespace runtime {
namespace {

constexpr const char* kManifest = "manifest.json";

struct ZipCloser {
    // Discarding closes the archive without saving, so a write abandoned by an exception leaves
    // the target path as it was.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Used in both directions, by readManifest() and kindName(). A new kind needs a row here, or
// manifests naming it are refused and kindName() calls it "bytes".
const std::pair<const char*, ModuleArchive::Kind> kKinds[] = {
    {"picture", ModuleArchive::Kind::PICTURE},
    {"vector-image", ModuleArchive::Kind::VECTOR_IMAGE},
    {"image-library", ModuleArchive::Kind::IMAGE_LIBRARY},
    {"text-table", ModuleArchive::Kind::TEXT_TABLE},
    {"sound", ModuleArchive::Kind::SOUND},
    {"bytes", ModuleArchive::Kind::BYTES},
    {"displayable", ModuleArchive::Kind::DISPLAYABLE},
};

// decodeMember() recognises finished messages by the words "Module member ", so the two must
// change together.
Error memberError(const ModuleArchive::Member& m, const std::string& what) {
    return Error("Module member " + (m.name.empty() ? std::string("(unnamed)") : m.name) + ": " + what);
}

// An empty text counts as missing. The error uses the member's name if it has one, else its
// position from 0: a nameless third entry is reported as "#2".
std::string textField(const nlohmann::json& entry, const char* key, size_t index) {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        std::string name = "#" + std::to_string(index);
        auto n = entry.find("name");
        if (n != entry.end() && n->is_string()) name = n->get<std::string>();
        throw Error("Module member " + name + ": \"" + key + "\" is missing or not a text");
    }
    return it->get<std::string>();
}

// Reads one entry whole, refusing sizes above what is left of the budget.
std::vector<uint8_t> readEntry(zip_t* zip, const ModuleArchive::Member& m, uint64_t& budget) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip, m.file.c_str(), ZIP_FL_ENC_UTF_8, &st) != 0) {
        throw memberError(m, "the archive has no entry \"" + m.file + "\"");
    }
    // The stated size is checked before the buffer is allocated. With 256 MiB to start and 200 MiB
    // already read, an entry of 57 MiB is refused. An entry that two members share is charged
    // twice.
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > budget) throw memberError(m, "entry \"" + m.file + "\" is too large");
    budget -= st.size;
    // Opened by the index that zip_stat found, so the entry read is the one just measured.
    ZipFilePtr file(zip_fopen_index(zip, st.index, 0));
    if (!file) throw memberError(m, "entry \"" + m.file + "\" cannot be opened: " + zip_strerror(zip));
    std::vector<uint8_t> bytes(st.size);
    // An empty entry skips the read and passes the check below as 0 of 0 bytes, giving an empty
    // vector.
    zip_int64_t got = bytes.empty() ? 0 : zip_fread(file.get(), bytes.data(), bytes.size());
    if (got < 0 || static_cast<uint64_t>(got) != bytes.size()) {
        throw memberError(m, "entry \"" + m.file + "\" is damaged");
    }
    return bytes;
}

std::vector<std::pair<std::string, std::string>> readTextTable(const ModuleArchive::Member& m,
                                                               const std::vector<uint8_t>& bytes) {
    // The ordered variant keeps the keys as the file lists them; plain nlohmann::json would sort
    // them.
    nlohmann::ordered_json table;
    try {
        table = nlohmann::ordered_json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception& e) {
        throw memberError(m, std::string("the text table is not JSON: ") + e.what());
    }
    if (!table.is_object()) throw memberError(m, "the text table is not a JSON object");
    std::vector<std::pair<std::string, std::string>> texts;
    for (auto& [key, value] : table.items()) {
        if (!value.is_string()) throw memberError(m, "text \"" + key + "\" is not a text");
        texts.emplace_back(key, value.get<std::string>());
    }
    return texts;
}

void decodeMember(ModuleArchive::Member& m, std::vector<uint8_t> bytes) {
    using Kind = ModuleArchive::Kind;
    try {
        switch (m.kind) {
            case Kind::PICTURE: m.bitmap = ImageDecoder::decode(bytes); break;
            case Kind::SOUND: m.sound = Sound::fromMP3(bytes); break;
            case Kind::TEXT_TABLE: m.texts = readTextTable(m, bytes); break;
            default: m.bytes = std::move(bytes); break;
        }
    } catch (const Error& e) {
        // readTextTable() has already named the member, so its errors pass unchanged; those of the
        // image and sound decoders get the name added here.
        if (e.message().rfind("Module member ", 0) == 0) throw;
        throw memberError(m, e.message());
    }
}

}  // namespace

const char* ModuleArchive::kindName(Kind kind) {
    for (const auto& [name, k] : kKinds) {
        if (k == kind) return name;
    }
    return "bytes";
}

std::vector<ModuleArchive::Member> ModuleArchive::readManifest(const std::string& json) {
    nlohmann::json manifest;
    try {
        manifest = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& e) {
        throw Error(std::string("Module manifest is damaged: ") + e.what());
    }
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
        // Names are compared exactly, so "Logo" and "logo" can stand together. Only names must be
        // unique: two members may give the same file.
        if (!names.insert(m.name).second) throw memberError(m, "the name is given twice");
        members.push_back(std::move(m));
    }
    return members;
}

std::vector<ModuleArchive::Member> ModuleArchive::read(const uint8_t* bytes, size_t size) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It is not copied either, so the caller's bytes
    // must stay in place until read() returns.
    zip_source_t* source = zip_source_buffer_create(bytes, size, 0, &error);
    if (!source) throw Error("Module is not a zip archive: " + std::string(zip_error_strerror(&error)));
    ZipPtr zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip) {
        // The archive takes over the source only when opening succeeds; after a failure it is
        // still ours to free.
        zip_source_free(source);
        // Copied into a string first, because zip_error_fini() may free the text.
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw Error("Module is not a zip archive: " + why);
    }
    zip_error_fini(&error);

    // A member made up for the manifest lets readEntry() fetch it too. It has its own 4 MiB
    // budget, so its size does not count against the members.
    Member manifestEntry;
    manifestEntry.name = kManifest;
    manifestEntry.file = kManifest;
    uint64_t manifestBudget = MAX_MANIFEST_BYTES;
    std::vector<uint8_t> manifestBytes;
    try {
        manifestBytes = readEntry(zip.get(), manifestEntry, manifestBudget);
    } catch (const Error&) {
        throw Error("Module has no readable manifest.json");
    }
    std::vector<Member> members = readManifest(std::string(manifestBytes.begin(), manifestBytes.end()));
    uint64_t budget = MAX_TOTAL_BYTES;
    for (Member& m : members) decodeMember(m, readEntry(zip.get(), m, budget));
    return members;
}

std::string ModuleArchive::manifestText(const std::vector<Member>& members) {
    // Starting from array() makes an empty member list come out as [], which readManifest()
    // accepts; a default value would be written as null and refused.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Member& m : members) {
        list.push_back({{"name", m.name}, {"kind", kindName(m.kind)}, {"file", m.file}});
    }
    nlohmann::ordered_json manifest;
    manifest["members"] = std::move(list);
    return manifest.dump(2);
}

void ModuleArchive::writeFile(const std::string& path, const std::vector<Member>& members,
                              const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    int code = 0;
    // ZIP_TRUNCATE ignores what an existing file holds, so no old entries carry over.
    zip_t* raw = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!raw) throw IOError("Cannot write " + path);
    ZipPtr zip(raw);
    // libzip reads the buffers at zip_close, so they must outlive it.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> all = files;
    const std::string manifest = manifestText(members);
    // Added last and with ZIP_FL_OVERWRITE, so the generated manifest replaces any "manifest.json"
    // among the given files.
    all.emplace_back(kManifest, std::vector<uint8_t>(manifest.begin(), manifest.end()));
    for (const auto& [name, data] : all) {
        zip_source_t* src = zip_source_buffer(zip.get(), data.data(), data.size(), 0);
        if (!src || zip_file_add(zip.get(), name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // A source belongs to the archive once it is added; if adding fails, it must be freed
            // here.
            if (src) zip_source_free(src);
            throw IOError("Cannot write " + path + ": " + zip_strerror(zip.get()));
        }
    }
    // The file is written only at this point. If that fails the archive stays open, so its error
    // text can still be read and ZipPtr then discards it.
    if (zip_close(zip.get()) != 0) throw IOError("Cannot write " + path + ": " + zip_strerror(zip.get()));
    (void)zip.release();  // zip_close freed it
}

}  // namespace runtime

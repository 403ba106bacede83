#pragma once
// A resource-library module as it is stored: a zip archive holding
// "manifest.json" and one entry per member. The manifest lists the members
// in order, each with its name, its kind and the archive entry that holds
// it:
//
//   {"members": [
//     {"name": "Logo",        "kind": "picture",       "file": "logo.png"},
//     {"name": "__Title_FVG", "kind": "vector-image",  "file": "title.fvg"},
//     {"name": "Icons_fvl",   "kind": "image-library", "file": "icons.fvl"},
//     {"name": "Labels_str",  "kind": "text-table",    "file": "labels.json"},
//     {"name": "Ping",        "kind": "sound",         "file": "ping.mp3"},
//     {"name": "Blob",        "kind": "bytes",         "file": "blob.bin"},
//     {"name": "Badge",       "kind": "displayable",   "file": "badge.fvg"}]}
//
// A module is data only: nothing in it is ever run. Pictures are decoded
// (PNG or JPEG), sounds decoded (MP3), text tables read (a JSON object of
// name to text); the other kinds stay bytes for the framework to interpret.
// Reading checks everything and raises runtime::Error naming the member at
// fault: a damaged manifest, a missing entry, an unknown kind, a duplicate
// name, bytes that do not decode, or sizes above the limits below.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/audio/Sound.h"
#include "runtime/image/BitmapData.h"

namespace runtime {

class ModuleArchive {
public:
    enum class Kind { PICTURE, VECTOR_IMAGE, IMAGE_LIBRARY, TEXT_TABLE, SOUND, BYTES, DISPLAYABLE };

    // Limits that keep a hostile archive from exhausting memory.
    static constexpr size_t MAX_MEMBERS = 65535;
    static constexpr uint64_t MAX_MANIFEST_BYTES = 4ull << 20;
    static constexpr uint64_t MAX_TOTAL_BYTES = 256ull << 20;

    struct Member {
        std::string name;
        Kind kind = Kind::BYTES;
        std::string file;
        // By kind: the bytes (vector image, image library, bytes, displayable),
        // the decoded bitmap (picture), the sound, or the text table's entries
        // in the order of the file.
        std::vector<uint8_t> bytes;
        BitmapDataPtr bitmap;
        SoundPtr sound;
        std::vector<std::pair<std::string, std::string>> texts;
    };

    // The manifest's text form of a kind ("picture", "vector-image", ...).
    static const char* kindName(Kind kind);

    // Parses a manifest (no entries read yet: files named, bytes empty).
    static std::vector<Member> readManifest(const std::string& json);
    // Reads a whole archive.
    static std::vector<Member> read(const uint8_t* bytes, size_t size);
    static std::vector<Member> read(const std::vector<uint8_t>& bytes) { return read(bytes.data(), bytes.size()); }

    // Writes an archive of `files` (entry name, bytes) plus a manifest made
    // from `members` (their name, kind and file). Raises IOError.
    static void writeFile(const std::string& path, const std::vector<Member>& members,
                          const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files);
    static std::string manifestText(const std::vector<Member>& members);
};

}  // namespace runtime

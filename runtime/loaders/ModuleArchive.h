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
// Reading checks everything and raises runtime::Error naming the member or
// entry at fault: a damaged manifest, a missing entry, an unknown kind, a
// duplicate name, an entry that fails its CRC, bytes that do not decode, or
// sizes above the limits below. An entry that several members name as the
// same kind is read and decoded once.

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
    static constexpr uint64_t MAX_TOTAL_BYTES = 256ull << 20;  // entries as stored, each counted once
    // What decoding may make of one module in all: 4 bytes per picture
    // pixel, 8 per sound frame at the mixer's rate, each text's bytes plus
    // TEXT_ENTRY_COST, each bytes member's own copy. The member that passes
    // it fails the load.
    static constexpr uint64_t MAX_DECODED_BYTES = 512ull << 20;
    static constexpr uint64_t TEXT_ENTRY_COST = 64;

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
    // Reads a whole archive; `maxDecodedBytes` is MAX_DECODED_BYTES but for
    // tests of the rule.
    static std::vector<Member> read(const uint8_t* bytes, size_t size, uint64_t maxDecodedBytes = MAX_DECODED_BYTES);
    static std::vector<Member> read(const std::vector<uint8_t>& bytes, uint64_t maxDecodedBytes = MAX_DECODED_BYTES) {
        return read(bytes.data(), bytes.size(), maxDecodedBytes);
    }

    // Writes an archive of `files` (entry name, bytes) plus a manifest made
    // from `members` (their name, kind and file). Raises IOError.
    static void writeFile(const std::string& path, const std::vector<Member>& members,
                          const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files);
    static std::string manifestText(const std::vector<Member>& members);
};

}  // namespace runtime

#pragma once
// The file system as the system uses it: the install directory, names
// resolved against a directory, whole files and byte ranges.

#include <cstdint>
#include <string>
#include <vector>

namespace runtime {

class Files {
public:
    // Where the application's data lives (next to the executable in the
    // build tree, <prefix>/share/gulpo when installed).
    static std::string installDirectory();

    // Resolves `name` against `base`: a file: URL or an absolute path is
    // taken as it is (its "." and ".." folded away); a relative name must
    // stay inside `base`, so ".." cannot climb out of it. Raises IOError for
    // an empty name, an escaping name or a URL of another scheme.
    static std::string resolve(const std::string& base, const std::string& name);
    // "file:///a%20b/c" -> "/a b/c"; "file:rel/x" -> "rel/x". IOError for
    // other schemes, a host other than localhost, or a bad escape.
    static std::string pathFromFileURL(const std::string& url);
    static bool isFileURL(const std::string& name);

    // Raise IOError naming the file: missing, unreadable, not a regular file
    // (a folder, a pipe or a device, refused without waiting on it), or a
    // range that runs past the end.
    static std::vector<uint8_t> readAll(const std::string& path);
    static std::string readText(const std::string& path);
    static std::vector<uint8_t> readRange(const std::string& path, uint64_t offset, uint64_t length);
    static uint64_t size(const std::string& path);
    // The whole of a small regular file as text. Anything else (a folder, a
    // pipe, a device) and files above `maxBytes` raise IOError without
    // waiting on the file or reading it.
    static std::string readSmallFile(const std::string& path, uint64_t maxBytes);
};

}  // namespace runtime

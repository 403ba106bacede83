#pragma once
// Named key-value stores that survive restarts. A store holds a JSON object
// (numbers, texts, booleans, null, arrays, nested objects); the framework
// converts its own values to and from it. Nothing reaches the disk until
// flush(), which replaces the file atomically: a temporary file is written
// and synced, renamed over the old one, and the folder is synced, so a crash
// at any point leaves either the old or the new content.
//
// Files live in --store-dir, else $XDG_DATA_HOME/gulpo, else
// ~/.local/share/gulpo, one "<name>.json" per store. Names are encoded so
// that no name can reach outside that folder. A file that cannot be read or
// parsed is moved aside (renamed with ".corrupt-<time>"), a warning goes to
// the debug output, and the store starts empty. So is a file nested
// deeper than MaxDepth (a later flush would recurse through every level),
// anything that is not a regular file, and a file above MaxFileSize.
// Temporary files left by a flush that a crash interrupted are removed when
// the store opens.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace runtime {

class LocalStore {
public:
    // A file that nests arrays and objects deeper than this is unreadable.
    static constexpr size_t MaxDepth = 512;
    // A store file larger than this is refused (and kept aside): saves are a
    // few kilobytes, and reading a huge file would stall or exhaust memory.
    static constexpr uint64_t MaxFileSize = 4 * 1024 * 1024;

    // The one store of that name in that folder (the default folder when
    // `folder` is empty). Raises ArgumentError for an empty name.
    static std::shared_ptr<LocalStore> open(const std::string& name, const std::string& folder = "");
    // Forgets every open store (the next open reads its file again).
    static void closeAll();
    static std::string defaultFolder();
    // The file name used for a store name: letters, digits, "-" and "_" as
    // they are, every other byte as "%XX".
    static std::string fileNameFor(const std::string& name);

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    // The stored values, a JSON object; changed freely, written by flush().
    nlohmann::json& data() { return data_; }
    const nlohmann::json& data() const { return data_; }
    // Writes the data now. Returns false, with the reason in the debug
    // output, when it could not; the data in memory and the old file are kept.
    bool flush();
    // Empties the store and removes its file.
    void clear();

    // Where the file was moved when it could not be read on opening; empty
    // when it was read (or there was none).
    const std::string& keptAsidePath() const { return keptAside_; }
    // Copies the file as it stands on disk to "<file>.<tag>-<unix time>",
    // so that its owner can repair the content without losing the original.
    // Returns the copy's path, empty when there is no file or it could not
    // be copied (the reason goes to the debug output).
    std::string copyAside(const std::string& tag) const;

    // Called after the temporary file is synced and before it replaces the
    // old one (tests interrupt a flush there).
    static std::function<void(const std::string& tempPath)> beforeRename;

    LocalStore(std::string name, std::string path);

private:
    void load();
    void removeStaleTemporaries() const;
    void moveAside(const std::string& reason);
    // A free "<file>.<tag>-<unix time>[-n]" path.
    std::string asidePath(const std::string& tag) const;

    std::string name_;
    std::string path_;
    std::string keptAside_;
    nlohmann::json data_ = nlohmann::json::object();
};

}  // namespace runtime

#pragma once
// Named key-value stores that survive restarts. A store holds entries by
// name, each value given and handed out as JSON text (numbers, texts,
// booleans, null, arrays, nested objects): the layers above turn it into
// their own values with their own JSON reader, so no JSON library's types
// cross this header. Nothing reaches the disk until
// flush(), which replaces the file atomically: a temporary file is written
// and synced, renamed over the old one, and the folder is synced, so a crash
// at any point leaves either the old or the new content.
//
// Files live in --store-dir, else $XDG_DATA_HOME/gulpo, else
// ~/.local/share/gulpo (the home from $HOME, else from the password
// database), one "<name>.json" per store, written as compact JSON. Names are encoded so
// that no name can reach outside that folder. A file that cannot be read or
// parsed is moved aside (renamed with ".corrupt-<time>"), a warning goes to
// the debug output, and the store starts empty. So is a file nested
// deeper than MaxDepth (a later flush would recurse through every level),
// anything that is not a regular file, and a file above MaxFileSize (which
// flush() therefore never writes). Of the copies kept aside, the newest
// MaxKeptAside of each kind stay. A flush writes its temporary file under
// a fresh unpredictable name, never through a link; temporary files left by
// a flush that a crash interrupted are removed when the store opens.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

class LocalStore {
public:
    // A file that nests arrays and objects deeper than this is unreadable.
    static constexpr size_t MaxDepth = 512;
    // A store file larger than this is refused (and kept aside): saves are a
    // few kilobytes, and reading a huge file would stall or exhaust memory.
    // flush() never writes a file larger than this either.
    static constexpr uint64_t MaxFileSize = 4 * 1024 * 1024;
    // Copies kept aside ("<file>.<tag>-<time>") of one tag beyond the newest
    // this many are removed when a new one is made.
    static constexpr size_t MaxKeptAside = 3;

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
    // The entry's value as compact JSON text; none when there is no such entry.
    std::optional<std::string> get(const std::string& key) const;
    // Sets the entry to the value the JSON text stands for; written by
    // flush(). Raises ArgumentError, and changes nothing, for text that is
    // not one JSON value or nests deeper than MaxDepth - 1 (the store's
    // object around it is one level of the file).
    void set(const std::string& key, std::string_view json);
    // Removes the entry; false when there was none.
    bool remove(const std::string& key);
    // The entries' names in order.
    std::vector<std::string> keys() const;
    // Writes the data now. Returns false, with the reason in the debug
    // output, when it could not (also when the file would pass
    // MaxFileSize); the data in memory and the old file are kept. The one exception is a folder that fails its sync
    // after the rename: the file then holds the new content, which a crash may undo.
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

    LocalStore(std::string name, std::string path);
    ~LocalStore();

private:
    void load();
    void removeStaleTemporaries() const;
    void moveAside(const std::string& reason);
    // A free "<file>.<tag>-<unix time>[-n]" path.
    std::string asidePath(const std::string& tag) const;
    // Removes the copies of that tag beyond the newest MaxKeptAside.
    void pruneAside(const std::string& tag) const;

    std::string name_;
    std::string path_;
    std::string keptAside_;
    struct Values;  // the entries as one JSON object, in the implementation
    std::unique_ptr<Values> values_;
};

}  // namespace runtime

#include "runtime/store/LocalStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/DebugOutput.h"
#include "runtime/Error.h"
#include "runtime/NativeApp.h"
#include "runtime/files/Files.h"
#include "runtime/store/LocalStoreHooks.h"
#include "runtime/store/StorePersistence.h"

namespace fs = std::filesystem;

namespace runtime {
namespace {

std::map<std::string, std::shared_ptr<LocalStore>>& openStores() {
    static std::map<std::string, std::shared_ptr<LocalStore>> stores;
    return stores;
}

// Writes all of `text` to an open file, syncs and closes it. Returns an
// error text, empty on success.
std::string writeAndClose(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string err = std::strerror(errno);
            ::close(fd);
            return err;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const std::string err = std::strerror(errno);
        ::close(fd);
        return err;
    }
    return ::close(fd) == 0 ? "" : std::strerror(errno);
}

// Writes all of `text` to a new temporary file beside `path` and syncs it.
// The file is made under an unpredictable name that must not exist yet
// (mkostemp: O_CREAT | O_EXCL, which never follows a link), so that nothing
// planted in the folder can redirect the write; it is private (0600), as a
// save is the user's own. Sets `temp` to its name once it exists. Returns an
// error text, empty on success.
std::string writeSynced(const std::string& path, const std::string& text, std::string& temp) {
    std::string name = path + ".tmp-" + std::to_string(::getpid()) + "-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    temp = name;
    return writeAndClose(fd, text);
}

// Writes `text` to a file that must not exist yet (never through a link) and
// syncs it; a file it made but could not fill is removed again. Returns an
// error text, empty on success.
std::string writeNew(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::strerror(errno);
    std::string error = writeAndClose(fd, text);
    if (!error.empty()) ::unlink(path.c_str());
    return error;
}

// Puts the synced temporary file in place of the store's file (after the
// test hook). Returns an error text, empty on success.
std::string renameOver(const std::string& temp, const std::string& target) {
    try {
        if (LocalStoreHooks::beforeRename) LocalStoreHooks::beforeRename(temp);
        std::error_code ec;
        fs::rename(temp, target, ec);
        return ec ? ec.message() : "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Opens a folder to sync its entries; -1 with the reason in `error`.
int openFolder(const std::string& folder, std::string& error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) error = "cannot open the folder " + folder + " to sync it: " + std::strerror(errno);
    return fd;
}

// Syncs an open folder's entries and closes it. Returns an error text, empty on success.
std::string syncAndClose(int fd, const std::string& folder) {
    std::string error;
    if (::fsync(fd) != 0) error = "cannot sync the folder " + folder + ": " + std::strerror(errno);
    ::close(fd);
    return error;
}

// How deeply `text` nests arrays and objects, counted outside strings;
// stops counting past `limit`.
size_t nestingDepth(const std::string& text, size_t limit) {
    size_t depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size() && deepest <= limit; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// $HOME, else the user's home from the password database (a start with
// HOME unset must still find the same saves), else the current folder.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir) {
        return found->pw_dir;
    }
    return ".";
}

// The time stamp and counter of a kept copy's name "<prefix><time>[-n]";
// none for a name of another form.
std::optional<std::pair<long long, long long>> asideStamp(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string rest = name.substr(prefix.size());
    const size_t dash = rest.find('-');
    const std::string time = rest.substr(0, dash), count = dash == std::string::npos ? "0" : rest.substr(dash + 1);
    const auto digits = [](const std::string& t) {
        return !t.empty() && t.size() <= 18 && t.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!digits(time) || !digits(count)) return std::nullopt;
    return std::make_pair(std::stoll(time), std::stoll(count));
}

}  // namespace

struct LocalStore::Values {
    nlohmann::json object = nlohmann::json::object();
};

std::function<void(const std::string&)> LocalStoreHooks::beforeRename;

std::string LocalStore::defaultFolder() {
    const std::string& option = NativeApp::get().options().storeDir;
    if (!option.empty()) return option;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return (fs::path(xdg) / "gulpo").string();
    return (fs::path(homeFolder()) / ".local" / "share" / "gulpo").string();
}

std::string LocalStore::fileNameFor(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + ".json";
}

std::shared_ptr<LocalStore> LocalStore::open(const std::string& name, const std::string& folder) {
    if (name.empty()) throw ArgumentError("A local store needs a name");
    const std::string dir = folder.empty() ? defaultFolder() : folder;
    const std::string path = (fs::path(dir) / fileNameFor(name)).string();
    auto& stores = openStores();
    auto found = stores.find(path);
    if (found != stores.end()) return found->second;
    auto store = std::make_shared<LocalStore>(name, path);
    store->load();
    stores.emplace(path, store);
    return store;
}

void LocalStore::closeAll() { openStores().clear(); }

LocalStore::LocalStore(std::string name, std::string path)
    : name_(std::move(name)), path_(std::move(path)), values_(std::make_unique<Values>()) {}

LocalStore::~LocalStore() = default;

std::optional<std::string> LocalStore::get(const std::string& key) const {
    const auto found = values_->object.find(key);
    if (found == values_->object.end()) return std::nullopt;
    // A damaged file may hold texts that are not UTF-8: they come out mended, never as an error.
    return found->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void LocalStore::set(const std::string& key, std::string_view json) {
    if (nestingDepth(std::string(json), MaxDepth) >= MaxDepth) {
        throw ArgumentError("A local store value nests deeper than " + std::to_string(MaxDepth - 1) + " levels");
    }
    nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
    if (value.is_discarded()) throw ArgumentError("Not a JSON value for local store entry \"" + key + "\"");
    values_->object[key] = std::move(value);
}

bool LocalStore::remove(const std::string& key) { return values_->object.erase(key) > 0; }

std::vector<std::string> LocalStore::keys() const {
    std::vector<std::string> out;
    for (const auto& item : values_->object.items()) out.push_back(item.key());
    return out;
}

void LocalStore::load() {
    removeStaleTemporaries();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path_, ec))) return;
    try {
        // Not a regular file (a pipe would block start-up) or far larger than
        // any save: refused, and kept aside like any damaged file.
        const std::string text = Files::readSmallFile(path_, MaxFileSize);
        // Writing such a value back would recurse once per level and could
        // exhaust the stack; it is not data any program of ours writes.
        if (nestingDepth(text, MaxDepth) > MaxDepth) {
            moveAside("it nests values deeper than " + std::to_string(MaxDepth) + " levels");
            return;
        }
        nlohmann::json parsed = nlohmann::json::parse(text);
        if (!parsed.is_object()) {
            moveAside("it does not hold an object of values");
            return;
        }
        values_->object = std::move(parsed);
    } catch (const nlohmann::json::exception& e) {
        moveAside(e.what());
    } catch (const Error& e) {
        moveAside(e.message());
    } catch (const std::exception& e) {  // out of memory while parsing, among others
        moveAside(e.what());
    }
}

// A flush interrupted by a crash leaves "<file>.tmp-<pid>-<random>" behind
// (older versions wrote "<file>.tmp-<pid>"); the old file is still whole, so
// the leftover is only removed (a link is removed, never followed). A
// temporary of another process that is still running may be a flush in
// progress and stays; none of this process is, since flushes are
// synchronous.
void LocalStore::removeStaleTemporaries() const {
    const fs::path file(path_);
    const std::string prefix = file.filename().string() + ".tmp-";
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) continue;
        std::string digits = entry.substr(prefix.size());
        if (const size_t dash = digits.find('-'); dash != std::string::npos) {
            if (digits.size() - dash - 1 != 6) continue;
            digits.resize(dash);
        }
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        const bool running = pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM);
        if (running) continue;
        std::error_code removeError;
        if (fs::remove(it->path(), removeError)) {
            DebugOutput::write("Removed the unfinished write " + it->path().string() + " of local store \"" + name_ +
                               "\"");
        }
    }
}

std::string LocalStore::asidePath(const std::string& tag) const {
    const auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Past every name of this second already in the folder, so that names
    // sort by age: whatever is there counts (a link too, even one that leads
    // nowhere), and a name freed by pruning is not taken again.
    const fs::path file(path_);
    const std::string prefix = file.filename().string() + "." + tag + "-";
    long long next = 0;
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const auto taken = asideStamp(it->path().filename().string(), prefix);
        if (taken && taken->first == stamp) next = std::max(next, taken->second + 1);
    }
    const std::string base = path_ + "." + tag + "-" + std::to_string(stamp);
    return next == 0 ? base : base + "-" + std::to_string(next);
}

void LocalStore::pruneAside(const std::string& tag) const {
    const fs::path file(path_);
    const std::string prefix = file.filename().string() + "." + tag + "-";
    std::vector<std::pair<std::pair<long long, long long>, fs::path>> kept;
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        // Only copies count: links and anything else of that name stay as they are.
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        if (auto stamp = asideStamp(it->path().filename().string(), prefix)) kept.emplace_back(*stamp, it->path());
    }
    if (kept.size() <= MaxKeptAside) return;
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = MaxKeptAside; i < kept.size(); ++i) {
        std::error_code removeError;
        if (fs::remove(kept[i].second, removeError)) {
            DebugOutput::write("Removed the old copy " + kept[i].second.string() + " of local store \"" + name_ + "\"");
        }
    }
}

void LocalStore::moveAside(const std::string& reason) {
    const std::string aside = asidePath("corrupt");
    std::error_code ec;
    fs::rename(path_, aside, ec);
    if (ec) {
        DebugOutput::write("Warning: local store \"" + name_ + "\" could not be read (" + reason +
                           ") nor moved aside (" + ec.message() + "); it starts empty");
        return;
    }
    keptAside_ = aside;
    pruneAside("corrupt");
    DebugOutput::write("Warning: local store \"" + name_ + "\" could not be read (" + reason +
                       "); the file was kept as " + aside + " and the store starts empty");
}

std::string LocalStore::copyAside(const std::string& tag) const {
    std::error_code ec;
    if (!fs::is_regular_file(path_, ec)) return "";
    const std::string aside = asidePath(tag);
    // A store file the reader took is at most MaxFileSize; a half-made copy
    // is never left behind to be taken for the original.
    std::string error;
    try {
        error = writeNew(aside, Files::readSmallFile(path_, MaxFileSize));
    } catch (const Error& e) {
        error = e.message();
    }
    if (!error.empty()) {
        DebugOutput::write("Cannot copy local store \"" + name_ + "\" to " + aside + ": " + error);
        return "";
    }
    pruneAside(tag);
    return aside;
}

bool LocalStore::flush() {
    const fs::path target(path_);
    const std::string folder = target.parent_path().string();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        DebugOutput::write("Cannot write local store \"" + name_ + "\": cannot create " + folder + ": " + ec.message());
        return false;
    }
    std::string text;
    try {
        // Compact: a save takes the room its values need, no more.
        text = values_->object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    } catch (const nlohmann::json::exception& e) {
        DebugOutput::write("Cannot write local store \"" + name_ + "\": " + e.what());
        return false;
    }
    // A file the next open would refuse is never written: the previous one stays.
    if (text.size() > MaxFileSize) {
        DebugOutput::write("Cannot write local store \"" + name_ + "\": it would take " + std::to_string(text.size()) +
                           " bytes, more than the " + std::to_string(MaxFileSize) +
                           " a store file may hold; the previous file is kept");
        return false;
    }
    std::string temp;
    std::string error = writeSynced(path_, text, temp);
    // The folder is opened before the rename, so that a folder that cannot
    // be synced fails the flush while the previous save is still in place.
    const int folderFd = error.empty() ? openFolder(folder, error) : -1;
    if (error.empty()) error = renameOver(temp, target.string());
    if (folderFd >= 0) {
        // After a rename whose folder sync failed, the file holds the new
        // content, but a crash may still bring back the old one (both whole).
        const std::string synced = syncAndClose(folderFd, folder);
        if (error.empty()) error = synced;
    }
    if (!error.empty()) {
        if (!temp.empty()) fs::remove(temp, ec);
        DebugOutput::write("Cannot write local store \"" + name_ + "\" to " + path_ + ": " + error);
        return false;
    }
    StorePersistence::changed(path_);
    return true;
}

void LocalStore::clear() {
    values_->object = nlohmann::json::object();
    std::error_code ec;
    fs::remove(path_, ec);
    // Best effort, like the removal: a store with no folder has nothing to sync.
    std::string error;
    const std::string folder = fs::path(path_).parent_path().string();
    if (const int fd = openFolder(folder, error); fd >= 0) syncAndClose(fd, folder);
    StorePersistence::changed(path_);
}

}  // namespace runtime

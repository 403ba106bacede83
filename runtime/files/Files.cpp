/*
 * Turns file names and file: URLs into paths and reads regular files, reporting failures as
 * IOError. Resolving comes first: it decodes a URL and holds a relative name inside its base. The
 * readers then open the path just as given, so keeping to a base rests on resolve alone.
 * Whole-file, range and size reads share one opener and one size helper, while the small-file read
 * works on the bare descriptor and checks the size before it allocates. Nothing is kept between
 * calls: each read opens the file anew and closes it on return or throw.
 */
#include "runtime/files/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "runtime/NativeApp.h"
#include "runtime/files/IOError.h"

namespace fs = std::filesystem;

namespace runtime {
namespace {

// unique_ptr skips its deleter for a null pointer, so fclose never sees one.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Opened without waiting, so that a pipe or device in the file's place is
// refused at once instead of blocking the reader until someone writes.
File openForReading(const std::string& path) {
    // With an error code the folder test does not throw; if the test itself fails, open below
    // reports the reason.
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw IOError("Cannot read " + path + ": it is a folder");
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // errno is saved before the message strings are built, because their allocations may
        // change it.
        const int err = errno;
        if (err == ENOENT) throw IOError("File not found: " + path);
        throw IOError("Cannot open " + path + ": " + std::strerror(err));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int err = errno;
        const bool regular = S_ISREG(info.st_mode);
        ::close(fd);
        throw IOError("Cannot read " + path + ": " + (regular ? std::strerror(err) : "it is not a regular file"));
    }
    // A regular file never blocks; reads go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the FILE owns the descriptor and fclose closes both; only when fdopen fails is
    // the descriptor still ours to close.
    File f(::fdopen(fd, "rb"));
    if (!f) {
        const int err = errno;
        ::close(fd);
        throw IOError("Cannot open " + path + ": " + std::strerror(err));
    }
    return f;
}

// Leaves the read position at the end of the file, which is why readExactly seeks for itself, even
// to offset 0.
uint64_t fileSize(FILE* f, const std::string& path) {
    if (std::fseek(f, 0, SEEK_END) != 0) throw IOError("Cannot read " + path + ": " + std::strerror(errno));
    const long size = std::ftell(f);
    if (size < 0) throw IOError("Cannot read " + path + ": " + std::strerror(errno));
    return static_cast<uint64_t>(size);
}

// `out` must have room for `length` bytes. A short read is an error, so a file that shrank after
// its size was taken raises instead of returning a half-filled buffer.
void readExactly(FILE* f, const std::string& path, uint64_t offset, uint8_t* out, uint64_t length) {
    if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0 || std::fread(out, 1, length, f) != length) {
        throw IOError("Cannot read " + path + ": " + (std::ferror(f) ? std::strerror(errno) : "it ended early"));
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string Files::installDirectory() { return NativeApp::get().installDirectory(); }

bool Files::isFileURL(const std::string& name) { return name.rfind("file:", 0) == 0; }

std::string Files::pathFromFileURL(const std::string& url) {
    if (!isFileURL(url)) throw IOError("Not a file URL: " + url);
    std::string rest = url.substr(5);
    if (rest.rfind("//", 0) == 0) {
        const size_t slash = rest.find('/', 2);
        const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && host != "localhost") throw IOError("File URL names another host: " + url);
        rest = slash == std::string::npos ? "/" : rest.substr(slash);
    }
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '?' || rest[i] == '#') break;
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the string. A missing or bad first digit makes lo -1 too, so
        // the one test below covers either digit; "%41" gives 4 * 16 + 1 = 65, "A".
        const int hi = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
        const int lo = hi >= 0 ? hexValue(rest[i + 2]) : -1;
        if (lo < 0) throw IOError("Bad escape in file URL: " + url);
        const char c = static_cast<char>(hi * 16 + lo);
        // A NUL would end the path early once it is passed to open as a C string.
        if (c == '\0') throw IOError("Bad escape in file URL: " + url);
        path += c;
        i += 2;
    }
    return path;
}

std::string Files::resolve(const std::string& base, const std::string& name) {
    if (name.empty()) throw IOError("Empty file name");
    if (name.find('\0') != std::string::npos) throw IOError("File name holds a NUL byte");
    const size_t colon = name.find(':');
    const size_t slash = name.find('/');
    if (!isFileURL(name) && colon != std::string::npos && colon > 1 && (slash == std::string::npos || colon < slash)) {
        throw IOError("Only files can be loaded, not " + name);
    }
    const fs::path path = isFileURL(name) ? fs::path(pathFromFileURL(name)) : fs::path(name);
    if (path.is_absolute()) return path.lexically_normal().string();
    const fs::path root = fs::path(base.empty() ? "." : base).lexically_normal();
    // Folding works on the text alone, so the file need not exist. "a/../b" becomes "b" and
    // passes; "a/../../b" becomes "../b" and is refused.
    const fs::path relative = path.lexically_normal();
    // The folded relative part must not start by climbing out of the base.
    if (!relative.empty() && *relative.begin() == "..") throw IOError("Path leaves its folder: " + name);
    return (root / relative).lexically_normal().string();
}

std::vector<uint8_t> Files::readAll(const std::string& path) {
    File f = openForReading(path);
    const uint64_t size = fileSize(f.get(), path);
    std::vector<uint8_t> bytes(size);
    if (size) readExactly(f.get(), path, 0, bytes.data(), size);
    return bytes;
}

std::string Files::readText(const std::string& path) {
    const auto bytes = readAll(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> Files::readRange(const std::string& path, uint64_t offset, uint64_t length) {
    File f = openForReading(path);
    const uint64_t size = fileSize(f.get(), path);
    // Testing the offset first keeps size - offset from wrapping, and subtracting avoids an
    // overflow in offset + length. With 100 bytes, offset 90 and length 20 fail since 20 > 10;
    // offset 100 with length 0 passes and gives no bytes.
    if (offset > size || length > size - offset) {
        throw IOError("Range " + std::to_string(offset) + "+" + std::to_string(length) + " runs past the end of " +
                      path + " (" + std::to_string(size) + " bytes)");
    }
    std::vector<uint8_t> bytes(length);
    if (length) readExactly(f.get(), path, offset, bytes.data(), length);
    return bytes;
}

uint64_t Files::size(const std::string& path) {
    File f = openForReading(path);
    return fileSize(f.get(), path);
}

std::string Files::readSmallFile(const std::string& path, uint64_t maxBytes) {
    // Non-blocking, so that opening a pipe in the file's place returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) throw IOError("File not found: " + path);
        throw IOError("Cannot open " + path + ": " + std::strerror(err));
    }
    // Closes the descriptor on each way out from here on, the throws included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw IOError("Cannot read " + path + ": " + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) throw IOError("Cannot read " + path + ": it is not a regular file");
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size > maxBytes) {
        throw IOError("Cannot read " + path + ": it holds " + std::to_string(size) + " bytes, more than the " +
                      std::to_string(maxBytes) + " allowed");
    }
    std::string text(size, '\0');
    size_t done = 0;
    // read may deliver less than asked, so it repeats until the size taken at the start is
    // reached; bytes added to the file meanwhile are left out. A read interrupted by a signal is
    // simply tried again.
    while (done < size) {
        const ssize_t n = ::read(fd, text.data() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw IOError("Cannot read " + path + ": " + std::strerror(errno));
        if (n == 0) break;  // shrank while being read: what is there
        done += static_cast<size_t>(n);
    }
    // Cuts off the zero filler when the file ended early.
    text.resize(done);
    return text;
}

}  // namespace runtime

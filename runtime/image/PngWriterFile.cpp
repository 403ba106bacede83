// Writing an encoded picture to a file, the same on every backend: the
// encoder itself is the platform's (PngWriter.cpp, or the web backend's).
#include <fstream>

#include "runtime/image/PngWriter.h"

namespace runtime {

bool PngWriter::write(const BitmapData& bitmap, const std::string& path, std::string* error) {
    std::vector<uint8_t> bytes = encode(bitmap, error);
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace runtime

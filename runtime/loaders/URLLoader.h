#pragma once
// Loads a file as text, as bytes, or as URL-encoded variables
// (name=value pairs joined by "&", with percent-escapes).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/loaders/FileLoader.h"

namespace runtime {

class URLLoader : public FileLoader {
public:
    enum class DataFormat { TEXT, BINARY, VARIABLES };

    static std::shared_ptr<URLLoader> create(DataFormat format = DataFormat::TEXT) {
        return std::shared_ptr<URLLoader>(new URLLoader(format));
    }

    DataFormat dataFormat() const { return format_; }
    void setDataFormat(DataFormat format) { format_ = format; }

    // After COMPLETE, by the format of the load.
    const std::string& text() const { return text_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // Decoded pairs in the order of the file; a name given twice keeps its last value.
    const std::vector<std::pair<std::string, std::string>>& variables() const { return variables_; }

protected:
    std::shared_ptr<void> decode(std::vector<uint8_t> bytes) const override;
    void accept(std::shared_ptr<void> value) override;

private:
    explicit URLLoader(DataFormat format) : format_(format) {}
    struct Loaded;

    DataFormat format_;
    std::string text_;
    std::vector<uint8_t> bytes_;
    std::vector<std::pair<std::string, std::string>> variables_;
};

}  // namespace runtime

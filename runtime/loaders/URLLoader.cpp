/*
 * Turns a file's bytes into the result its format asks for in two steps: decode() fills a separate
 * Loaded without changing the loader, and accept() later moves that into the members.
 */
#include "runtime/loaders/URLLoader.h"

#include "runtime/URLVariables.h"

namespace runtime {

struct URLLoader::Loaded {
    std::string text;
    std::vector<uint8_t> bytes;
    std::vector<std::pair<std::string, std::string>> variables;
};

std::shared_ptr<void> URLLoader::decode(std::vector<uint8_t> bytes) const {
    auto loaded = std::make_shared<Loaded>();
    switch (format_) {
        case DataFormat::BINARY: loaded->bytes = std::move(bytes); break;
        case DataFormat::TEXT: loaded->text.assign(bytes.begin(), bytes.end()); break;
        case DataFormat::VARIABLES:
            loaded->text.assign(bytes.begin(), bytes.end());
            loaded->variables = URLVariables::decode(loaded->text);
            break;
    }
    return loaded;
}

void URLLoader::accept(std::shared_ptr<void> value) {
    auto loaded = std::static_pointer_cast<Loaded>(value);
    // All three are replaced, so what the format left unfilled becomes empty and no earlier load's
    // result lingers.
    text_ = std::move(loaded->text);
    bytes_ = std::move(loaded->bytes);
    variables_ = std::move(loaded->variables);
}

}  // namespace runtime

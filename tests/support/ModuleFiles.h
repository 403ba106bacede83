#pragma once
// Small files for tests of loaders and resource libraries: a 2x2 PNG, an
// MP3, FVG images and libraries, and module archives made of them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/loaders/ModuleArchive.h"

namespace testsupport {

// A 2x2 PNG, every pixel red at half opacity.
std::vector<uint8_t> tinyPng();
// A tenth of a second of a quiet tone.
std::vector<uint8_t> tinyMp3();
// One FVG image holding a filled square of `size` pixels.
std::vector<uint8_t> squareFvg(double size = 10);
// An FVG library of squares under the given names.
std::vector<uint8_t> squareFvl(const std::vector<std::string>& names);

// Builds a module archive member by member.
struct ModuleBuilder {
    ModuleBuilder& add(const std::string& name, runtime::ModuleArchive::Kind kind, std::vector<uint8_t> bytes);
    ModuleBuilder& addText(const std::string& name, const std::string& json);
    void write(const std::string& path) const;

    std::vector<runtime::ModuleArchive::Member> members;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
};

}  // namespace testsupport

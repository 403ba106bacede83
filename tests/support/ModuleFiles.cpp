/*
 * Makes the small input files in memory, so that tests need no binary fixtures. The images start
 * as one drawn square, which is written out alone or once per library name; the MP3 is encoded
 * from a generated tone. ModuleBuilder gathers members and their bytes in two parallel lists, and
 * nothing reaches the disk until write.
 */
#include "tests/support/ModuleFiles.h"

#include "qob/Dict.h"
#include "qob/graphic/ImageData.h"
#include "qob/graphic/ImageDataFVG.h"
#include "tests/support/Mp3Maker.h"

namespace testsupport {
namespace {

qob::ImageDataPtr square(double size) {
    auto image = std::make_shared<qob::ImageData>();
    runtime::GraphicsCommand fill;
    fill.kind = runtime::GraphicsCommand::Kind::SOLID_FILL;
    fill.color = 0x3366CC;
    runtime::GraphicsCommand path;
    path.kind = runtime::GraphicsCommand::Kind::PATH;
    path.commands = {1, 2, 2, 2, 2};
    // Ten numbers serve the five commands, two each: the corners (0,0), (size,0), (size,size),
    // (0,size), and back to (0,0) to close the outline.
    path.data = {0, 0, size, 0, size, size, 0, size, 0, 0};
    image->addDrawCommands(qob::GraphicsCommandList{fill, path});
    return image;
}

}  // namespace

std::vector<uint8_t> tinyPng() {
    return {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
            0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72,
            0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
            0xcf, 0xc0, 0xd0, 0x00, 0xc2, 0x0c, 0x30, 0x06, 0x00, 0x38, 0xe8, 0x05, 0xfd, 0x11, 0x33,
            0x30, 0xc9, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
}

// At 44100 frames a second, 0.1 seconds comes to 4410 mono samples.
std::vector<uint8_t> tinyMp3() { return encodeMp3(sine(0.1, 440, 0.2, 1, 44100), 1, 44100); }

std::vector<uint8_t> squareFvg(double size) { return qob::ImageDataFVG::write(*square(size)).bytes(); }

std::vector<uint8_t> squareFvl(const std::vector<std::string>& names) {
    auto library = qob::Dict::create();
    for (const auto& name : names) library->set(qob::Value(name), qob::Value(square(10)));
    return qob::ImageDataFVG::writeLibrary(library).bytes();
}

ModuleBuilder& ModuleBuilder::add(const std::string& name, runtime::ModuleArchive::Kind kind,
                                  std::vector<uint8_t> bytes) {
    runtime::ModuleArchive::Member m;
    m.name = name;
    m.kind = kind;
    // The running number keeps file names distinct even when two members share a name: adding "a"
    // twice gives "m0-a" and "m1-a". It has to be read before the member is pushed.
    m.file = "m" + std::to_string(members.size()) + "-" + name;
    // The file name is copied here before m is moved into the member list below.
    files.emplace_back(m.file, std::move(bytes));
    members.push_back(std::move(m));
    return *this;
}

ModuleBuilder& ModuleBuilder::addText(const std::string& name, const std::string& json) {
    return add(name, runtime::ModuleArchive::Kind::TEXT_TABLE, std::vector<uint8_t>(json.begin(), json.end()));
}

void ModuleBuilder::write(const std::string& path) const { runtime::ModuleArchive::writeFile(path, members, files); }

}  // namespace testsupport

// Writes the content the resources demo loads: two resource-library modules
// and a few plain files, made with the framework's own FVG writer so that
// nothing binary needs to be kept in the source tree.
//
//   resources-demo-content OUTDIR
//
//   OUTDIR/shapes.zip   a module with one vector image ("Star_fvg") and a
//                       displayable made from a vector image ("Badge")
//   OUTDIR/ui.zip       a module with an image library ("Icons_fvl": play,
//                       pause, stop) and a text table ("Labels_str")
//   OUTDIR/files/       note.txt and tile.png for the grouped loader
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "qob/Dict.h"
#include "qob/graphic/ImageData.h"
#include "qob/graphic/ImageDataFVG.h"
#include "runtime/Error.h"
#include "runtime/image/BitmapData.h"
#include "runtime/image/PngWriter.h"
#include "runtime/loaders/ModuleArchive.h"

namespace {

using runtime::GraphicsCommand;
using Kind = runtime::ModuleArchive::Kind;

// A filled polygon through the given points.
qob::ImageDataPtr polygon(uint32_t color, const std::vector<double>& points) {
    GraphicsCommand fill;
    fill.kind = GraphicsCommand::Kind::SOLID_FILL;
    fill.color = color;
    GraphicsCommand path;
    path.kind = GraphicsCommand::Kind::PATH;
    for (size_t i = 0; i < points.size(); i += 2) path.commands.push_back(i == 0 ? 1 : 2);
    path.commands.push_back(2);
    path.data = points;
    path.data.push_back(points[0]);
    path.data.push_back(points[1]);
    auto image = std::make_shared<qob::ImageData>();
    image->addDrawCommands(qob::GraphicsCommandList{fill, path});
    return image;
}

qob::ImageDataPtr star(uint32_t color, double outer, double inner) {
    std::vector<double> points;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = -M_PI / 2 + i * M_PI / 5;
        points.push_back(outer + r * std::cos(a));
        points.push_back(outer + r * std::sin(a));
    }
    return polygon(color, points);
}

std::vector<uint8_t> fvg(const qob::ImageData& image) { return qob::ImageDataFVG::write(image).bytes(); }

std::vector<uint8_t> text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

void writeModule(const std::filesystem::path& path,
                 const std::vector<std::tuple<std::string, Kind, std::vector<uint8_t>>>& entries) {
    std::vector<runtime::ModuleArchive::Member> members;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const auto& [name, kind, bytes] : entries) {
        runtime::ModuleArchive::Member m;
        m.name = name;
        m.kind = kind;
        m.file = name + ".data";
        members.push_back(m);
        files.emplace_back(m.file, bytes);
    }
    runtime::ModuleArchive::writeFile(path.string(), members, files);
}

// A checkered tile, as an ordinary picture file.
void writeTile(const std::filesystem::path& path) {
    runtime::BitmapData tile(64, 64, true, 0xFFFFFFFF);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (((x / 16) + (y / 16)) % 2) tile.setPixel32(x, y, 0xFF2E7D32);
        }
    }
    std::string error;
    if (!runtime::PngWriter::write(tile, path.string(), &error)) throw runtime::Error(error);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: resources-demo-content OUTDIR\n");
        return 2;
    }
    try {
        const std::filesystem::path out(argv[1]);
        std::filesystem::create_directories(out / "files");
        writeModule(out / "shapes.zip", {{"Star_fvg", Kind::VECTOR_IMAGE, fvg(*star(0xFDD835, 60, 26))},
                                         {"Badge", Kind::DISPLAYABLE, fvg(*star(0xE53935, 40, 30))}});
        auto icons = qob::Dict::create();
        icons->set(qob::Value("play"), qob::Value(polygon(0x43A047, {0, 0, 48, 24, 0, 48})));
        icons->set(qob::Value("pause"), qob::Value(polygon(0xFB8C00, {0, 0, 16, 0, 16, 48, 0, 48})));
        icons->set(qob::Value("stop"), qob::Value(polygon(0xE53935, {0, 0, 48, 0, 48, 48, 0, 48})));
        writeModule(
            out / "ui.zip",
            {{"Icons_fvl", Kind::IMAGE_LIBRARY, qob::ImageDataFVG::writeLibrary(icons).bytes()},
             {"Labels_str", Kind::TEXT_TABLE,
              text(R"json({"Title": "Resource libraries", "Files": "A group of files (one is missing)"})json")}});
        std::ofstream(out / "files" / "note.txt") << "Loaded through a notify group.";
        writeTile(out / "files" / "tile.png");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "resources-demo-content: %s\n", e.what());
        return 1;
    }
    return 0;
}

// swginfo: lists what an asset library holds, read with the engine's own
// library reader; --extract writes every page variant as a PNG.
//
// The reader keeps one density variant per page (the one for the screen it
// runs on), so each variant is reached by reading the library again with the
// screen density set just above the previous variant's.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "kivo/KivoLibrary.h"
#include "kivo/KivoUtils.h"
#include "kivo/data/KivoAnimData.h"
#include "kivo/text/KivoFont.h"
#include "kivo/text/KivoFontPage.h"
#include "kivo/texture/TextureLoader.h"
#include "runtime/ByteArray.h"
#include "runtime/DebugOutput.h"
#include "runtime/audio/Sound.h"
#include "runtime/image/BitmapData.h"
#include "runtime/image/Inflate.h"
#include "runtime/image/PngWriter.h"

namespace fs = std::filesystem;
using kivo::KivoLibrary;

namespace {

const char* kUsage =
    "usage: swginfo FILE [--extract DIR]\n"
    "Lists the texture pages (size, format, fill), textures, fonts, animations\n"
    "(frames, named objects), sounds (duration), particle effects, data blobs and\n"
    "locales of the asset library FILE.\n"
    "\n"
    "  --extract DIR   write each page variant as DIR/<page>@<density>.png (fonts as\n"
    "                  DIR/<font>-<page>@<density>.png), colours un-premultiplied\n"
    "  --help          this text\n";

// Kind values above 7 give "?" rather than indexing past the table's eight entries; kind 0 gives
// the same text.
const char* kindName(uint32_t kind) {
    static const char* names[] = {"?",          "image", "dynamicText", "staticText",
                                  "nativeText", "anim",  "socket",      "particles"};
    return kind <= 7 ? names[kind] : "?";
}

// The format must hold exactly one conversion that takes a double. Results longer than 63
// characters are cut to the buffer, and "%g" turns 2.0 into "2", which keeps the densities in file
// names short.
std::string fmt(const char* f, double v) {
    char t[64];
    std::snprintf(t, sizeof t, f, v);
    return t;
}

// Matches "_slice" anywhere in the name, not just at its end. Matching entries are left out of the
// page listing, the picture count and the fill figure alike, so the three agree with each other.
bool isSlicePart(const std::string& name) { return name.find("_slice") != std::string::npos; }

// Pixels of the pictures over pixels of the page, in the variant read.
double fill(const kivo::KivoTexturePage& page) {
    // Areas are summed as double, which avoids both int overflow and integer division. Two 64x64
    // pictures on a 128x128 page give 8192 / 16384 = 0.5, listed as 50%. Borders and gaps between
    // pictures count as unused.
    double used = 0;
    for (const auto& [name, t] : page.textures())
        if (!isSlicePart(name)) used += double(t->PixelWidth) * t->PixelHeight;
    return used / (double(page.PixelWidth) * page.PixelHeight);
}

size_t pictures(const kivo::KivoTexturePage& page) {
    size_t n = 0;
    for (const auto& [name, t] : page.textures()) n += !isSlicePart(name);
    return n;
}

double chosenDensity(const kivo::KivoTexturePage& page) { return page.PixelScalar * page.SourcePixelDensity; }

// Writes the chosen variant of a page; returns false when its source holds no
// raw pixels (block-compressed pages are listed, not extracted).
bool extract(const kivo::KivoTexturePage& page, const std::string& path) {
    const auto* loader = page.TextureSource.get<std::shared_ptr<kivo::TextureLoader>>();
    if (!loader || (*loader)->TextureFormat != "bgra") return false;
    const std::optional<std::vector<uint8_t>> data = (*loader)->getBytes();
    if (!data) return false;
    const uint32_t w = (*loader)->Width, h = (*loader)->Height;
    // The bytes are inflated as raw DEFLATE without a header, and the expected size is four bytes
    // per pixel: a 256x128 variant needs 131072 bytes.
    const std::vector<uint8_t> px = runtime::Inflate::raw(data->data(), data->size(), size_t(w) * h * 4);
    runtime::BitmapData bitmap(int(w), int(h), true, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* p = &px[(size_t(y) * w + x) * 4];
            const unsigned a = p[3];
            // Undoes the premultiplication, rounding to nearest by adding half of the alpha. With
            // a = 128 and c = 64 this is (16320 + 64) / 128 = 128. The cap at 255 covers a colour
            // value greater than its alpha, and alpha 0 gives black instead of a division by zero.
            auto un = [a](unsigned c) { return a ? std::min(255u, (c * 255 + a / 2) / a) : 0u; };
            bitmap.setPixel32(int(x), int(y), a << 24 | un(p[2]) << 16 | un(p[1]) << 8 | un(p[0]));
        }
    std::string error;
    // A failed write throws, unlike the false results above, so a page that merely cannot be
    // extracted is passed over while an unwritable file ends the run with exit code 1.
    if (!runtime::PngWriter::write(bitmap, path, &error)) throw std::runtime_error(path + ": " + error);
    return true;
}

std::vector<uint8_t> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The screen density is global state that the reader consults while loading, so it has to be set
// before the load call. The pass number makes the library name different for each read.
std::shared_ptr<KivoLibrary> read(const std::vector<uint8_t>& file, double density, int pass) {
    kivo::KivoUtils::ScreenPixelDensity = density;
    // Gives the reader its own copy, because main reads the same file buffer again on later
    // passes.
    runtime::ByteArray bytes{std::vector<uint8_t>(file)};
    // A name with capitals always reads the bytes again.
    return KivoLibrary::loadSWGBytes("Inspect" + std::to_string(pass), bytes);
}

void list(const KivoLibrary& lib) {
    std::printf("texture pages: %zu\n", lib.TexturePages.size());
    for (const auto& [name, page] : lib.TexturePages) {
        std::printf("  %s: %gx%g source pixels at density %g, %s, %s, fill %s, %zu pictures\n", name.c_str(),
                    page->SourceBounds.width, page->SourceBounds.height, page->SourcePixelDensity,
                    page->TextureSource.get<std::shared_ptr<kivo::TextureLoader>>()
                        ? (*page->TextureSource.get<std::shared_ptr<kivo::TextureLoader>>())->TextureFormat.c_str()
                        : "?",
                    page->SourceTransparent ? "transparent" : "opaque", fmt("%.0f%%", fill(*page) * 100).c_str(),
                    pictures(*page));
        for (const auto& [tname, t] : page->textures())
            if (!isSlicePart(tname))
                std::printf("    %s.%s  %dx%d pixels at (%d, %d), offset (%d, %d)%s\n", name.c_str(), tname.c_str(),
                            t->PixelWidth, t->PixelHeight, t->PixelX, t->PixelY, t->OffsetX, t->OffsetY,
                            t->SliceRect ? ", nine-slice" : "");
    }
    std::printf("fonts: %zu\n", lib.Fonts.size());
    for (const auto& [name, font] : lib.Fonts) {
        size_t glyphs = 0;
        for (uint32_t p = 0; p < font->getNumPages(); ++p) glyphs += font->getPage(p)->textures().size();
        std::printf("  %s: face %s, size %u, line height %g, base %g, %zu glyphs on %u pages\n", name.c_str(),
                    font->Name.c_str(), font->Size, font->LineHeight, font->Base, glyphs, font->getNumPages());
    }
    std::printf("animations: %zu\n", lib.AnimData.size());
    for (const auto& [name, anim] : lib.AnimData) {
        std::string named;
        // Only objects that carry a name are collected, each with its kind, as in "
        // title(dynamicText)". If none has one the string stays empty and the ", named:" label is
        // dropped as well.
        for (const kivo::RenderObjectData& o : anim->RenderObjects)
            if (o.Name) named += " " + *o.Name + "(" + kindName(o.Type) + ")";
        std::printf("  %s: %u frames at %g fps, %zu objects, %zu layers%s%s\n", name.c_str(), anim->FrameLength,
                    anim->FPS, anim->RenderObjects.size(), anim->Layers.size(),
                    named.empty() ? "" : ", named:", named.c_str());
    }
    std::printf("sounds: %zu\n", lib.Sounds.size());
    // length() is in milliseconds: 1500 is listed as 1.500 s.
    for (const auto& [name, sound] : lib.Sounds) std::printf("  %s: %.3f s\n", name.c_str(), sound->length() / 1000);
    std::printf("particle effects: %zu\n", lib.Particles.size());
    for (const auto& [name, effect] : lib.Particles)
        std::printf("  %s%s\n", name.c_str(), effect->Texture ? "" : " (no texture)");
    std::printf("data blobs: %zu\n", lib.Data.size());
    for (const auto& [name, blob] : lib.Data) std::printf("  %s: %zu bytes\n", name.c_str(), blob->length());
    std::printf("locales: %zu\n", lib.Locales.size());
    for (const auto& [name, parent] : lib.Locales)
        std::printf("  %s%s%s\n", name.c_str(), parent.empty() ? "" : ", inherits from ", parent.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::string file, extractDir;
    // Arguments are taken in order, so --help ends the run as soon as it is met, but a bad
    // argument before it has already returned 2. A second file name, an unknown option starting
    // with "--" or an --extract without a directory after it falls through to the usage error.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--extract" && i + 1 < argc) {
            // Takes the next argument as the directory whatever it looks like, even if it starts
            // with "--".
            extractDir = argv[++i];
        } else if (file.empty() && a.rfind("--", 0) != 0) {
            file = a;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (file.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        const std::vector<uint8_t> bytes = slurp(file);
        // The reader's progress lines are not part of the listing.
        runtime::DebugOutput::setSink([](std::string_view) {});
        // Pass 0 at density 0 supplies the listing and is also the library the first round of
        // extraction writes from. The loop counts from 1, so its library names do not collide with
        // this one.
        auto lib = read(bytes, 0, 0);
        list(*lib);
        if (!extractDir.empty()) {
            fs::create_directories(extractDir);
            // Each pass reaches the next variant of every page that has one.
            double density = 0;
            for (int pass = 1;; ++pass) {
                double highest = 0;
                for (const auto& [name, page] : lib->TexturePages) {
                    const double d = chosenDensity(*page);
                    // At the initial density of 0 this skips nothing. Later it drops a page whose
                    // chosen variant lies below the density just asked for, so it is not written
                    // again under the same name.
                    if (d < density) continue;
                    const std::string out = extractDir + "/" + name + "@" + fmt("%g", d) + ".png";
                    if (extract(*page, out)) std::printf("wrote %s\n", out.c_str());
                    // Counted even when extract() returned false, so a page in another format does
                    // not stop the passes that follow.
                    highest = std::max(highest, d);
                }
                for (const auto& [name, font] : lib->Fonts)
                    for (uint32_t p = 0; p < font->getNumPages(); ++p) {
                        const double d = chosenDensity(*font->getPage(p));
                        if (d < density) continue;
                        const std::string out =
                            extractDir + "/" + name + "-" + std::to_string(p) + "@" + fmt("%g", d) + ".png";
                        if (extract(*font->getPage(p), out)) std::printf("wrote %s\n", out.c_str());
                        highest = std::max(highest, d);
                    }
                // With no pages at all, highest stays 0 on the first pass while density is 0 too,
                // so the first test alone would not end the loop; the second one does.
                if (highest < density || highest == 0) break;
                // The small step puts the request just past the density already written: after 2
                // the next read asks for 2.000001, which a variant of density 2 no longer reaches.
                density = highest + 1e-6;
                lib->unload();
                lib = read(bytes, density, pass);
                // Ends the loop when the new read brought no page up to the requested density.
                // After asking for 2.000001, pages that still report 2 leave this false.
                bool further = false;
                for (const auto& [name, page] : lib->TexturePages) further |= chosenDensity(*page) >= density;
                for (const auto& [name, font] : lib->Fonts)
                    for (uint32_t p = 0; p < font->getNumPages(); ++p)
                        further |= chosenDensity(*font->getPage(p)) >= density;
                if (!further) break;
            }
        }
        // Unloads whichever library was read last; the earlier ones were unloaded before being
        // replaced.
        lib->unload();
    } catch (const std::exception& e) {
        // Failures while reading, listing or extracting end here with exit code 1, while usage
        // errors return 2.
        std::fprintf(stderr, "swginfo: %s: %s\n", file.c_str(), e.what());
        return 1;
    }
    return 0;
}

/*
 * Serialises a LibraryRecord into the bytes of an asset library file and puts them on disk. write
 * emits a header and then the sections in a fixed order, each opening with a 16-bit count; the
 * helpers check a value against the width of its field before writing it and throw runtime::Error
 * naming the resource. Output collects in a local array, so a failed check yields no partial
 * result. writeFile builds all bytes first and then replaces the target through a temporary file.
 * bgraVariant prepares compressed pixels for the records beforehand.
 */
#include "tools/swg/SwgWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "kivo/data/KivoAnimData.h"
#include "kivo/text/KivoFont.h"
#include "runtime/ByteArray.h"
#include "runtime/Error.h"
#include "runtime/files/IOError.h"
#include "runtime/image/Inflate.h"

namespace swg {

namespace {

constexpr size_t U8_MAX = 0xFF;
constexpr size_t U16_MAX = 0xFFFF;

// The message is built by the caller even when the condition holds, so it must not depend on the
// condition having failed.
void require(bool condition, const std::string& message) {
    if (!condition) throw runtime::Error(message);
}

// Counts take two bytes: 65535 entries still fit, while 65536 would wrap to 0 and make a reader
// misplace everything after it, hence the check before the cast.
void writeCount(runtime::ByteArray& out, size_t count, const std::string& what) {
    require(count <= U16_MAX, "Too many " + what + ": " + std::to_string(count) + " (at most 65535)");
    out.writeShort(static_cast<int>(count));
}

// A text field; the message names the resource when it is too long.
void writeText(runtime::ByteArray& out, const std::string& text, const std::string& owner) {
    require(text.size() <= U16_MAX, owner + ": text of " + std::to_string(text.size()) + " bytes is too long");
    out.writeUTF(text);
}

// A 32-bit byte length comes before the data, so a reader can skip the block without understanding
// it. Empty data is written as length 0.
void writeData(runtime::ByteArray& out, const std::vector<uint8_t>& data, const std::string& owner) {
    require(data.size() <= UINT32_MAX, owner + ": data too long");
    out.writeUnsignedInt(static_cast<uint32_t>(data.size()));
    out.writeBytes(data.data(), data.size());
}

// The count is a single byte and must be 1 to 255; unlike the other lists, an empty one is
// refused. The variants keep the order of the vector.
void writeVariants(runtime::ByteArray& out, const std::vector<TextureVariant>& variants, const std::string& owner) {
    require(!variants.empty(), owner + " has no texture variant");
    require(variants.size() <= U8_MAX, owner + " has more than 255 texture variants");
    out.writeByte(static_cast<int>(variants.size()));
    for (const TextureVariant& v : variants) {
        require(v.Density > 0, owner + " has a variant density that is not positive");
        out.writeFloat(v.Density);
        out.writeShort(v.PixelWidth);
        out.writeShort(v.PixelHeight);
        writeData(out, v.Data, owner);
    }
}

void writePage(runtime::ByteArray& out, const TexturePageRecord& page) {
    const std::string owner = "Texture page \"" + page.Name + "\"";
    writeText(out, page.Name, owner);
    out.writeByte(page.Format);
    out.writeBoolean(page.Transparent);
    out.writeFloat(page.Density);
    out.writeShort(page.Width);
    out.writeShort(page.Height);
    writeVariants(out, page.Variants, owner);
    writeCount(out, page.SubTextures.size(), "sub-textures in " + owner);
    for (const SubTexture& t : page.SubTextures) {
        writeText(out, t.Name, owner);
        out.writeShort(t.X);
        out.writeShort(t.Y);
        out.writeShort(t.Width);
        out.writeShort(t.Height);
        out.writeShort(t.OffsetX);
        out.writeShort(t.OffsetY);
        out.writeBoolean(t.Slice.has_value());
        // The four edges follow only when the flag is set, so the size of a sub-texture entry
        // varies and a reader has to test the flag first.
        if (t.Slice) {
            out.writeShort(t.Slice->Left);
            out.writeShort(t.Slice->Top);
            out.writeShort(t.Slice->Right);
            out.writeShort(t.Slice->Bottom);
        }
    }
}

// Writes one of two layouts, chosen by the flag after the name: a length-prefixed MP3 block, or a
// frame count, channel flag, rate and raw samples. For compressed sounds the sample fields of the
// record are ignored.
void writeSound(runtime::ByteArray& out, const SoundRecord& sound) {
    const std::string owner = "Sound \"" + sound.Name + "\"";
    writeText(out, sound.Name, owner);
    out.writeBoolean(sound.Compressed);
    if (sound.Compressed) {
        writeData(out, sound.Mp3, owner);
        return;
    }
    const size_t channels = sound.Stereo ? 2 : 1;
    require(sound.Samples.size() % channels == 0, owner + ": stereo samples are not whole frames");
    require(sound.Samples.size() / channels <= UINT32_MAX, owner + ": too many samples");
    // The stored number counts frames, not floats: 88200 stereo samples are written as 44100, and
    // a reader needs the channel flag that follows to know the byte size.
    out.writeUnsignedInt(static_cast<uint32_t>(sound.Samples.size() / channels));
    out.writeBoolean(sound.Stereo);
    out.writeFloat(sound.SampleRate);
    // The platform's PCM loader takes the samples in its own byte order,
    // little-endian on every platform the engine runs on.
    for (float sample : sound.Samples) {
        // Splitting the bit pattern by shifts fixes the order whatever the host uses: 1.0f is
        // 0x3F800000 and becomes 00 00 80 3F.
        const uint32_t bits = std::bit_cast<uint32_t>(sample);
        const uint8_t le[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
        out.writeBytes(le, 4);
    }
}

// Section start S, locale count, section length, the entries, the tables.
void writeStrings(runtime::ByteArray& out, const std::vector<LocaleRecord>& locales) {
    writeCount(out, locales.size(), "locales");
    // Without locales the section is just the zero count; the length field is left out too.
    if (locales.empty()) return;
    std::set<std::string> names;
    for (const LocaleRecord& locale : locales) {
        require(names.insert(locale.Name).second, "Locale \"" + locale.Name + "\" occurs twice");
    }
    // Tables follow the entries: their offsets are known once the entries' sizes are.
    size_t entries = 4;
    // The initial 4 is the length field. Each entry adds a length-prefixed name, a 4-byte table
    // offset and a length-prefixed parent. This sum must follow any change to the writing loop
    // below, or all offsets point to the wrong place.
    for (const LocaleRecord& locale : locales) entries += 2 + locale.Name.size() + 4 + 2 + locale.Parent.size();
    runtime::ByteArray tables;
    std::vector<size_t> offsets;
    for (const LocaleRecord& locale : locales) {
        const std::string owner = "Locale \"" + locale.Name + "\"";
        // Offsets count from the section start, so the 2 bytes of the locale count are included. A
        // single locale "en" without parent has entries = 4 + 2 + 2 + 4 + 2 = 14, and its table
        // starts at 16.
        offsets.push_back(2 + entries + tables.length());
        for (const auto& [key, value] : locale.Strings) {
            // An empty key is written as a zero length, which is the same two bytes that end a
            // table, so it would cut the table short.
            require(!key.empty(), owner + " has an empty string key");
            writeText(tables, key, owner);
            writeText(tables, value, owner + " string \"" + key + "\"");
        }
        // Ends the table of this locale; a locale without strings consists of this marker alone.
        tables.writeShort(0);
    }
    // The length covers the whole section, including the count already written and the length
    // field itself.
    const size_t length = 2 + entries + tables.length();
    require(length <= UINT32_MAX, "Strings section too long");
    out.writeUnsignedInt(static_cast<uint32_t>(length));
    for (size_t i = 0; i < locales.size(); ++i) {
        const std::string owner = "Locale \"" + locales[i].Name + "\"";
        writeText(out, locales[i].Name, owner);
        out.writeUnsignedInt(static_cast<uint32_t>(offsets[i]));
        writeText(out, locales[i].Parent, owner);
    }
    out.writeBytes(tables);
}

// Remembers the name in the caller's set and throws if it was there already. Names are compared
// byte by byte, so case matters.
void requireUnique(std::set<std::string>& seen, const std::string& name, const std::string& kind) {
    require(seen.insert(name).second, kind + " \"" + name + "\" occurs twice");
}

// Returns an empty string on success and the system's error text otherwise, leaving the caller to
// close the file and clean up.
std::string writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal may interrupt the call before anything is written, which is no failure; a short
        // write is handled by advancing done and looping.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::strerror(errno);
        done += static_cast<size_t>(n);
    }
    // The data is flushed to disk before the caller renames the file, so the final name is not
    // given to contents that still wait in memory.
    return ::fsync(fd) == 0 ? "" : std::strerror(errno);
}

}  // namespace

// Writes one font without a preceding count, which write adds for the whole list. A font may have
// no pages, but each page it has needs at least one texture variant.
void SwgWriter::writeFont(runtime::ByteArray& out, const FontRecord& font) {
    const std::string owner = "Font \"" + font.Name + "\"";
    require(font.Density > 0, owner + " has a density that is not positive");
    require(font.Pages.size() <= U8_MAX, owner + " has more than 255 pages");
    out.writeFloat(font.Density);
    out.writeByte(font.Format);
    out.writeByte(static_cast<int>(font.Pages.size()));
    writeText(out, font.Name, owner);
    out.writeByte(font.Size);
    out.writeByte(font.Style);
    out.writeFloat(font.LineHeight);
    out.writeFloat(font.Base);
    for (const FontPageRecord& page : font.Pages) {
        out.writeShort(page.Width);
        out.writeShort(page.Height);
        writeVariants(out, page.Variants, owner);
        writeCount(out, page.Glyphs.size(), "glyphs in " + owner);
        for (const Glyph& g : page.Glyphs) {
            out.writeUnsignedInt(g.Code);
            out.writeShort(g.X);
            out.writeShort(g.Y);
            out.writeShort(g.Width);
            out.writeShort(g.Height);
            out.writeShort(g.OffsetX);
            out.writeShort(g.OffsetY);
            out.writeShort(g.Advance);
        }
        writeCount(out, page.Kernings.size(), "kerning pairs in " + owner);
        for (const KerningPair& k : page.Kernings) {
            out.writeUnsignedInt(k.First);
            out.writeUnsignedInt(k.Second);
            out.writeShort(k.Amount);
        }
    }
}

// The sections carry no tags, so a reader finds them by order alone: moving or inserting one
// changes the format. An empty section still writes its zero count.
std::vector<uint8_t> SwgWriter::write(const LibraryRecord& library) {
    runtime::ByteArray out;
    out.writeUTFBytes("SWG");
    out.writeShort(library.Version);

    std::set<std::string> pageNames;
    writeCount(out, library.TexturePages.size(), "texture pages");
    for (const TexturePageRecord& page : library.TexturePages) {
        requireUnique(pageNames, page.Name, "Texture page");
        writePage(out, page);
    }

    std::set<std::string> fontNames;
    writeCount(out, library.Fonts.size(), "fonts");
    for (const FontRecord& font : library.Fonts) {
        // Fonts are keyed by registry name, so two records may not share one.
        requireUnique(fontNames, kivo::KivoFont::makeRegistryNameStyle(font.Name, font.Size, font.Style), "Font");
        writeFont(out, font);
    }

    writeCount(out, library.Animations.size(), "animations");
    // All names come first and the bodies follow in a second pass, so both loops must run over the
    // list in the same order.
    for (const AnimationRecord& anim : library.Animations) writeText(out, anim.Name, "Animation \"" + anim.Name + "\"");
    for (const AnimationRecord& anim : library.Animations) {
        require(anim.Data != nullptr, "Animation \"" + anim.Name + "\" has no data");
        anim.Data->writeTo(out);
    }

    writeCount(out, library.Sounds.size(), "sounds");
    for (const SoundRecord& sound : library.Sounds) writeSound(out, sound);

    writeCount(out, library.Particles.size(), "particle effects");
    for (const ParticleRecord& p : library.Particles) {
        const std::string owner = "Particle effect \"" + p.Name + "\"";
        writeText(out, p.Name, owner);
        writeText(out, p.Texture, owner);
        writeText(out, p.Configuration, owner);
    }

    writeCount(out, library.Data.size(), "data blobs");
    for (const DataRecord& d : library.Data) {
        writeText(out, d.Name, "Data \"" + d.Name + "\"");
        writeData(out, d.Bytes, "Data \"" + d.Name + "\"");
    }

    writeStrings(out, library.Locales);
    return std::move(out.bytes());
}

void SwgWriter::writeFile(const LibraryRecord& library, const std::string& path) {
    // Serialising before the file is opened means that an invalid library throws without touching
    // the disk.
    const std::vector<uint8_t> bytes = write(library);
    // The temporary file lies beside the target so that the rename stays within one file system;
    // the process id keeps two processes from sharing it.
    const std::string temp = path + ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw runtime::IOError("Cannot write " + path + ": " + std::strerror(errno));
    std::string error = writeAll(fd, bytes);
    // Closing can report a late write error, but an earlier error is kept because it tells more
    // about the cause.
    if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
    std::error_code ec;
    if (error.empty()) {
        // The rename replaces an existing file in one step, so a reader opening the path gets the
        // old library or the new one, not a half-written file.
        std::filesystem::rename(temp, path, ec);
        if (ec) error = ec.message();
    }
    if (!error.empty()) {
        // The error text has been copied by now, so ec can be reused; a failed removal is ignored
        // in favour of the first error.
        std::filesystem::remove(temp, ec);
        throw runtime::IOError("Cannot write " + path + ": " + error);
    }
}

TextureVariant SwgWriter::bgraVariant(float density, uint16_t pixelWidth, uint16_t pixelHeight,
                                      const std::vector<uint8_t>& pixels, int level) {
    // Four bytes per pixel are expected without row padding, so 16 by 16 needs 1024. The size_t
    // cast comes first because the largest size, 65535 by 65535, overflows a 32-bit int.
    require(pixels.size() == size_t(pixelWidth) * pixelHeight * 4, "BGRA pixels do not match the variant size");
    return TextureVariant{density, pixelWidth, pixelHeight,
                          runtime::Inflate::deflateRaw(pixels.data(), pixels.size(), level)};
}

}  // namespace swg

#include "runtime/image/ImageDecoder.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/Error.h"
#include "runtime/NativeApp.h"
#include "runtime/WorkerPool.h"
#include "tests/support/TestSupport.h"

namespace {

using runtime::BitmapData;
using runtime::ImageDecoder;

// A 2x1 PNG: opaque red, then white at half alpha (straight alpha in the file).
std::vector<uint8_t> twoPixelPNG() {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    const uint8_t pixels[] = {255, 0, 0, 255, 255, 255, 255, 128};
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr);
    return out;
}

// The PNG above with its header declaring `width` x `height` (the CRC mended).
std::vector<uint8_t> pngDeclaring(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = twoPixelPNG();
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = uint8_t(width >> (24 - 8 * i));
        png[20 + i] = uint8_t(height >> (24 - 8 * i));
    }
    const uint32_t crc = crc32(0, png.data() + 12, 17);  // "IHDR" and its 13 bytes
    for (int i = 0; i < 4; ++i) png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

// A grey JPEG of side x side pixels of noise (so that its scan data is long).
std::vector<uint8_t> noiseJPEG(int side) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = info.image_height = side;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) row[x] = uint8_t((x * 7919 + y * 104729) % 251);
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> jpeg(out, out + size);
    std::free(out);
    return jpeg;
}

// An 8x8 grey JPEG whose frame header declares `width` x `height`.
std::vector<uint8_t> jpegDeclaring(uint16_t width, uint16_t height) {
    std::vector<uint8_t> jpeg = noiseJPEG(8);
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // start of frame: length, precision, height, width
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            break;
        }
    }
    return jpeg;
}

TEST(ImageDecoder, DecodesPNGIntoPremultipliedPixels) {
    auto bitmap = ImageDecoder::decode(twoPixelPNG());
    ASSERT_EQ(bitmap->width(), 2);
    ASSERT_EQ(bitmap->height(), 1);
    EXPECT_EQ(bitmap->getPixel32(0, 0), 0xFFFF0000u);
    EXPECT_EQ(bitmap->getPixel32(1, 0), 0x80808080u);
    EXPECT_EQ(bitmap->getPixelUnmultiplied(1, 0), 0x80FFFFFFu);
}

TEST(ImageDecoder, BadBytesGiveAClearError) {
    auto png = twoPixelPNG();
    struct Case {
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {{1, 2, 3, 4}, "Unknown image format"},
        {std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), "Corrupt PNG image"},
        {{0xFF, 0xD8, 0xFF, 0xE0, 0, 0}, "Corrupt JPEG image"},
        // Small files declaring pictures of gigabytes are refused before
        // their memory is taken.
        {pngDeclaring(16385, 1), "PNG image too large: 16385x1 pixels"},
        {pngDeclaring(9000, 9000), "PNG image too large: 9000x9000"},
        {jpegDeclaring(64727, 15815), "JPEG image too large: 64727x15815"},
    };
    for (const auto& c : cases) {
        try {
            ImageDecoder::decode(c.bytes);
            ADD_FAILURE() << "expected an error for " << c.message;
        } catch (const runtime::Error& e) {
            EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
        }
    }
}

// Runs `work` with standard error sent to a temporary file; gives what was written there.
template <class Work>
std::string stderrOf(Work work) {
    std::fflush(stderr);
    FILE* file = std::tmpfile();
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(file), STDERR_FILENO);
    work();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
    std::fclose(file);
    return text;
}

// Damage that libjpeg decodes around gives one warning line in the log,
// naming the damage, and nothing on standard error; the picture is whole.
TEST(ImageDecoder, DamagedJpegWarnsThroughTheLogOnly) {
    const std::vector<uint8_t> whole = noiseJPEG(64);
    std::vector<uint8_t> garbled = whole;
    garbled[garbled.size() * 3 / 4] = 0xFF;  // a marker where scan data belongs
    garbled[garbled.size() * 3 / 4 + 1] = 0xD3;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* warning;  // none for a clean picture
    } cases[] = {
        {"whole", whole, nullptr},
        {"truncated", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() * 2 / 3),
         "Premature end of JPEG file"},
        {"a stray marker", garbled, "Corrupt JPEG data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::DebugCapture log;
        runtime::BitmapDataPtr bitmap;
        const std::string err = stderrOf([&] { bitmap = ImageDecoder::decode(c.bytes); });
        EXPECT_EQ(err, "");
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width(), 64);
        if (!c.warning) {
            EXPECT_TRUE(log.lines().empty()) << log.all();
            continue;
        }
        ASSERT_EQ(log.lines().size(), 1u) << log.all();
        EXPECT_EQ(log.lines()[0].rfind("Warning: damaged JPEG image", 0), 0u) << log.all();
        EXPECT_NE(log.lines()[0].find(c.warning), std::string::npos) << log.all();
    }
}

TEST(ImageDecoder, DecodesOnAWorkerAndDeliversOnTheMainThread) {
    int deliveries = 0;
    std::string error;
    ImageDecoder::decodeAsync(twoPixelPNG(), [&](runtime::BitmapDataPtr b, const std::string&) {
        ++deliveries;
        EXPECT_EQ(b->width(), 2);
    });
    ImageDecoder::decodeAsync({9, 9, 9}, [&](runtime::BitmapDataPtr b, const std::string& e) {
        ++deliveries;
        EXPECT_EQ(b, nullptr);
        error = e;
    });
    runtime::WorkerPool::drain();
    EXPECT_EQ(deliveries, 0);  // nothing arrives until the main thread takes its queue
    runtime::NativeApp::get().deliverPosted();
    EXPECT_EQ(deliveries, 2);
    EXPECT_NE(error.find("Unknown image format"), std::string::npos);
}

}  // namespace

#include "runtime/image/ImageDecoder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "runtime/Error.h"
#include "runtime/NativeApp.h"
#include "runtime/WorkerPool.h"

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

#include "runtime/image/ImageDecoder.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "runtime/DebugOutput.h"
#include "runtime/Error.h"

namespace runtime {
namespace {

// Frees libpng's reading state however decoding ends (freeing twice is harmless).
struct PngImageGuard {
    png_image& image;
    ~PngImageGuard() { png_image_free(&image); }
};

// Destroys libjpeg's state however decoding ends; a never-created (zeroed)
// state is left alone by jpeg_destroy_decompress.
struct JpegGuard {
    jpeg_decompress_struct& info;
    ~JpegGuard() { jpeg_destroy_decompress(&info); }
};

BitmapDataPtr decodePNG(const uint8_t* bytes, size_t size) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    const PngImageGuard guard{image};
    if (!png_image_begin_read_from_memory(&image, bytes, size)) {
        throw Error(std::string("Corrupt PNG image: ") + image.message);
    }
    // BGRA in memory is 0xAARRGGBB in a little-endian uint32; libpng's
    // simplified API premultiplies for the linear "AF" formats only, so
    // read straight alpha and premultiply ourselves.
    image.format = PNG_FORMAT_BGRA;
    ImageDecoder::requireDecodableSize("PNG", image.width, image.height);
    auto bitmap = std::make_shared<BitmapData>(image.width, image.height, true, 0);
    if (!png_image_finish_read(&image, nullptr, bitmap->pixels(), 0, nullptr)) {
        throw Error(std::string("Corrupt PNG image: ") + image.message);
    }
    uint32_t* p = bitmap->pixels();
    for (size_t i = 0, n = size_t(bitmap->width()) * bitmap->height(); i < n; ++i) {
        p[i] = BitmapData::premultiply(p[i]);
    }
    return bitmap;
}

// libjpeg's reports for one decode. Its defaults print warnings straight to
// standard error; here an error jumps back to raise runtime::Error, and the
// warnings (damaged data the decoder works around) are counted so that the
// decode logs one line about them.
struct JpegReports {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char firstWarning[JMSG_LENGTH_MAX];
    long warnings = 0;
    // Lives here, in memory reached through a pointer, so that its value is
    // well defined when the error handler jumps back.
    BitmapDataPtr bitmap;
};

void onJpegError(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegReports*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// Level -1 is a warning; levels 0 and up are trace messages, not wanted.
void onJpegMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    auto* error = reinterpret_cast<JpegReports*>(info->err);
    if (error->warnings++ == 0) (*info->err->format_message)(info, error->firstWarning);
    ++info->err->num_warnings;
}

// Whatever else libjpeg would print goes to the log too.
void onJpegOutput(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    DebugOutput::write(std::string("JPEG: ") + text);
}

void logJpegWarnings(const JpegReports& error) {
    if (error.warnings == 0) return;
    std::string line = std::string("Warning: damaged JPEG image, shown as decoded: ") + error.firstWarning;
    const long more = error.warnings - 1;
    if (more > 0) line += " (and " + std::to_string(more) + (more == 1 ? " more warning)" : " more warnings)");
    DebugOutput::write(line);
}

BitmapDataPtr decodeJPEG(const uint8_t* bytes, size_t size) {
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    const JpegGuard guard{info};
    JpegReports error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJpegError;
    error.manager.emit_message = onJpegMessage;
    error.manager.output_message = onJpegOutput;
    error.message[0] = error.firstWarning[0] = 0;
    if (setjmp(error.jump)) {
        throw Error(std::string("Corrupt JPEG image: ") + error.message);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    // Before decompressing: a progressive picture takes its whole size then.
    ImageDecoder::requireDecodableSize("JPEG", info.image_width, info.image_height);
    jpeg_start_decompress(&info);
    error.bitmap = std::make_shared<BitmapData>(info.output_width, info.output_height, false, 0);
    BitmapData& bitmap = *error.bitmap;
    while (info.output_scanline < info.output_height) {
        JSAMPROW line = reinterpret_cast<JSAMPROW>(bitmap.pixels() + size_t(info.output_scanline) * bitmap.width());
        jpeg_read_scanlines(&info, &line, 1);
    }
    jpeg_finish_decompress(&info);
    logJpegWarnings(error);
    return std::move(error.bitmap);
}

}  // namespace

BitmapDataPtr ImageDecoder::decode(const uint8_t* bytes, size_t size) {
    if (isPNG(bytes, size)) return decodePNG(bytes, size);
    if (isJPEG(bytes, size)) return decodeJPEG(bytes, size);
    throw Error("Unknown image format: neither PNG nor JPEG (" + std::to_string(size) + " bytes)");
}

}  // namespace runtime

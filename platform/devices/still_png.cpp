// platform/devices/still_png.cpp — PNG through libpng's simplified reader: any bit depth,
// palette, grey or alpha as 8-bit RGBA; the alpha is dropped, the colours kept as stored.
#include <png.h>

#include <string>

#include "platform/devices/camera.h"
#include "platform/devices/still_decoders.h"

namespace {

// Deflate packs at most 1,032 bytes into one; a 1-bit picture holds 8 pixels a byte.
constexpr std::uint64_t png_pixels_per_byte = 1032 * 8;

struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    [[noreturn]] void fail(const char* what) const
    {
        throw CameraError(std::string(what) + " (" + image.message + ")");
    }
};

}  // namespace

RgbPicture decode_png(const std::uint8_t* bytes, std::size_t size)
{
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, bytes, size)) png.fail("not a PNG it reads");
    check_picture_size(png.image.width, png.image.height, size, png_pixels_per_byte);
    png.image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(png.image));
    // A file that ends before its last row, or fails a check sum, is an error here.
    if (!png_image_finish_read(&png.image, nullptr, rgba.data(), 0, nullptr))
        png.fail("cannot decode the PNG");
    RgbPicture pic;
    pic.width = static_cast<int>(png.image.width);
    pic.height = static_cast<int>(png.image.height);
    pic.rgb.resize(std::size_t(pic.width) * std::size_t(pic.height) * 3);
    for (std::size_t i = 0, n = pic.rgb.size() / 3; i < n; ++i)
        for (int c = 0; c < 3; ++c) pic.rgb[3 * i + c] = rgba[4 * i + c];
    return pic;
}

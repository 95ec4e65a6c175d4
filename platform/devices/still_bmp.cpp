// platform/devices/still_bmp.cpp — BMP through stb_image (uncompressed or bit fields, 1 to 32
// bits a pixel, bottom-up or top-down), after its header has been checked against the
// file: stb_image reads past the end of a short file as zeros.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>

#include <climits>
#include <string>

#include "platform/devices/camera.h"
#include "platform/devices/still_decoders.h"

namespace {

std::uint32_t le(const std::uint8_t* p, int n)
{
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

}  // namespace

RgbPicture decode_bmp(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 26) throw CameraError("file is truncated");
    if (size > INT_MAX) throw CameraError("file too large");
    const std::uint32_t offset = le(bytes + 10, 4), header = le(bytes + 14, 4);
    long long width = 0, height = 0;
    std::uint32_t bits = 0, compression = 0;
    if (header == 12) {
        width = le(bytes + 18, 2);
        height = le(bytes + 20, 2);
        bits = le(bytes + 24, 2);
    } else {
        if (size < 34) throw CameraError("file is truncated");
        width = static_cast<std::int32_t>(le(bytes + 18, 4));
        height = static_cast<std::int32_t>(le(bytes + 22, 4));
        bits = le(bytes + 28, 2);
        compression = le(bytes + 30, 4);
    }
    // A negative height is a top-down picture.
    if (height < 0) height = -height;
    if (compression != 0 && compression != 3)
        throw CameraError("a compressed BMP (only uncompressed ones are read)");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw CameraError("a BMP of " + std::to_string(bits) + " bits a pixel");
    check_picture_size(width, height, size, 8);
    // A BMP shorter than its rows is refused.
    const std::uint64_t row = (std::uint64_t(width) * bits + 31) / 32 * 4;
    if (offset > size || (size - offset) / row < std::uint64_t(height))
        throw CameraError("file is truncated (its header promises " +
                          std::to_string(std::uint64_t(offset) + row * height) + " bytes, it has " +
                          std::to_string(size) + ")");

    int w = 0, h = 0, n = 0;
    std::uint8_t* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &n, 3);
    if (!pixels)
        throw CameraError(std::string("cannot decode the BMP (") + stbi_failure_reason() + ")");
    RgbPicture pic;
    pic.width = w;
    pic.height = h;
    pic.rgb.assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 3);
    stbi_image_free(pixels);
    return pic;
}

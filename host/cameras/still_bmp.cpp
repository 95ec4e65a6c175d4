// host/cameras/still_bmp.cpp — BMP (uncompressed or bit fields, 1 to 32 bits a pixel,
// bottom-up or top-down), after its header has been checked against the file: stb_image
// reads past the end of a short file as zeros. Palette pictures, the ones a small file can
// make large, are read here a row at a time; the rest through stb_image.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "host/cameras/camera_error.h"
#include "host/cameras/still_decoders.h"

namespace {

std::uint32_t le(const std::uint8_t* p, int n)
{
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// A BMP of 1, 4 or 8 bits a pixel, uncompressed, a row at a time, as stb_image reads it (the
// palette's length taken from where the pixels start), so that a small file of many pixels
// (8 MB of 1-bit pixels is 64 megapixels) is never held whole.
// The header has been checked against the file's size by the caller.
void decode_palette_bmp(const std::uint8_t* bytes, std::size_t size, int width, int height,
                        bool top_down, std::uint32_t bits, PictureRows& out)
{
    const std::uint32_t offset = le(bytes + 10, 4), header = le(bytes + 14, 4);
    if (header != 12 && header != 40 && header != 56 && header != 108 && header != 124)
        throw CameraError("cannot decode the BMP (unknown BMP)");
    if (le(bytes + (header == 12 ? 22 : 26), 2) != 1)
        throw CameraError("cannot decode the BMP (bad BMP)");
    const long long entry = header == 12 ? 3 : 4;
    // stb_image counted an OS/2 palette 4 entries short and took those
    // colours from memory it never wrote; here every entry before the pixels is read.
    const long long entries = (static_cast<long long>(offset) - 14 - header) / entry;
    if (entries <= 0 || entries > 256 || std::uint64_t(14 + header + entries * entry) > size)
        throw CameraError("cannot decode the BMP (Corrupt BMP)");
    std::uint8_t palette[256][3] = {};
    for (long long i = 0; i < entries; ++i) {
        const std::uint8_t* e = bytes + 14 + header + i * entry;
        palette[i][0] = e[2];
        palette[i][1] = e[1];
        palette[i][2] = e[0];
    }
    const std::uint64_t stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
    out.size(width, height);
    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    for (int j = 0; j < height; ++j) {
        const std::uint8_t* src = bytes + offset + j * stride;
        for (int x = 0; x < width; ++x) {
            const unsigned index = bits == 8   ? src[x]
                                   : bits == 4 ? (src[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                               : (src[x / 8] >> (7 - x % 8)) & 1;
            std::memcpy(&row[std::size_t(x) * 3], palette[index], 3);
        }
        out.pixels(top_down ? j : height - 1 - j, 0, 1, row.data(), width);
    }
}

}  // namespace

void decode_bmp(const std::uint8_t* bytes, std::size_t size, PictureRows& out)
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
    const bool top_down = height < 0;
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

    if (compression == 0 && bits <= 8)
        return decode_palette_bmp(bytes, size, static_cast<int>(width), static_cast<int>(height),
                                  top_down, bits, out);

    int w = 0, h = 0, n = 0;
    std::uint8_t* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &n, 3);
    if (!pixels)
        throw CameraError(std::string("cannot decode the BMP (") + stbi_failure_reason() + ")");
    out.size(w, h);
    for (int y = 0; y < h; ++y)
        out.pixels(y, 0, 1, pixels + std::size_t(y) * std::size_t(w) * 3, w);
    stbi_image_free(pixels);
}

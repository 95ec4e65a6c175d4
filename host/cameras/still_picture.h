// host/cameras/still_picture.h — a still picture's bytes decoded to RGB, believed only as
// far as they go: a size the bytes cannot hold, or past the bounds below, is refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/devices/picture_rows.h"

constexpr int max_picture_side = 1 << 14;                             // 16,384 pixels
constexpr std::uint64_t max_picture_pixels = std::uint64_t{1} << 26;  // 64 megapixels

// A decoded picture, 3 bytes per pixel, rows top down.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// Netpbm (P2, P3, P5, P6, any maxval), PNG (libpng), JPEG (libjpeg) or BMP (stb_image).
// Throws CameraError with a one-line reason: not a picture it reads, too large, truncated.
void decode_still_picture(const std::uint8_t* bytes, std::size_t size, PictureRows& out);
// The same, the picture kept whole.
RgbPicture decode_still_picture(const std::uint8_t* bytes, std::size_t size);

// host/cameras/still_decoders.h — one decoder a format, and the checks they share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/cameras/still_picture.h"

// Throws CameraError unless width x height is a picture within the bounds, and within
// `pixels_per_byte` pixels for each of the file's `size` bytes (what the format's
// densest coding could hold), so that no small file can make a large allocation.
void check_picture_size(long long width, long long height, std::size_t size,
                        std::uint64_t pixels_per_byte);
// The same test without the reason: true when check_picture_size would not throw.
bool picture_size_fits(long long width, long long height, std::size_t size,
                       std::uint64_t pixels_per_byte) noexcept;

void decode_pnm(const std::uint8_t* bytes, std::size_t size, PictureRows& out);
void decode_png(const std::uint8_t* bytes, std::size_t size, PictureRows& out);
void decode_jpeg(const std::uint8_t* bytes, std::size_t size, PictureRows& out);
void decode_bmp(const std::uint8_t* bytes, std::size_t size, PictureRows& out);

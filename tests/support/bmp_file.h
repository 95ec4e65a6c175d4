// tests/support/bmp_file.h — 24-bit BMP files of 2 x 2 pixels written by hand, for the
// still-picture tests.
#pragma once
#include <cstdint>
#include <vector>

// The header of a 24-bit BMP 2 pixels wide and `height` rows (negative: top-down) that says
// it is 70 bytes long, then `rows` as they stand in the file (each row 8 bytes: two pixels
// in blue, green, red order and 2 bytes of padding).
std::vector<std::uint8_t> bmp_2x2(std::int32_t height, const std::vector<std::uint8_t>& rows);

// host/render/rgb_image.h — an RGB picture of the screen, and the DAC's 6-bit levels as
// 8-bit ones.
#pragma once
#include <cstdint>
#include <vector>

struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // width x height x 3, row-major
};

inline std::uint8_t dac_to_8bit(std::uint8_t v6)
{
    return static_cast<std::uint8_t>((v6 << 2) | (v6 >> 4));
}

// tests/support/screenshot.h — screenshots read back as RGB pixels, and comparisons.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2];
    }
};

// An empty Shot when the file cannot be read as a PNG.
Shot read_shot(const std::filesystem::path& path);
// Pixels that differ between the rectangle at (ax, ay) of a and the one at (bx, by) of b.
int region_diff(const Shot& a, int ax, int ay, const Shot& b, int bx, int by, int w, int h);
// Pixels that differ, or -1 when the sizes differ or a shot is empty.
int whole_diff(const Shot& a, const Shot& b);

// The area average to 256 x 256: every output pixel the rounded mean of the source area it
// covers, worked out here from the two-dimensional overlaps, for sides below, at and above
// 256, with pictures that round every way.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/devices/frame_scaler.h"

namespace {

// Overlap of output sample i with source sample j, in 1/256 of a source pixel.
std::int64_t overlap(int side, int i, int j)
{
    const std::int64_t lo = std::int64_t{i} * side, hi = std::int64_t{i + 1} * side;
    const std::int64_t a = std::max<std::int64_t>(lo, std::int64_t{j} * camera_size);
    const std::int64_t b = std::min<std::int64_t>(hi, std::int64_t{j + 1} * camera_size);
    return b > a ? b - a : 0;
}

std::uint8_t reference_pixel(const std::vector<std::uint8_t>& src, int side, int x, int y)
{
    const int x0 = x * side / camera_size, x1 = ((x + 1) * side - 1) / camera_size;
    const int y0 = y * side / camera_size, y1 = ((y + 1) * side - 1) / camera_size;
    std::uint64_t sum = 0;
    for (int sy = y0; sy <= y1; ++sy)
        for (int sx = x0; sx <= x1; ++sx)
            sum += static_cast<std::uint64_t>(overlap(side, y, sy) * overlap(side, x, sx)) *
                   src[static_cast<std::size_t>(sy) * side + sx];
    const std::uint64_t total = std::uint64_t(side) * std::uint64_t(side);
    return static_cast<std::uint8_t>((sum + total / 2) / total);
}

}  // namespace

TEST(FrameScaler, EveryPixelIsTheRoundedMeanOfItsArea)
{
    std::mt19937 random(27);
    const int sides[] = {1, 2, 3, 7, 100, 255, 256, 257, 384, 511, 512, 1000};
    for (const int side : sides) {
        // Noise, the extremes, and stripes a pixel wide (halves that round up or down).
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<std::uint8_t> src(static_cast<std::size_t>(side) * side);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    src[static_cast<std::size_t>(y) * side + x] =
                        kind == 0   ? static_cast<std::uint8_t>(random())
                        : kind == 1 ? 255
                                    : static_cast<std::uint8_t>((x + y) % 2 ? 255 : 0);
            CameraFrame out{};
            box_scale(src.data(), side, side, out);
            int wrong = 0;
            for (int y = 0; y < camera_size; ++y)
                for (int x = 0; x < camera_size; ++x)
                    wrong += out[static_cast<std::size_t>(y) * camera_size + x] !=
                             reference_pixel(src, side, x, y);
            EXPECT_EQ(wrong, 0) << "side " << side << ", picture " << kind;
        }
    }
}

// platform/devices/frame_scaler.cpp — centre crop and box filter.
#include "platform/devices/frame_scaler.h"

#include <algorithm>
#include <vector>

CentreSquare centre_square(int width, int height)
{
    const int side = std::min(width, height);
    return {side, (width - side) / 2, (height - side) / 2};
}

namespace {

// One output sample's share of the source: taps from `first`, weights in 1/256 of a
// source pixel, summing to `side` (the source length) for every output sample.
struct Taps {
    int first = 0;
    std::vector<std::uint32_t> weights;
};

std::vector<Taps> make_taps(int side)
{
    // Output i covers [i * side, (i + 1) * side) and source j covers [j * 256, (j + 1) * 256),
    // both in units of 1/256 of a source pixel, so every overlap is a whole number.
    std::vector<Taps> taps(camera_size);
    const std::int64_t s = side;
    for (int i = 0; i < camera_size; ++i) {
        const std::int64_t lo = i * s, hi = (i + 1) * s;
        const std::int64_t first = lo / camera_size, last = (hi - 1) / camera_size;
        taps[i].first = static_cast<int>(first);
        for (std::int64_t j = first; j <= last; ++j) {
            const std::int64_t a = std::max(lo, j * camera_size);
            const std::int64_t b = std::min(hi, (j + 1) * camera_size);
            taps[i].weights.push_back(static_cast<std::uint32_t>(b - a));
        }
    }
    return taps;
}

}  // namespace

void box_scale(const std::uint8_t* top_left, std::ptrdiff_t stride, int side, CameraFrame& out)
{
    if (side <= 0) {
        out.fill(0);
        return;
    }
    const std::vector<Taps> taps = make_taps(side);

    // Across each source row first (sums of weight x value, at most side x 255 x 256)...
    std::vector<std::uint64_t> rows(static_cast<std::size_t>(side) * camera_size);
    for (int y = 0; y < side; ++y) {
        const std::uint8_t* src = top_left + y * stride;
        std::uint64_t* dst = &rows[static_cast<std::size_t>(y) * camera_size];
        for (int x = 0; x < camera_size; ++x) {
            const Taps& t = taps[x];
            std::uint64_t sum = 0;
            for (std::size_t k = 0; k < t.weights.size(); ++k)
                sum += std::uint64_t{t.weights[k]} * src[t.first + static_cast<int>(k)];
            dst[x] = sum;
        }
    }
    // ...then down the columns; the total weight of one output pixel is side squared.
    const std::uint64_t total = std::uint64_t(side) * std::uint64_t(side);
    std::vector<std::uint64_t> acc(camera_size);
    for (int y = 0; y < camera_size; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        const Taps& t = taps[y];
        for (std::size_t k = 0; k < t.weights.size(); ++k) {
            const std::uint64_t w = t.weights[k];
            const std::uint64_t* src =
                &rows[static_cast<std::size_t>(t.first + static_cast<int>(k)) * camera_size];
            for (int x = 0; x < camera_size; ++x) acc[x] += w * src[x];
        }
        for (int x = 0; x < camera_size; ++x)
            out[static_cast<std::size_t>(y) * camera_size + x] =
                static_cast<std::uint8_t>((acc[x] + total / 2) / total);
    }
}

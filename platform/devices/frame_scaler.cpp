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

// Rounded to the nearest, halves up: (n + d / 2) / d for every n below 256 x d. A division
// per pixel is slow; a product by a reciprocal rounded up, shifted, is the same quotient
// for every dividend of at most `bits` bits when the shift is bits plus the divisor's
// length (Granlund and Montgomery).
__extension__ typedef unsigned __int128 Wide;  // a GCC and Clang type, also in Emscripten

class RoundedQuotient {
public:
    explicit RoundedQuotient(std::uint64_t d) : half_(d / 2)
    {
        int length = 0;  // ceil(log2 d)
        while (length < 64 && (std::uint64_t{1} << length) < d) ++length;
        const int bits = 9 + length;  // n + d / 2 < 256 d + d / 2 < 2^(9 + length)
        shift_ = bits + length;
        multiplier_ = ((static_cast<Wide>(1) << shift_) / d) + 1;
    }
    std::uint8_t operator()(std::uint64_t n) const
    {
        return static_cast<std::uint8_t>((static_cast<Wide>(n + half_) * multiplier_) >> shift_);
    }

private:
    std::uint64_t half_;
    int shift_ = 0;
    Wide multiplier_ = 0;
};

void box_scale(const std::uint8_t* top_left, std::ptrdiff_t stride, int side, CameraFrame& out)
{
    if (side <= 0) {
        out.fill(0);
        return;
    }
    if (side == camera_size) {
        // One tap of the whole weight for every sample: the source itself.
        for (int y = 0; y < camera_size; ++y)
            std::copy_n(top_left + y * stride, camera_size, out.data() + y * camera_size);
        return;
    }
    // The taps of the last side asked for, and the work rows, kept for the next frame.
    thread_local int taps_side = 0;
    thread_local std::vector<Taps> taps;
    thread_local std::vector<std::uint64_t> rows;
    if (taps_side != side) {
        taps = make_taps(side);
        taps_side = side;
    }

    // Across each source row first (sums of weight x value, at most side x 255 x 256)...
    rows.resize(static_cast<std::size_t>(side) * camera_size);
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
    const RoundedQuotient share(std::uint64_t(side) * std::uint64_t(side));
    std::uint64_t acc[camera_size];
    for (int y = 0; y < camera_size; ++y) {
        std::fill(std::begin(acc), std::end(acc), 0);
        const Taps& t = taps[y];
        for (std::size_t k = 0; k < t.weights.size(); ++k) {
            const std::uint64_t w = t.weights[k];
            const std::uint64_t* src =
                &rows[static_cast<std::size_t>(t.first + static_cast<int>(k)) * camera_size];
            for (int x = 0; x < camera_size; ++x) acc[x] += w * src[x];
        }
        for (int x = 0; x < camera_size; ++x)
            out[static_cast<std::size_t>(y) * camera_size + x] = share(acc[x]);
    }
}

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
        if (bits < 64 && multiplier_ < (static_cast<Wide>(1) << (64 - bits)))
            narrow_ = static_cast<std::uint64_t>(multiplier_);
    }
    std::uint8_t operator()(std::uint64_t n) const
    {
        // Where every product fits 64 bits (divisors up to about 2^22), a narrow multiply gives
        // the same quotient.
        if (narrow_) return static_cast<std::uint8_t>(((n + half_) * narrow_) >> shift_);
        return static_cast<std::uint8_t>((static_cast<Wide>(n + half_) * multiplier_) >> shift_);
    }

private:
    std::uint64_t half_;
    int shift_ = 0;
    Wide multiplier_ = 0;
    std::uint64_t narrow_ = 0;  // the multiplier, when below 2^(64 - bits); else 0
};

namespace {

bool same_taps(const Taps& a, const Taps& b)
{
    return a.first == b.first && a.weights == b.weights;
}

// Where each run of output samples that take the very same taps starts, and the end: a
// picture scaled up repeats each sample many times; scaled down, every run is one long.
std::vector<int> runs_of(const std::vector<Taps>& taps)
{
    std::vector<int> starts;
    for (int i = 0; i < camera_size; ++i)
        if (i == 0 || !same_taps(taps[i], taps[i - 1])) starts.push_back(i);
    starts.push_back(camera_size);
    return starts;
}

// box_scale where samples repeat: each output pixel of a run of rows and a run of columns is
// the same, so one sum and one quotient serve the whole block.
void scale_up(const std::uint8_t* top_left, std::ptrdiff_t stride, int side,
              const std::vector<Taps>& taps, const std::vector<int>& runs,
              std::vector<std::uint64_t>& rows, CameraFrame& out)
{
    // Across each source row, at the first column of each run...
    rows.resize(static_cast<std::size_t>(side) * camera_size);
    for (int y = 0; y < side; ++y) {
        const std::uint8_t* src = top_left + y * stride;
        std::uint64_t* dst = &rows[static_cast<std::size_t>(y) * camera_size];
        for (std::size_t r = 0; r + 1 < runs.size(); ++r) {
            const Taps& t = taps[static_cast<std::size_t>(runs[r])];
            std::uint64_t sum = 0;
            for (std::size_t k = 0; k < t.weights.size(); ++k)
                sum += std::uint64_t{t.weights[k]} * src[t.first + static_cast<int>(k)];
            dst[runs[r]] = sum;
        }
    }
    // ...then down those columns, at the first row of each run, copied to the rest of it.
    const RoundedQuotient share(std::uint64_t(side) * std::uint64_t(side));
    for (std::size_t ry = 0; ry + 1 < runs.size(); ++ry) {
        const Taps& t = taps[static_cast<std::size_t>(runs[ry])];
        std::uint8_t* row = out.data() + static_cast<std::size_t>(runs[ry]) * camera_size;
        for (std::size_t rx = 0; rx + 1 < runs.size(); ++rx) {
            std::uint64_t acc = 0;
            for (std::size_t k = 0; k < t.weights.size(); ++k)
                acc += std::uint64_t{t.weights[k]} *
                       rows[static_cast<std::size_t>(t.first + static_cast<int>(k)) * camera_size +
                            static_cast<std::size_t>(runs[rx])];
            std::fill(row + runs[rx], row + runs[rx + 1], share(acc));
        }
        // The run's other rows: copied from those already made, twice as many each time.
        const std::size_t count = static_cast<std::size_t>(runs[ry + 1] - runs[ry]);
        for (std::size_t made = 1; made < count;) {
            const std::size_t n = std::min(made, count - made);
            std::copy_n(row, n * camera_size, row + made * camera_size);
            made += n;
        }
    }
}

}  // namespace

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
    thread_local std::vector<int> runs;
    thread_local std::vector<std::uint64_t> rows;
    if (taps_side != side) {
        taps = make_taps(side);
        taps_side = side;
        runs = runs_of(taps);
    }
    if (runs.size() <= camera_size) {
        scale_up(top_left, stride, side, taps, runs, rows, out);
        return;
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
        const Taps& t = taps[y];
        std::fill(std::begin(acc), std::end(acc), 0);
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

void FilteredFrames::size(int width, int height)
{
    square_ = centre_square(width, height);
    const int side = square_.side;
    first_.assign(std::size_t(std::max(side, 0)) + 1, 0);
    taps_.clear();
    sums_.assign(4 * std::size_t(camera_size) * camera_size, 0);
    row_.assign(4 * std::size_t(camera_size), 0);
    if (side <= 0) return;
    // The taps of make_taps turned round: for each source sample, the outputs it falls in.
    std::vector<std::vector<Tap>> by_source(static_cast<std::size_t>(side));
    const std::vector<Taps> taps = make_taps(side);
    for (int i = 0; i < camera_size; ++i)
        for (std::size_t k = 0; k < taps[i].weights.size(); ++k)
            by_source[static_cast<std::size_t>(taps[i].first) + k].push_back(
                {i, taps[i].weights[k]});
    for (int j = 0; j < side; ++j) {
        first_[static_cast<std::size_t>(j)] = taps_.size();
        taps_.insert(taps_.end(), by_source[j].begin(), by_source[j].end());
    }
    first_[static_cast<std::size_t>(side)] = taps_.size();
}

void FilteredFrames::pixels(int y, int x0, int step, const std::uint8_t* rgb, int count)
{
    const int side = square_.side;
    const int ry = y - square_.y0;
    if (side <= 0 || ry < 0 || ry >= side) return;
    std::fill(row_.begin(), row_.end(), 0);
    bool any = false;
    for (int k = 0; k < count; ++k) {
        const int j = x0 + k * step - square_.x0;
        if (j < 0 || j >= side) continue;
        any = true;
        const std::uint8_t* p = rgb + 3 * k;
        std::uint8_t v[4];
        for (int f = 0; f < 4; ++f) v[f] = through_filter(p[0], p[1], p[2], static_cast<Filter>(f));
        for (std::size_t t = first_[j]; t < first_[j + 1]; ++t)
            for (int f = 0; f < 4; ++f)
                row_[std::size_t(f) * camera_size + taps_[t].to] +=
                    std::uint64_t{taps_[t].weight} * v[f];
    }
    if (!any) return;
    for (std::size_t t = first_[ry]; t < first_[ry + 1]; ++t) {
        const std::uint64_t w = taps_[t].weight;
        for (int f = 0; f < 4; ++f) {
            std::uint64_t* out = &sums_[(std::size_t(f) * camera_size + taps_[t].to) * camera_size];
            const std::uint64_t* in = &row_[std::size_t(f) * camera_size];
            for (int x = 0; x < camera_size; ++x) out[x] += w * in[x];
        }
    }
}

std::array<CameraFrame, 4> FilteredFrames::frames() const
{
    std::array<CameraFrame, 4> out{};
    const std::uint64_t total = std::uint64_t(square_.side) * std::uint64_t(square_.side);
    if (total == 0) return out;
    for (int f = 0; f < 4; ++f)
        for (std::size_t i = 0; i < out[f].size(); ++i)
            out[f][i] = static_cast<std::uint8_t>(
                (sums_[std::size_t(f) * out[f].size() + i] + total / 2) / total);
    return out;
}

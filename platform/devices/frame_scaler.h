// platform/devices/frame_scaler.h — how a camera turns a picture of any size into a frame:
// the filter wheel, the centre square, and an area average down (or up) to 256 x 256.
#pragma once
#include <cstddef>
#include <cstdint>

#include <array>
#include <vector>

#include "platform/devices/camera.h"
#include "platform/devices/picture_rows.h"

// The largest square centred in a width x height picture.
struct CentreSquare {
    int side;
    int x0, y0;  // its top-left corner in the picture
};
CentreSquare centre_square(int width, int height);

// Averages the side x side grey square at top_left (rows stride bytes apart) into out,
// each output pixel the exact area-weighted mean of the source it covers, rounded.
void box_scale(const std::uint8_t* top_left, std::ptrdiff_t stride, int side, CameraFrame& out);

// What the filter passes of one colour: BT.601 luma for none, else that channel.
constexpr std::uint8_t through_filter(std::uint8_t r, std::uint8_t g, std::uint8_t b, Filter filter)
{
    switch (filter) {
    case Filter::red:
        return r;
    case Filter::green:
        return g;
    case Filter::blue:
        return b;
    case Filter::none:
        break;
    }
    return static_cast<std::uint8_t>((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}

// The four filtered frames (through_filter, in Filter order) of a picture given a row or part
// of a row at a time, in any order: each the same as box_scale of the centre square through
// that filter, without the picture ever held whole.
class FilteredFrames final : public PictureRows {
public:
    void size(int width, int height) override;
    void pixels(int y, int x0, int step, const std::uint8_t* rgb, int count) override;
    std::array<CameraFrame, 4> frames() const;

private:
    struct Tap {
        int to;                // the output sample
        std::uint32_t weight;  // in 1/256 of a source pixel
    };
    CentreSquare square_{};
    std::vector<std::size_t> first_;  // per source sample of the square: its taps in taps_
    std::vector<Tap> taps_;
    std::vector<std::uint64_t> sums_;  // 4 frames x 256 x 256, weight x value
    std::vector<std::uint64_t> row_;   // 4 x 256: one source row across, before its weights down
};

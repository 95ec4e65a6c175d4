// platform/devices/frame_scaler.h — how a camera turns a picture of any size into a frame:
// the filter wheel, the centre square, and an area average down (or up) to 256 x 256.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/devices/camera.h"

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

// platform/devices/picture_rows.h — where a picture of any size goes a row at a time: the
// host's decoders write into it and the frame scaler reads from it.
#pragma once
#include <cstdint>

// Where a decoder puts a picture: its size once, then its pixels a row at a time (or, for an
// interlaced picture, part of a row), so that no decoder need hold the whole picture.
class PictureRows {
public:
    virtual ~PictureRows() = default;
    virtual void size(int width, int height) = 0;
    // `count` RGB pixels of row y, at columns x0, x0 + step, x0 + 2 step ...
    virtual void pixels(int y, int x0, int step, const std::uint8_t* rgb, int count) = 0;
};

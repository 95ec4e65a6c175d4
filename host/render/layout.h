// host/render/layout.h — where the emulated screen goes in a window. Both modes show at the
// same 4:3 size, an integer multiple of 320 x 240, centred, inside a band of the overscan
// colour as a VGA monitor shows it; a window too small for one multiple gets the largest
// 4:3 picture that fits. Sizes are drawable pixels (on HiDPI displays, not window points).
#pragma once
#include <cstdint>

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

constexpr int picture_unit_width = 320, picture_unit_height = 240;  // 4:3 at scale 1
constexpr int border_unit_x = 8, border_unit_y = 6;                 // overscan band at scale 1
// The mouse driver's units: screen pixels of the 320 x 200 screen, in both modes.
constexpr int pointer_width = 320, pointer_height = 200;

struct Layout {
    Rect picture;   // the emulated screen
    Rect overscan;  // the picture with its border band, clipped to the drawable
    int scale = 0;  // multiple of 320 x 240; 0 when the window is smaller than one, or filled
    int source_width = 320, source_height = 200;  // the mode's pixels
    // Integer pre-scale for the sharp path: the smallest whole factors that reach the
    // picture's size, after which a linear pass brings it down to the picture.
    int prescale_x = 1, prescale_y = 1;
};

// fill: the largest 4:3 picture the drawable holds, at any scale (the band takes only what
// is left), for the sharp path of fullscreen's --fill.
Layout layout_for(int drawable_width, int drawable_height, std::uint8_t mode, bool fill = false);

// The window size that shows the picture at this scale with its border band.
inline int window_width_for(int scale)
{
    return scale * (picture_unit_width + 2 * border_unit_x);
}
inline int window_height_for(int scale)
{
    return scale * (picture_unit_height + 2 * border_unit_y);
}
// The largest scale whose window fits in the usable area of a display (at least 1).
int scale_to_fit(int usable_width, int usable_height);
// The scale asked for, or the largest that fits when its window would not.
int scale_within(int asked, int usable_width, int usable_height);

struct ScreenPoint {
    int x = 0, y = 0;     // screen pixels in the mouse driver's units, inside the screen
    bool inside = false;  // the drawable pixel lies on the picture
};
// The screen pixel under a drawable pixel (fractions allowed); outside the picture it is
// the nearest pixel of the edge.
ScreenPoint screen_point_at(const Layout& layout, double drawable_x, double drawable_y);

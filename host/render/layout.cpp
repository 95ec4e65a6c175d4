// host/render/layout.cpp — the picture's rectangle in a window, and back from the window
// to screen pixels.
#include "host/render/layout.h"

#include <algorithm>
#include <cmath>

// Changed on purpose [four-by-three]: both modes share one 4:3 picture with the overscan as a band
// round it.
Layout layout_for(int drawable_width, int drawable_height, std::uint8_t mode, bool fill)
{
    Layout l;
    l.source_width = mode == 0x13 ? 320 : 640;
    l.source_height = mode == 0x13 ? 200 : 400;
    const int w = std::max(drawable_width, 1), h = std::max(drawable_height, 1);
    // Whole multiples only; 0 marks both fill and a window too small for one multiple, and the
    // code below tests for it.
    l.scale = fill ? 0 : std::min(w / window_width_for(1), h / window_height_for(1));
    int pw, ph;
    if (fill) {
        // The largest k whose 4k x 3k fits keeps the ratio exact: 1920 x 1080 gives k = 360, a
        // picture of 1440 x 1080.
        const int k = std::max(1, std::min(w / 4, h / 3));
        pw = 4 * k;
        ph = 3 * k;
    } else if (l.scale >= 1) {
        pw = l.scale * picture_unit_width;
        ph = l.scale * picture_unit_height;
    } else {
        // Smaller than one multiple: the largest 4:3 picture inside the border band.
        const double f =
            std::min(w / double(window_width_for(1)), h / double(window_height_for(1)));
        // Rounding the height down to a multiple of 3 makes the width exact, and the floor of 3
        // keeps both sides above zero, since screen_point_at divides by them.
        ph = std::max(3, static_cast<int>(std::floor(picture_unit_height * f / 3)) * 3);
        pw = ph / 3 * 4;
    }
    l.picture = Rect{(w - pw) / 2, (h - ph) / 2, pw, ph};
    const double band = l.scale >= 1 ? l.scale : pw / double(picture_unit_width);
    const int bx = static_cast<int>(std::lround(border_unit_x * band));
    const int by = static_cast<int>(std::lround(border_unit_y * band));
    // The band is clipped to the window, so a picture that fills the full height has overscan at
    // its sides only.
    const int x0 = std::max(0, l.picture.x - bx), y0 = std::max(0, l.picture.y - by);
    const int x1 = std::min(w, l.picture.x + pw + bx), y1 = std::min(h, l.picture.y + ph + by);
    l.overscan = Rect{x0, y0, x1 - x0, y1 - y0};
    // Rounded up, so the prescaled source is never smaller than the picture: 1440 over 320 is 4.5
    // and gives 5.
    l.prescale_x = std::max(1, (pw + l.source_width - 1) / l.source_width);
    l.prescale_y = std::max(1, (ph + l.source_height - 1) / l.source_height);
    return l;
}

int scale_to_fit(int usable_width, int usable_height)
{
    return std::max(
        1, std::min(usable_width / window_width_for(1), usable_height / window_height_for(1)));
}

int scale_within(int asked, int usable_width, int usable_height)
{
    // The fit is at least 1, so an asked scale of 0 comes back as 0.
    return std::min(asked, scale_to_fit(usable_width, usable_height));
}

ScreenPoint screen_point_at(const Layout& l, double drawable_x, double drawable_y)
{
    const Rect& p = l.picture;
    ScreenPoint s;
    s.inside =
        drawable_x >= p.x && drawable_x < p.x + p.w && drawable_y >= p.y && drawable_y < p.y + p.h;
    const double fx = (drawable_x - p.x) * pointer_width / p.w;
    const double fy = (drawable_y - p.y) * pointer_height / p.h;
    // A point outside the picture still gets the nearest edge pixel; only the inside flag tells
    // the two cases apart.
    s.x = std::clamp(static_cast<int>(std::floor(fx)), 0, pointer_width - 1);
    s.y = std::clamp(static_cast<int>(std::floor(fy)), 0, pointer_height - 1);
    return s;
}

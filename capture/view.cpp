// capture/view.cpp — the view of a frame: stored value minus boost, clamped, in the upright
// or the quarter-turned layout; show_frame on the screen and the keys that move the view.
#include "capture/view.h"

#include <algorithm>

#include "app/app_state.h"
#include "gfx/draw.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "support/sound_effects.h"

namespace {

constexpr std::uint8_t surround_colour = 3;
constexpr std::uint8_t lightest_shown = 0x11;

constexpr std::uint16_t frame_side = 256;
constexpr std::uint16_t screen_rows = 200;

// Stored value minus boost; everything below 0x11, negative differences too, shows as 0x11.
inline std::uint8_t shown_index(std::uint8_t stored)
{
    const int v = stored - static_cast<int>(app.boost);
    return static_cast<std::uint8_t>(v < lightest_shown ? lightest_shown : v);
}

// Frame rows view_row to view_row + 199, one per target row, from column view_x on; each
// row one string of the display transform (shown_index) over its 256 stored values.
void draw_upright(Segment target, Segment frame)
{
    for (std::uint16_t y = 0; y < screen_rows; ++y) {
        const auto src = static_cast<std::uint16_t>((app.view_row + y) * frame_side);
        const auto dst = static_cast<std::uint16_t>(y * graphics_row_bytes + app.view_x);
        mem_subtract_floor(target, dst, frame, src, frame_side,
                           static_cast<std::uint8_t>(std::min<std::uint16_t>(app.boost, 255)),
                           lightest_shown);
    }
}

// A quarter turn anticlockwise: frame row r becomes target column view_x + r, its columns
// view_row to view_row + 199 running up from the bottom row.
void draw_quarter_turned(Segment target, Segment frame)
{
    for (std::uint16_t r = 0; r < frame_side; ++r) {
        const auto src = static_cast<std::uint16_t>(r * frame_side + app.view_row);
        auto dst =
            static_cast<std::uint16_t>((screen_rows - 1) * graphics_row_bytes + app.view_x + r);
        for (std::uint16_t k = 0; k < screen_rows;
             ++k, dst = static_cast<std::uint16_t>(dst - graphics_row_bytes))
            poke8(target, dst, shown_index(peek8(frame, static_cast<std::uint16_t>(src + k))));
    }
}

}  // namespace

void draw_view(Segment target, Segment frame, bool quarter_turned)
{
    if (quarter_turned)
        draw_quarter_turned(target, frame);
    else
        draw_upright(target, frame);
}

// Only the bytes the picture leaves: the view is drawn over all the others, and nothing can
// look at the target between the two. A view_x past its limit (the picture running on into
// the next row) gets the whole fill.
void fill_view_surround(Segment target, std::uint8_t colour)
{
    if (app.view_x > last_view_x) {
        mem_fill(target, 0, colour, graphics_row_bytes * screen_rows);
        return;
    }
    const std::uint16_t left = app.view_x;
    const auto right = static_cast<std::uint16_t>(graphics_row_bytes - frame_side - left);
    for (std::uint16_t y = 0; y < screen_rows; ++y) {
        const auto row = static_cast<std::uint16_t>(y * graphics_row_bytes);
        mem_fill(target, row, colour, left);
        mem_fill(target, static_cast<std::uint16_t>(row + left + frame_side), colour, right);
    }
}

// From the start of a vertical retrace: the surround, then 200 rows of the picture. In
// colour mode the picture is always upright.
void show_frame(std::uint16_t buffer)
{
    wait_vertical_retrace();
    fill_view_surround(graphics_screen, surround_colour);
    draw_view(graphics_screen, buffer, app.rotate_mode == 1 && app.rgb_mode == 0);
}

// A setting at its limit gives limit_bump and no redraw; a change redraws frame_buf,
// whichever buffer was on the screen.
void handle_view_key(std::uint8_t scan_code)
{
    switch (scan_code) {
    case scan_up:
        if (app.view_row == 0) {
            limit_bump();
            return;
        }
        --app.view_row;
        break;
    case scan_down:
        if (++app.view_row > last_view_row) {
            app.view_row = last_view_row;
            limit_bump();
            return;
        }
        break;
    case scan_left:
        if (app.view_x == 0) {
            limit_bump();
            return;
        }
        --app.view_x;
        break;
    case scan_right:
        if (++app.view_x > last_view_x) {
            app.view_x = last_view_x;
            limit_bump();
            return;
        }
        break;
    case scan_keypad_minus:
        if (app.boost == lowest_boost) {
            limit_bump();
            return;
        }
        --app.boost;
        break;
    case scan_keypad_plus:
        if (app.boost == highest_boost) {
            limit_bump();
            return;
        }
        ++app.boost;
        break;
    default:
        return;
    }
    mouse_hide();
    show_frame(app.frame_buf);
    mouse_show();
}

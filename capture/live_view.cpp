// capture/live_view.cpp — capture mode: the way in, the live-view loop with its captures
// and the way out, the frame on the screen, and the view keys.
#include "capture/live_view.h"

#include "app/app_state.h"
#include "app/menu.h"
#include "capture/digitiser.h"
#include "capture/sequence.h"
#include "gfx/draw.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "support/sound_effects.h"

namespace {

constexpr std::uint8_t esc_key = 0x01;
constexpr std::uint8_t space_key = 0x39;
constexpr std::uint8_t up_key = 0x48;
constexpr std::uint8_t down_key = 0x50;
constexpr std::uint8_t left_key = 0x4B;
constexpr std::uint8_t right_key = 0x4D;
constexpr std::uint8_t keypad_minus = 0x4A;
constexpr std::uint8_t keypad_plus = 0x4E;

constexpr std::uint8_t surround_colour = 3;
constexpr std::uint8_t capture_border = 0;
constexpr std::uint8_t menu_border = 0x37;
constexpr std::uint8_t lightest_shown = 0x11;

constexpr std::uint16_t last_view_row = 56;  // 256 - 200 frame rows that do not fit
constexpr std::uint16_t last_view_x = 64;    // 320 - 256 screen columns left over
constexpr std::uint16_t lowest_boost = 1;
constexpr std::uint16_t highest_boost = 32;

constexpr std::uint16_t row_bytes = 320;
constexpr std::uint16_t frame_side = 256;
constexpr std::uint16_t screen_rows = 200;

// Stored value minus boost; everything below 0x11, negative differences too, shows as 0x11.
inline std::uint8_t shown_index(std::uint8_t stored)
{
    const int v = stored - static_cast<int>(app.boost);
    return static_cast<std::uint8_t>(v < lightest_shown ? lightest_shown : v);
}

// Frame rows view_row to view_row + 199, one per screen row, from column view_x on.
void draw_upright(std::uint16_t buffer)
{
    for (std::uint16_t y = 0; y < screen_rows; ++y) {
        const auto src = static_cast<std::uint16_t>((app.view_row + y) * frame_side);
        const auto dst = static_cast<std::uint16_t>(y * row_bytes + app.view_x);
        for (std::uint16_t c = 0; c < frame_side; ++c)
            poke8(graphics_screen, static_cast<std::uint16_t>(dst + c),
                  shown_index(peek8(buffer, static_cast<std::uint16_t>(src + c))));
    }
}

// A quarter turn anticlockwise: frame row r becomes screen column view_x + r, its columns
// view_row to view_row + 199 running up from the bottom row.
void draw_quarter_turned(std::uint16_t buffer)
{
    for (std::uint16_t r = 0; r < frame_side; ++r) {
        const auto src = static_cast<std::uint16_t>(r * frame_side + app.view_row);
        auto dst = static_cast<std::uint16_t>((screen_rows - 1) * row_bytes + app.view_x + r);
        for (std::uint16_t k = 0; k < screen_rows;
             ++k, dst = static_cast<std::uint16_t>(dst - row_bytes))
            poke8(graphics_screen, dst,
                  shown_index(peek8(buffer, static_cast<std::uint16_t>(src + k))));
    }
}

void leave_request()
{
    mouse_hide();
    rising_sweep();
    set_border_colour(menu_border);
}

// False when capture mode is over (a sequence ran, or the colour passes were cancelled).
bool capture_request()
{
    mouse_hide();
    noise_burst();
    if (app.capture_mode == 1) {
        run_sequence();
        return false;
    }
    if (app.rgb_mode == 1) {
        if (capture_colour_passes()) return true;
        leave_request();
        return false;
    }
    set_pointer_shape(busy_pointer);
    mouse_show();
    acquire_frame(app.frame_buf);
    mouse_hide();
    set_pointer_shape(single_pointer);
    show_frame(app.frame_buf);
    mouse_show();
    return true;
}

// Left button: capture; else right button: leave. A button acts only while click_latch is
// 0 and then sets it; a poll that finds neither button down clears the latch and reads one
// key, so keys always act and a held button acts once.
void capture_mode_loop()
{
    for (;;) {
        const MouseState m = mouse_state();
        if (m.buttons & (left_button | right_button)) {
            if (app.click_latch) continue;
            app.click_latch = 1;
            if (!(m.buttons & left_button)) {
                leave_request();
                return;
            }
            if (!capture_request()) return;
            continue;
        }
        app.click_latch = 0;
        const auto key = key_poll();
        const std::uint8_t code = key ? key->scan_code : 0;
        if (code == esc_key) {
            app.click_latch = 1;
            leave_request();
            return;
        }
        handle_view_key(code);
        if (code == space_key) {
            app.click_latch = 1;
            if (!capture_request()) return;
        }
    }
}

}  // namespace

// The menu has set click_latch, so the click that came in does not also capture. Only the
// first entry of a run acquires by itself; later entries show frame_buf as it was left.
void enter_capture_mode()
{
    mouse_hide();
    if (!probe_digitiser()) return;
    set_border_colour(capture_border);
    set_mode_pointer();
    draw_sprite(graphics_screen, 37, 133, 6, app.sprite_table);
    click_tone();
    if (app.capture_mode == 1 && !prompt_sequence_prefix()) return;
    if (app.frame_ready == 0) {
        set_pointer_shape(busy_pointer);
        mouse_show();
        acquire_frame(app.frame_buf);
        app.frame_ready = 1;
        mouse_hide();
        set_mode_pointer();
    }
    show_frame(app.frame_buf);
    mouse_show();
    capture_mode_loop();
}

// From the start of a vertical retrace: the surround, then 200 rows of the picture. In
// colour mode the picture is always upright.
void show_frame(std::uint16_t buffer)
{
    wait_vertical_retrace();
    fill_screen(graphics_screen, surround_colour);
    if (app.rotate_mode == 1 && app.rgb_mode == 0)
        draw_quarter_turned(buffer);
    else
        draw_upright(buffer);
}

// A setting at its limit gives limit_bump and no redraw; a change redraws frame_buf,
// whichever buffer was on the screen.
void handle_view_key(std::uint8_t scan_code)
{
    switch (scan_code) {
    case up_key:
        if (app.view_row == 0) {
            limit_bump();
            return;
        }
        --app.view_row;
        break;
    case down_key:
        if (++app.view_row > last_view_row) {
            app.view_row = last_view_row;
            limit_bump();
            return;
        }
        break;
    case left_key:
        if (app.view_x == 0) {
            limit_bump();
            return;
        }
        --app.view_x;
        break;
    case right_key:
        if (++app.view_x > last_view_x) {
            app.view_x = last_view_x;
            limit_bump();
            return;
        }
        break;
    case keypad_minus:
        if (app.boost == lowest_boost) {
            limit_bump();
            return;
        }
        --app.boost;
        break;
    case keypad_plus:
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

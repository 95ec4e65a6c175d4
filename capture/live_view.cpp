// capture/live_view.cpp — capture mode: the way in, the live-view loop with its captures
// and the way out.
#include "capture/live_view.h"

#include "app/app_state.h"
#include "app/pointers.h"
#include "capture/digitiser.h"
#include "capture/sequence.h"
#include "capture/view.h"
#include "gfx/draw.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/scene.h"
#include "platform/video.h"
#include "support/sound_effects.h"

namespace {

constexpr std::uint8_t capture_border = 0;

void leave_request()
{
    mouse_hide();
    rising_sweep();
    set_border_colour(menu_border_colour);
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
    show_scene(Scene::live_view);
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
        if (code == scan_esc) {
            app.click_latch = 1;
            leave_request();
            return;
        }
        handle_view_key(code);
        if (code == scan_space) {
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
    show_scene(Scene::live_view);  // the camera is wanted from here on
    mouse_hide();
    if (!probe_digitiser()) return;
    set_border_colour(capture_border);
    set_mode_pointer();
    draw_sprite_at(sprite_capture_pressed, capture_bar_place);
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

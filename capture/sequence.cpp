// capture/sequence.cpp — the sequence prefix prompt, the three colour passes, and the
// sequences that save every capture (or every set of passes) under a numbered name.
#include "capture/sequence.h"

#include "app/app_state.h"
#include "app/pointers.h"
#include "capture/digitiser.h"
#include "capture/view.h"
#include "gfx/draw.h"
#include "pictures/name_field.h"
#include "pictures/name_panel.h"
#include "pictures/naming.h"
#include "pictures/pcx_writer.h"
#include "pictures/tga_writer.h"
#include "platform/idle.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/scene.h"
#include "platform/video.h"
#include "support/sound_effects.h"
#include "support/strings.h"

namespace {

constexpr std::uint16_t last_sequence_number = 999;

enum class Request { none, go, cancel };

// Where a sequence shows its counter: the counter sprite as the backdrop, then the digits
// in white, placed by how many there are.
struct CounterPlace {
    ScreenPlace sprite;
    std::uint16_t text_y;
    std::uint16_t x_one, x_two, x_more;
};
constexpr CounterPlace plain_counter = {plain_counter_place, 46, 61, 58, 48};
constexpr CounterPlace colour_counter = {colour_counter_place, 112, 87, 83, 78};

// The three passes in their fixed order: red, green, blue.
struct ColourPass {
    std::uint8_t box_colour;
    std::uint16_t sprite;
    ScreenPlace place;
    Scene scene;
};
constexpr ColourPass colour_passes[3] = {
    {9, sprite_red_prompt, red_prompt_place, Scene::red_prompt},
    {10, sprite_green_prompt, green_prompt_place, Scene::green_prompt},
    {8, sprite_blue_prompt, blue_prompt_place, Scene::blue_prompt}};

void draw_counter(const CounterPlace& place)
{
    char digits[17];
    decimal_text(digits, app.seq_counter);
    std::uint16_t count = 0;
    while (digits[count] != 0) ++count;
    const std::uint16_t x = count == 1 ? place.x_one : count == 2 ? place.x_two : place.x_more;
    draw_sprite_at(sprite_counter, place.sprite);
    draw_text(graphics_screen, x, place.text_y, 15, 1, digits);
}

void redraw_frame()
{
    mouse_hide();
    show_frame(app.frame_buf);
    mouse_show();
}

// Only the vertical view keys act while a plain sequence waits. Cursor down at the last
// row bumps and still redraws the unchanged picture.
void sequence_view_key(std::uint8_t scan_code)
{
    if (scan_code == scan_up) {
        if (app.view_row == 0) {
            limit_bump();
            return;
        }
        --app.view_row;
        redraw_frame();
    } else if (scan_code == scan_down) {
        ++app.view_row;
        if (app.view_row > last_view_row) {
            app.view_row = last_view_row;
            limit_bump();
        }
        redraw_frame();
    }
}

// Go (left button or Space) or cancel (right button or Esc) under the input rule: a held
// button counts once, keys always count. With view_keys the vertical view keys act on the
// way (the plain waiting state); otherwise other keys are dropped.
Request wait_request(bool view_keys)
{
    for (;;) {
        poll_loop_top(app.click_latch);
        const MouseState m = mouse_state();
        Request request = Request::none;
        if (m.buttons & left_button) {
            request = Request::go;
        } else if (m.buttons & right_button) {
            request = Request::cancel;
        } else {
            app.click_latch = 0;
            const auto key = key_poll();
            if (!key) continue;
            if (key->scan_code == scan_esc) {
                request = Request::cancel;
            } else if (key->scan_code == scan_space) {
                request = Request::go;
            } else {
                if (view_keys) sequence_view_key(key->scan_code);
                continue;
            }
        }
        if (app.click_latch) continue;
        app.click_latch = 1;
        return request;
    }
}

// Every capture is written at once as a PCX picture; after 1000 pictures the next capture
// shows 1000, is acquired and ends the sequence unwritten.
void plain_sequence()
{
    for (;;) {
        wait_vertical_retrace();
        draw_counter(plain_counter);
        noise_burst();
        set_pointer_shape(busy_pointer);
        mouse_show();
        acquire_frame(app.frame_buf);
        if (app.seq_counter > last_sequence_number) {
            rising_sweep();
            mouse_hide();
            set_border_colour(menu_border_colour);
            return;
        }
        char name[13];
        make_sequence_name(name, app.seq_prefix, app.seq_counter, ".PCX");
        ++app.seq_counter;
        write_pcx(name);  // a failure has given its own feedback; the number is used up
        mouse_hide();
        set_pointer_shape(sequence_pointer);
        show_frame(app.frame_buf);
        mouse_show();
        if (wait_request(true) == Request::cancel) {
            rising_sweep();
            mouse_hide();
            set_border_colour(menu_border_colour);
            return;
        }
        mouse_hide();
    }
}

// Every set of three passes is written as a TGA picture under the number it showed; after
// the set shown as 999 is written the sequence ends. Leaving after a written set is silent.
void colour_sequence()
{
    for (;;) {
        draw_counter(colour_counter);
        if (!capture_colour_passes()) {
            rising_sweep();
            mouse_hide();
            return;
        }
        ++app.seq_counter;
        char name[13];
        make_sequence_name(name, app.seq_prefix, static_cast<std::uint16_t>(app.seq_counter - 1),
                           ".TGA");
        write_tga(name);  // a failure has given its own feedback
        // Changed on purpose [set-999]: the PC threw the set shown as 999 away; it is written, then
        // the sequence ends as it did at its limit.
        if (app.seq_counter > last_sequence_number) {
            mouse_hide();
            return;
        }
        if (!wait_go_or_cancel()) {
            mouse_hide();
            return;
        }
        mouse_hide();
        noise_burst();
    }
}

}  // namespace

// Asked at every entry into capture mode in sequence mode; the prefix lasts until the next.
bool prompt_sequence_prefix()
{
    show_name_panel();
    const char* text = edit_name(165, 118, 5, 7, 15);
    if (text == nullptr) {
        press_name_close_box();
        rising_sweep();
        // Changed on purpose [prefix-border]: the prompt itself sets the menu border back on a
        // cancel.
        set_border_colour(menu_border_colour);
        return false;
    }
    std::uint16_t i = 0;
    for (; i < sizeof app.seq_prefix - 1 && text[i] != 0; ++i) app.seq_prefix[i] = text[i];
    app.seq_prefix[i] = 0;
    click_tone();
    return true;
}

// Left button or Space goes, right button or Esc cancels; a held button counts once.
bool wait_go_or_cancel()
{
    return wait_request(false) == Request::go;
}

// The prompt box: (25, 24) to (158, 72), 134 x 49 pixels.
void fill_prompt_box(std::uint8_t colour)
{
    for (std::uint16_t y = 24; y <= 72; ++y)
        mem_fill(graphics_screen, static_cast<std::uint16_t>(y * graphics_row_bytes + 25), colour,
                 134);
}

// Red into frame_buf, green into compose_buf, blue into encode_buf, each after its prompt.
// A cancel leaves this and the later planes as they were, with the pointer visible.
bool capture_colour_passes()
{
    const std::uint16_t planes[3] = {app.frame_buf, app.compose_buf, app.encode_buf};
    for (int pass = 0; pass < 3; ++pass) {
        const ColourPass& p = colour_passes[pass];
        wait_vertical_retrace();
        fill_prompt_box(p.box_colour);
        draw_sprite_at(p.sprite, p.place);
        show_scene(p.scene);
        mouse_show();
        if (!wait_go_or_cancel()) {
            rising_sweep();
            return false;
        }
        noise_burst();
        set_pointer_shape(busy_pointer);
        acquire_frame(planes[pass]);
        mouse_hide();
        show_frame(planes[pass]);
        mouse_show();
        set_mode_pointer();
        if (pass < 2) mouse_hide();
    }
    show_scene(Scene::live_view);
    return true;
}

// Called after the capture request's noise_burst, with the pointer hidden; every way out
// continues at menu_entry.
void run_sequence()
{
    app.seq_counter = 0;
    set_pointer_shape(sequence_pointer);
    if (app.rgb_mode == 0)
        plain_sequence();
    else
        colour_sequence();
}

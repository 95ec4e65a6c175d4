// app/menu.cpp — the main menu: its redraw, the poll that starts every command, the radio
// pair (single or sequence) and the two options (colour mode, "Horizontal").
#include "app/menu.h"

#include "app/app_state.h"
#include "app/pointers.h"
#include "app/quit.h"
#include "app/text_screens.h"
#include "capture/live_view.h"
#include "gfx/draw.h"
#include "pictures/naming.h"
#include "platform/idle.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/scene.h"
#include "platform/video.h"
#include "support/sound_effects.h"

namespace {

// True when the key started a command. Shift, Ctrl and Alt make no difference: only the
// scan code counts.
bool run_menu_key(std::uint8_t scan_code)
{
    if (scan_code == scan_esc) quit_program();
    if (scan_code == scan_c || scan_code == scan_space || scan_code == scan_r) {
        app.click_latch = 1;
        enter_capture_mode();
        return true;
    }
    return false;
}

// True when the control left the menu; the radio pair and the options keep polling.
bool run_menu_control(Control control)
{
    switch (control) {
    case Control::none:
        return false;
    case Control::quit:
        quit_program();
    case Control::single:
        select_single();
        click_tone();
        return false;
    case Control::sequence:
        select_sequence();
        click_tone();
        return false;
    case Control::rgb:
        toggle_rgb();
        return false;
    case Control::horizontal:
        toggle_horizontal();
        return false;
    case Control::help:
        show_help();
        return true;
    case Control::capture_bar:
        enter_capture_mode();
        return true;
    case Control::strip:
        return true;
    case Control::save:
        save_picture();
        return true;
    }
    return false;
}

}  // namespace

void menu_entry()
{
    for (;;) {
        set_border_colour(menu_border_colour);
        restore_menu_screen();
        set_pointer_shape(menu_pointer);
        if (app.capture_mode == 0)
            select_single();
        else
            select_sequence();
        if (app.rgb_mode != 0) draw_sprite_at(sprite_box_on, rgb_box_place);
        if (app.rotate_mode == 1) draw_sprite_at(sprite_box_on, horizontal_box_place);
        mouse_show();
        show_scene(Scene::menu);
        menu_poll();
    }
}

// The copy starts as a retrace begins, while the screen is not being scanned out.
void restore_menu_screen()
{
    wait_vertical_retrace();
    mem_copy(graphics_screen, 0, app.menu_buf, 0, 64000);
}

// Polls until a command has run; menu_entry then redraws the whole menu.
// Keys act at once; a held button acts once: the latch is cleared only while the left
// button is up, and only then is one key read.
void menu_poll()
{
    for (;;) {
        poll_loop_top(app.click_latch);
        const MouseState m = mouse_state();
        if (!(m.buttons & left_button)) {
            app.click_latch = 0;
            const auto key = key_poll();
            if (key && run_menu_key(key->scan_code)) return;
            continue;
        }
        if (app.click_latch) continue;
        app.click_latch = 1;
        if (run_menu_control(hit_test(m.x, m.y))) return;
    }
}

// Left to right: the quit box, the column of boxes, then the capture bar with the strip
// below it and the "Save Picture" box.
Control hit_test(std::uint16_t x, std::uint16_t y)
{
    if (x < 19) return x >= 7 && y >= 3 && y <= 11 ? Control::quit : Control::none;
    if (x > 30) {
        if (x < 37) return Control::none;
        if (x <= 101) {
            if (y < 133) return Control::none;
            return y <= 153 ? Control::capture_bar : Control::strip;
        }
        return x >= 178 && x <= 189 && y >= 51 && y <= 62 ? Control::save : Control::none;
    }
    if (y >= 51 && y <= 62) return Control::single;
    if (y >= 67 && y <= 78) return Control::sequence;
    if (y >= 88 && y <= 99) return Control::rgb;
    if (y >= 104 && y <= 115) return Control::horizontal;
    if (y >= 176 && y <= 187) return Control::help;
    return Control::none;
}

void select_single()
{
    mouse_hide();
    draw_sprite_at(sprite_box_off, sequence_box_place);
    draw_sprite_at(sprite_box_on, single_box_place);
    app.capture_mode = 0;
    mouse_show();
}

void select_sequence()
{
    mouse_hide();
    draw_sprite_at(sprite_box_off, single_box_place);
    draw_sprite_at(sprite_box_on, sequence_box_place);
    app.capture_mode = 1;
    mouse_show();
}

void toggle_rgb()
{
    mouse_hide();
    if (app.rgb_mode == 0) {
        app.rgb_mode = 1;
        draw_sprite_at(sprite_box_on, rgb_box_place);
    } else {
        app.rgb_mode = 0;
        draw_sprite_at(sprite_box_off, rgb_box_place);
    }
    mouse_show();
    click_tone();
}

void toggle_horizontal()
{
    mouse_hide();
    if (app.rotate_mode == 0) {
        app.rotate_mode = 1;
        draw_sprite_at(sprite_box_on, horizontal_box_place);
    } else {
        app.rotate_mode = 0;
        draw_sprite_at(sprite_box_off, horizontal_box_place);
    }
    mouse_show();
    click_tone();
}

// tests/support/menu_fixture.h — a machine with the state start-up leaves for the menu: work
// buffers, a menu picture and its palette (saved as saved_palette), 13 plain sprites and
// the mouse confined as start-up confines it. Sprite k is a block of colour 0xA0 + k.
#pragma once
#include <cstdint>
#include <string>

#include "app/app_state.h"
#include "gfx/draw.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "support/arena.h"
#include "support/test_machine.h"

constexpr std::uint8_t sprite_colour(int k)
{
    return static_cast<std::uint8_t>(0xA0 + k);
}

// Menu picture bytes stay below 0xA0, so no sprite colour appears in it.
inline std::uint8_t menu_pixel(int x, int y)
{
    return static_cast<std::uint8_t>((x * 7 + y * 13) % 0x90);
}

inline void prepare_menu_machine(TestMachine& m)
{
    m.allocate_work_buffers();
    set_video_mode(0x13);
    mouse_reset();
    mouse_set_x_range(1, 312);
    mouse_set_y_range(1, 195);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            poke8(app.menu_buf, static_cast<std::uint16_t>(y * 320 + x), menu_pixel(x, y));
    std::uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>((i * 5 + i / 3) % 64);
    set_palette(palette);
    save_palette();
    for (int k = 0; k < 13; ++k) {
        const std::uint16_t w = k == 6 ? 65 : k == 3 ? 60 : 12;
        const std::uint16_t h = k == 6 ? 21 : k == 3 ? 30 : 12;
        const std::uint16_t seg = *arena_alloc(4u + w * h);
        poke16(seg, 0, w);
        poke16(seg, 2, h);
        for (int i = 0; i < w * h; ++i)
            poke8(seg, static_cast<std::uint16_t>(4 + i), sprite_colour(k));
        app.sprite_table[k] = seg;
    }
}

inline std::uint8_t screen_pixel(int x, int y)
{
    return peek8(graphics_screen, static_cast<std::uint16_t>(y * 320 + x));
}

// The 12 x 12 box at (x, y): the sprite index drawn over all of it, -1 for the menu
// picture untouched, -2 for anything else.
inline int box_at(int x, int y)
{
    const std::uint8_t first = screen_pixel(x, y);
    bool all_same = true, all_menu = true;
    for (int dy = 0; dy < 12; ++dy)
        for (int dx = 0; dx < 12; ++dx) {
            all_same = all_same && screen_pixel(x + dx, y + dy) == first;
            all_menu = all_menu && screen_pixel(x + dx, y + dy) == menu_pixel(x + dx, y + dy);
        }
    if (all_menu) return -1;
    if (all_same && first >= 0xA0 && first < 0xA0 + 13) return first - 0xA0;
    return -2;
}

inline bool dac_is_saved_palette(const Machine& m)
{
    for (int i = 0; i < 256; ++i) {
        const Rgb6 c = m.vga.dac()[i];
        if (c.r != saved_palette[3 * i] || c.g != saved_palette[3 * i + 1] ||
            c.b != saved_palette[3 * i + 2])
            return false;
    }
    return true;
}

// click_tone: 2000 Hz (divisor 596) for what its 20 ms delay lasts, 11,930 clocks. A
// noise_burst tone may share the divisor but lasts under a millisecond.
constexpr std::uint32_t click_divisor = 596;
inline int click_tones(const Machine& m)
{
    const auto events = m.speaker.all();
    int n = 0;
    for (std::size_t i = 0; i + 1 < events.size(); ++i)
        n += events[i].on && events[i].divisor == click_divisor &&
             events[i + 1].clock - events[i].clock >= 11'930;
    return n;
}
// Speaker "on" events in all.
inline int tones(const Machine& m)
{
    int n = 0;
    for (const SpeakerEvent& e : m.speaker.all()) n += e.on;
    return n;
}

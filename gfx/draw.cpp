// gfx/draw.cpp — sprites, 8 x 8 text, whole-screen fills and the palette, written straight
// into the surface's bytes. Nothing clips: callers keep what they draw on the surface.
#include "gfx/draw.h"

#include "app/app_state.h"
#include "gfx/font8x8.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/video.h"

namespace {

constexpr std::uint8_t transparent = 0xFF;
constexpr std::uint16_t dac_write_index = 0x3C8;
constexpr std::uint16_t dac_read_index = 0x3C7;
constexpr std::uint16_t dac_data = 0x3C9;

}  // namespace

// A sprite block holds its width, its height and then its pixels row by row; 0xFF leaves
// the surface as it was, but the position still moves on.
void draw_sprite(std::uint16_t surface, std::uint16_t x, std::uint16_t y, std::uint16_t index,
                 const std::uint16_t table[20])
{
    const Segment sprite = table[index];
    const std::uint16_t w = peek16(sprite, 0);
    const std::uint16_t h = peek16(sprite, 2);
    std::uint16_t src = 4;
    std::uint16_t dst = static_cast<std::uint16_t>(y * graphics_row_bytes + x);
    for (std::uint16_t row = 0; row < h; ++row) {
        for (std::uint16_t col = 0; col < w; ++col, ++src, ++dst) {
            const std::uint8_t v = peek8(sprite, src);
            if (v != transparent) poke8(surface, dst, v);
        }
        dst = static_cast<std::uint16_t>(dst + graphics_row_bytes - w);
    }
}

void draw_sprite_at(std::uint16_t index, ScreenPlace place)
{
    draw_sprite(graphics_screen, place.x, place.y, index, app.sprite_table);
}

// The pen moves right only. A tab moves it by nine cells. Other codes below 0x20 (0x0A and
// 0x0D included) and codes from 0x80 up have no glyph: they draw nothing and leave the pen.
void draw_text(std::uint16_t surface, std::uint16_t x, std::uint16_t y, std::uint8_t colour,
               std::uint16_t spacing, const char* text)
{
    std::uint16_t pen_x = x;
    for (const char* p = text; *p != 0; ++p) {
        const auto c = static_cast<std::uint8_t>(*p);
        if (c == 0x09) {
            pen_x = static_cast<std::uint16_t>(pen_x + 72 + 9 * spacing);
            continue;
        }
        if (c < 0x20 || c > 0x7F) continue;
        const std::uint8_t* glyph = glyph_of(c);
        std::uint16_t dst = static_cast<std::uint16_t>(y * graphics_row_bytes + pen_x);
        for (int row = 0; row < 8;
             ++row, dst = static_cast<std::uint16_t>(dst + graphics_row_bytes)) {
            const std::uint8_t bits = glyph[row];
            if (bits == 0) continue;
            for (int bit = 0; bit < 8; ++bit) {
                if (bits & (0x80 >> bit))
                    poke8(surface, static_cast<std::uint16_t>(dst + bit), colour);
            }
        }
        pen_x = static_cast<std::uint16_t>(pen_x + 8 + spacing);
    }
}

// 32,000 words, each holding the colour twice.
void fill_screen(std::uint16_t surface, std::uint8_t colour)
{
    const auto word = static_cast<std::uint16_t>(colour << 8 | colour);
    for (std::uint16_t i = 0; i < 32000; ++i)
        poke16(surface, static_cast<std::uint16_t>(2 * i), word);
}

// Entry 0 selected for writing, then the 768 bytes; the DAC steps on after every third.
void set_palette(const std::uint8_t colours[768])
{
    port_out(dac_write_index, 0);
    for (int i = 0; i < 768; ++i) port_out(dac_data, colours[i]);
}

void set_palette_at(std::uint16_t seg, std::uint16_t off)
{
    write_dac(seg, off);
}

// The program's variables are not in conventional memory, so the DAC is read through its
// read index and data port: the same 256 triples, entry 0 first, as the BIOS block read.
void save_palette()
{
    port_out(dac_read_index, 0);
    for (int i = 0; i < 768; ++i) saved_palette[i] = port_in(dac_data);
}

void restore_palette()
{
    set_palette(saved_palette);
}

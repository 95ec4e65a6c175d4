// host/render/text_mode.cpp — the 80 x 25 text screen as the VGA shows it: 8 x 16 cells of
// code page 437 glyphs, colours through the attribute controller and the DAC, blinking
// characters and the underline cursor.
#include "host/render/text_mode.h"

#include "host/render/cp437_font.h"
#include "platform/machine/machine.h"

namespace {
// Draws text memory cell by cell, a character byte and an attribute byte each, into a 640 x 400
// RGB picture. Blink phases come from the machine clock alone, so the same clock gives the same
// phase. The caller passes them to render_text_mode as flags, and next_blink_change tells when
// they may next differ.
constexpr int columns = 80, rows = 25;
constexpr std::uint32_t text_screen_address = 0xB8000;
constexpr int cursor_first_row = 14, cursor_last_row = 15;
}  // namespace

// Changed on purpose [blink]: blinking follows the machine's retrace frames, so screenshots are
// deterministic.
BlinkPhase blink_phase_at(std::uint64_t machine_clock)
{
    // The clock is scaled by 1000 to match the period's unit. In frame 20, 20 / 16 = 1 is odd and
    // hides blinking characters, while 20 / 8 = 2 is even and shows the cursor.
    const std::uint64_t frame = machine_clock * 1000 / retrace_period_clocks_x1000;
    return BlinkPhase{(frame / character_blink_frames) % 2 == 0,
                      (frame / cursor_blink_frames) % 2 == 0};
}

std::uint64_t next_blink_change(std::uint64_t machine_clock)
{
    const std::uint64_t frame = machine_clock * 1000 / retrace_period_clocks_x1000;
    // A character phase is two cursor phases long, so the next multiple of 8 frames covers both:
    // frame 20 gives 24.
    const std::uint64_t next = (frame / cursor_blink_frames + 1) * cursor_blink_frames;
    // Rounded up, since a clock rounded down could still lie in the frame before and give the old
    // phase.
    return (next * retrace_period_clocks_x1000 + 999) / 1000;
}

RgbImage render_text_mode(const Machine& m, bool blink_visible, bool cursor_visible)
{
    RgbImage img{columns * glyph_width, rows * glyph_height,
                 std::vector<std::uint8_t>(columns * glyph_width * rows * glyph_height * 3)};
    const auto& dac = m.vga.dac();
    std::uint8_t colours[16][3];
    for (int c = 0; c < 16; ++c) {
        // The 16 colours are looked up once per picture; the attribute's colour number reaches the
        // DAC through a table, not directly.
        const Rgb6 v = dac[text_colour_dac_index[c]];
        colours[c][0] = dac_to_8bit(v.r);
        colours[c][1] = dac_to_8bit(v.g);
        colours[c][2] = dac_to_8bit(v.b);
    }
    const std::uint8_t* cells = m.memory.data() + text_screen_address;
    const int cursor_row = m.vga.cursor_row(), cursor_column = m.vga.cursor_column();
    const bool cursor_shown = cursor_visible && cursor_row < rows && cursor_column < columns;

    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns; ++col) {
            const std::uint8_t code = cells[(row * columns + col) * 2];
            const std::uint8_t attr = cells[(row * columns + col) * 2 + 1];
            const std::uint8_t* fg = colours[attr & 0x0F];
            // Three bits choose the background because bit 7 means blink: 0x9F is foreground 15 on
            // background 1, blinking.
            const std::uint8_t* bg = colours[(attr >> 4) & 0x07];
            const bool hidden = (attr & 0x80) && !blink_visible;
            const bool cursor_here = cursor_shown && row == cursor_row && col == cursor_column;
            const std::uint8_t* glyph = cp437_glyph(code);
            for (int y = 0; y < glyph_height; ++y) {
                std::uint8_t bits = hidden ? 0 : glyph[y];
                // Applied after the blink test, so the cursor shows even over a hidden character,
                // in the cell's foreground colour.
                if (cursor_here && y >= cursor_first_row && y <= cursor_last_row) bits = 0xFF;
                std::uint8_t* out =
                    img.rgb.data() + ((row * glyph_height + y) * img.width + col * glyph_width) * 3;
                for (int x = 0; x < glyph_width; ++x, out += 3) {
                    // The glyph's top bit is its leftmost pixel.
                    const std::uint8_t* c = (bits & (0x80 >> x)) ? fg : bg;
                    out[0] = c[0];
                    out[1] = c[1];
                    out[2] = c[2];
                }
            }
        }
    }
    return img;
}

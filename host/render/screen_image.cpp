// host/render/screen_image.cpp — the graphics screen through the DAC, pointer composited.
#include "host/render/screen_image.h"

#include <cstring>

#include "host/render/text_mode.h"
#include "platform/machine/machine.h"

// Turns the mode 0x13 screen into RGB in two steps: the palette indices are copied out of video
// memory and the pointer is laid over the copy, then render_screen looks each index up in the DAC.
// Other modes go to render_text_mode. The machine is only read, so the pointer never gets into its
// memory.
void graphics_indices(const Machine& m, std::uint8_t out[64000])
{
    std::memcpy(out, m.memory.data() + 0xA0000, 64000);
    const MouseDriver& mouse = m.mouse;
    if (!mouse.visible()) return;
    const auto& masks = mouse.masks();
    // The hot spot sits at the mouse position, so left and top can be negative; the tests below
    // clip those rows and columns.
    const int left = mouse.x() - mouse.hot_x(), top = mouse.y() - mouse.hot_y();
    for (int row = 0; row < 16; ++row) {
        const int y = top + row;
        if (y < 0 || y >= 200) continue;
        for (int col = 0; col < 16; ++col) {
            const int x = left + col;
            if (x < 0 || x >= 320) continue;
            const int bit = 15 - col;
            const std::uint8_t and_mask = ((masks[row] >> bit) & 1) ? 0xFF : 0x00;
            const std::uint8_t xor_mask = ((masks[16 + row] >> bit) & 1) ? 0xFF : 0x00;
            std::uint8_t& p = out[y * 320 + x];
            // AND 1 with XOR 0 keeps the index, 0 with 0 gives 0, 0 with 1 gives 255, and 1 with 1
            // inverts it: 5 becomes 250.
            p = static_cast<std::uint8_t>((p & and_mask) ^ xor_mask);
        }
    }
}

RgbImage render_screen(const Machine& m, bool blink_visible, bool cursor_visible)
{
    if (m.vga.mode() != 0x13) return render_text_mode(m, blink_visible, cursor_visible);
    // One buffer serves every call and is overwritten whole each time, so two renders must not
    // overlap.
    static std::uint8_t indices[64000];
    graphics_indices(m, indices);
    RgbImage img{320, 200, std::vector<std::uint8_t>(320 * 200 * 3)};
    const auto& dac = m.vga.dac();
    for (int i = 0; i < 64000; ++i) {
        const Rgb6 c = dac[indices[i]];
        img.rgb[i * 3 + 0] = dac_to_8bit(c.r);
        img.rgb[i * 3 + 1] = dac_to_8bit(c.g);
        img.rgb[i * 3 + 2] = dac_to_8bit(c.b);
    }
    return img;
}

RgbImage render_screen_now(const Machine& m)
{
    const BlinkPhase phase = blink_phase_at(m.now());
    return render_screen(m, phase.characters_visible, phase.cursor_visible);
}

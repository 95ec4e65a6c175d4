// host/render/text_mode.h — the 80 x 25 text screen as RGB pixels, and the phases of
// blinking, from machine time, as a VGA counts them in frames of its 70 Hz vertical retrace:
// the text cursor toggles every 8 frames, characters with the blink attribute every 16
// (shown 16 frames, hidden 16).
#pragma once
#include <cstdint>

#include "host/render/rgb_image.h"

class Machine;

struct BlinkPhase {
    bool characters_visible = true;
    bool cursor_visible = true;
};

constexpr int cursor_blink_frames = 8;      // per phase, about 4.4 Hz for a whole blink
constexpr int character_blink_frames = 16;  // per phase, about 2.2 Hz

BlinkPhase blink_phase_at(std::uint64_t machine_clock);
// The first machine clock after this one at which a blink phase may change.
std::uint64_t next_blink_change(std::uint64_t machine_clock);
// Text mode only: 80 x 25 cells of 8 x 16 with code page 437 glyphs.
RgbImage render_text_mode(const Machine& m, bool blink_visible, bool cursor_visible);

// host/render/screen_image.h — what the user sees on the emulated screen, as RGB pixels at
// scale 1: 320 x 200 in mode 0x13 with the mouse pointer composited, 640 x 400 in text mode.
#pragma once
#include <cstdint>

#include "host/render/rgb_image.h"

class Machine;

// The palette indices of mode 0x13 with the pointer ANDed and XORed in when it is visible.
void graphics_indices(const Machine& m, std::uint8_t out[64000]);
// blink_visible: the phase of blinking text; cursor_visible: the phase of the text cursor.
RgbImage render_screen(const Machine& m, bool blink_visible = true, bool cursor_visible = true);
// What the user sees at the machine's present time, blinking text and cursor in their phase.
RgbImage render_screen_now(const Machine& m);

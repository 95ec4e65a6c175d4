// platform/video.h — the video BIOS and VGA port services the program calls.
#pragma once
#include <cstdint>

void set_video_mode(std::uint8_t mode);  // 0x13 or 0x03: screen cleared, default palette loaded
void set_border_colour(
    std::uint8_t colour);  // overscan register: a DAC entry shown round the picture
void set_text_cursor(std::uint8_t row, std::uint8_t column);  // page 0; row 25 and up hides it
// count DAC entries from first on, 3 bytes each (6-bit red, green, blue) to seg:off.
void read_dac_block(std::uint8_t first, std::uint16_t count, std::uint16_t seg, std::uint16_t off);
// 0 to port 0x3C8, then 768 bytes of 6-bit triples from seg:off to port 0x3C9.
void write_dac(std::uint16_t seg, std::uint16_t off);
void wait_vertical_retrace();  // port 0x3DA: while bit 3 set, then until set

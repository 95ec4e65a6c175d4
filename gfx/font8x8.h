// gfx/font8x8.h — the 8 x 8 font: 96 glyphs for codes 0x20 to 0x7F, 8 row bytes each,
// bit 7 the leftmost pixel.
#pragma once
#include <cstdint>

extern const std::uint8_t Font8x8[96 * 8];

inline const std::uint8_t* glyph_of(std::uint8_t code)
{
    return &Font8x8[8 * (code - 0x20)];
}

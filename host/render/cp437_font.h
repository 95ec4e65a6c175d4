// host/render/cp437_font.h — the 8 x 16 glyphs of code page 437 that text mode shows: the
// printable ASCII set, the arrows and triangles, the shades, blocks and box-drawing
// characters, and a few symbols. Codes without a glyph show as a blank cell.
#pragma once
#include <cstdint>

constexpr int glyph_width = 8, glyph_height = 16;

// 16 rows of the glyph, top first; bit 7 is the leftmost pixel.
const std::uint8_t* cp437_glyph(std::uint8_t code);
// Whether the font draws this code (false: blank).
bool cp437_has_glyph(std::uint8_t code);

// gfx/draw.h — sprites, 8 x 8 text, whole-screen fills and the palette.
#pragma once
#include <cstdint>

#include "gfx/sprites.h"

// Surfaces are segments of 320-pixel rows; every caller passes graphics_screen.
void draw_sprite(std::uint16_t surface, std::uint16_t x, std::uint16_t y, std::uint16_t index,
                 const std::uint16_t table[20]);
// The same on graphics_screen from app.sprite_table, at one of the program's places.
void draw_sprite_at(std::uint16_t index, ScreenPlace place);
void draw_text(std::uint16_t surface, std::uint16_t x, std::uint16_t y, std::uint8_t colour,
               std::uint16_t spacing, const char* text);
void fill_screen(std::uint16_t surface, std::uint8_t colour);
void set_palette(const std::uint8_t colours[768]);          // 6-bit triples, entry 0 first
void set_palette_at(std::uint16_t seg, std::uint16_t off);  // the same from conventional memory
void save_palette();                                        // DAC -> saved_palette
void restore_palette();                                     // saved_palette -> DAC

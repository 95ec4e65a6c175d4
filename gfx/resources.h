// gfx/resources.h — the loaders of the menu picture and the sprite library.
#pragma once
#include <cstdint>

// Decodes the PCX picture into destination (64,000 bytes); with_palette 1 also sets the DAC.
bool load_menu_picture(const char* name, std::uint16_t destination, std::uint16_t with_palette);
// Library entries first + 1 .. first + count into table[0 .. count - 1].
// Returns 0 on success, 1 for a file failure, 2 when the arena has no block for a sprite.
std::uint8_t load_sprite_library(const char* name, std::uint16_t first, std::uint16_t count,
                                 std::uint16_t table[20]);

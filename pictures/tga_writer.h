// pictures/tga_writer.h — the three colour planes saved as a 24-bit TGA picture.
#pragma once
#include <cstdint>

bool write_tga(const char* name);                // true on success; failure after show_save_error
std::uint8_t component_of(std::uint16_t level);  // level 0 to 63 -> 0 to 252
std::uint16_t level_of(std::uint8_t stored);     // 0x50 - stored, clamped to 0 to 63

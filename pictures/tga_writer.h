// pictures/tga_writer.h — the three colour planes saved as a 24-bit TGA picture.
#pragma once
#include <cstdint>

bool write_tga(const char* name);   // true on success; failure after show_save_error
std::uint8_t component_of(std::uint16_t level);

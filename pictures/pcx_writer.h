// pictures/pcx_writer.h — the frame as the live view shows it, saved as a PCX picture.
#pragma once
#include <cstdint>

extern const std::uint8_t pcx_palette[768];
bool write_pcx(const char* name);  // true on success; failure after show_save_error
void compose_picture();            // frame_buf -> compose_buf, 320 x 200 on white
std::uint16_t encode_picture();    // compose_buf -> encode_buf; the encoded length

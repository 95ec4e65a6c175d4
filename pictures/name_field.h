// pictures/name_field.h — the one-line name entry field on the graphics screen.
#pragma once
#include <cstdint>

struct NameField {
    std::uint8_t text_colour = 0;
    std::uint8_t field_colour = 0;
    std::uint16_t max_length = 0;
    std::uint16_t length = 0;
    std::uint16_t next_blink_tick = 1;
    std::uint16_t blink_phase = 0;
    char text[9] = {};
};
extern NameField name_field;

// The accepted text (valid until the next call), or nullptr when cancelled.
const char* edit_name(std::uint16_t x, std::uint16_t y, std::uint16_t max_length,
                      std::uint8_t text_colour, std::uint8_t field_colour);

// platform/mouse.h — the mouse driver services the program calls.
#pragma once
#include <cstdint>

struct MouseState {
    std::uint16_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
    std::uint16_t x = 0;        // in the units the ranges set: screen pixels here
    std::uint16_t y = 0;
};
constexpr std::uint16_t left_button = 1;
constexpr std::uint16_t right_button = 2;
constexpr std::uint16_t middle_button = 4;

void mouse_reset();  // pointer hidden, centred, ranges the full screen, default shape
void mouse_show();   // show counter + 1, at most 0; visible at 0
void mouse_hide();   // show counter - 1; pairs with mouse_show
MouseState mouse_state();
void mouse_set_x_range(std::uint16_t min, std::uint16_t max);  // position clamped into it
void mouse_set_y_range(std::uint16_t min, std::uint16_t max);
// 16 words of screen mask, then 16 of cursor mask, at seg:off; bit 15 the leftmost pixel.
void mouse_set_cursor(std::uint16_t hot_x, std::uint16_t hot_y, const std::uint16_t masks[32]);

// gfx/sprites.h — the sprites by number, the places the program draws them and the menu's
// border colour: defined once for the program, the artwork generator and the tests.
#pragma once
#include <cstdint>

// SpriteTable entries (2 and 5 are never drawn).
constexpr std::uint16_t sprite_box_off = 0;
constexpr std::uint16_t sprite_box_on = 1;
constexpr std::uint16_t sprite_name_panel = 3;
constexpr std::uint16_t sprite_counter = 4;
constexpr std::uint16_t sprite_capture_pressed = 6;
constexpr std::uint16_t sprite_save_failed = 7;
constexpr std::uint16_t sprite_close_pressed = 8;
constexpr std::uint16_t sprite_red_prompt = 9;
constexpr std::uint16_t sprite_green_prompt = 10;
constexpr std::uint16_t sprite_blue_prompt = 11;
constexpr std::uint16_t sprite_digitiser_message = 12;
constexpr std::uint16_t sprite_count = 13;

// A sprite's top left corner on the screen.
struct ScreenPlace {
    std::uint16_t x, y;
};
// The column of boxes: the radio pair (single, sequence), then the two options.
constexpr ScreenPlace single_box_place = {19, 51};
constexpr ScreenPlace sequence_box_place = {19, 67};
constexpr ScreenPlace rgb_box_place = {19, 88};
constexpr ScreenPlace horizontal_box_place = {19, 104};
constexpr ScreenPlace save_box_place = {178, 51};  // the "Save Picture" box
constexpr ScreenPlace name_panel_place = {129, 92};
constexpr ScreenPlace name_close_place = {133, 96};  // the name panel's close box
constexpr ScreenPlace quit_close_place = {8, 3};     // over the quit box at (7, 3)
constexpr ScreenPlace capture_bar_place = {37, 133};
constexpr ScreenPlace save_failed_place = {90, 120};
constexpr ScreenPlace digitiser_message_place = {77, 73};
constexpr ScreenPlace plain_counter_place = {32, 24};
constexpr ScreenPlace colour_counter_place = {59, 90};
constexpr ScreenPlace red_prompt_place = {42, 45};
constexpr ScreenPlace green_prompt_place = {32, 45};
constexpr ScreenPlace blue_prompt_place = {36, 45};

constexpr std::uint8_t menu_border_colour = 0x37;  // the overscan while the menu shows

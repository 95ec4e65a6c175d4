// app/menu.h — the main menu: its entry and poll, the radio pair and options. A command that
// "continues at menu_entry" returns to its caller, which returns at once, up to menu_poll;
// menu_entry then redraws the whole menu.
#pragma once
#include <cstdint>

enum class Control {
    none,
    quit,
    single,
    sequence,
    rgb,
    horizontal,
    help,
    capture_bar,
    strip,
    save
};

[[noreturn]] void menu_entry();
void restore_menu_screen();
void menu_poll();  // returns when a command has run (or the strip below the capture bar was hit)
Control hit_test(std::uint16_t x, std::uint16_t y);
void select_single();
void select_sequence();
void toggle_rgb();
void toggle_horizontal();

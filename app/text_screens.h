// app/text_screens.h — the crunched text screens, their renderer, and the help flow.
#pragma once
#include <cstdint>

// A 16-bit little-endian count N, then N bytes of codes.
struct CrunchedScreen {
    const std::uint8_t* bytes;  // count included
};
extern const CrunchedScreen help_screen;
extern const CrunchedScreen closing_screen;

void render_crunched(const CrunchedScreen& screen);
void show_help();  // returns to continue at menu_entry

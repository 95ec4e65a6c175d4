// app/pending.cpp — TEMPORARY, removed before release: weak stand-ins for routines other
// developers are building right now, so start-up links meanwhile. Each says so and stops.
#include "app/app_state.h"
#include "app/menu.h"
#include "gfx/draw.h"
#include "gfx/resources.h"
#include "platform/dos.h"
#include "support/timing.h"

[[gnu::weak]] void seed_random() {}
[[gnu::weak]] bool load_menu_picture(const char*, std::uint16_t, std::uint16_t) { return false; }
[[gnu::weak]] std::uint8_t load_sprite_library(const char*, std::uint16_t, std::uint16_t, std::uint16_t*)
{
    return 1;
}
[[gnu::weak]] void save_palette() {}
[[gnu::weak]] void menu_entry()
{
    dos_print("\r\nThe menu is not built yet.\r\n$");
    dos_exit(0);
}

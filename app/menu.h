// app/menu.h — the main menu: its entry, its poll, the options and the pointer images.
#pragma once
#include <cstdint>

[[noreturn]] void menu_entry();

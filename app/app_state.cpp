// app/app_state.cpp — the program-wide variables, at their load values.
#include "app/app_state.h"

AppState app;
std::uint8_t saved_palette[768];
std::uint8_t dos_major_version = 0;

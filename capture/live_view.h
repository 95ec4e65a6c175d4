// capture/live_view.h — capture mode: entry, the live-view loop, the frame on the screen
// and the view keys.
#pragma once
#include <cstdint>

void enter_capture_mode();              // returns to continue at menu_entry
void show_frame(std::uint16_t buffer);  // the caller hides the pointer before, shows it after
void handle_view_key(std::uint8_t scan_code);

// capture/live_view.h — capture mode: entry, the live-view loop and its captures.
#pragma once

void enter_capture_mode();  // returns to continue at menu_entry

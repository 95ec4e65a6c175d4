// capture/view.h — the view of a frame: the display transform, written once for the live
// view and the saved picture, its limits, show_frame and the view keys.
#pragma once
#include <cstdint>

#include "platform/memory.h"

constexpr std::uint16_t last_view_row = 56;  // 256 - 200 frame rows that do not fit
constexpr std::uint16_t last_view_x = 64;    // 320 - 256 screen columns left over
constexpr std::uint16_t lowest_boost = 1;
constexpr std::uint16_t highest_boost = 32;

// The 256 columns of the view of frame into target (320 bytes a row, 200 rows) from column
// view_x on, each stored value through the transform; the surround is the caller's.
void draw_view(Segment target, Segment frame, bool quarter_turned);
// The surround of the view in target: the columns left and right of the 256 that draw_view
// covers, in all 200 rows, in colour. With the picture drawn after it, the same bytes as a
// whole fill first.
void fill_view_surround(Segment target, std::uint8_t colour);
void show_frame(std::uint16_t buffer);  // the caller hides the pointer before, shows it after
void handle_view_key(std::uint8_t scan_code);

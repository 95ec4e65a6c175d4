// capture/sequence.h — the sequence prefix prompt, colour capture and sequence capture.
#pragma once
#include <cstdint>

bool prompt_sequence_prefix();
bool wait_go_or_cancel();
void fill_prompt_box(std::uint8_t colour);
bool capture_colour_passes();
void run_sequence();  // returns to continue at menu_entry

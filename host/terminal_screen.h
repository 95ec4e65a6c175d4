// host/terminal_screen.h — the text screen as terminal text: code page 437 as UTF-8, the
// attribute colours as ANSI escapes, for what a window run leaves behind when it closes.
#pragma once
#include <string>

class Machine;

// Rows 0 to last_row of the text screen, trailing blanks and blank rows trimmed.
std::string text_screen_for_terminal(const Machine& machine, int last_row, bool ansi_colours);

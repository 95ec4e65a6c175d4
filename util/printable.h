// util/printable.h — text from an input made safe to show on a terminal.
#pragma once
#include <string>
#include <string_view>

// `text` with every control byte (C0, DEL, the C1 range) and every byte that is not part of
// valid UTF-8 written as \xHH; a NUL is shown, not an end. Backslashes stay as they are, so
// applying it twice changes nothing.
std::string printable(std::string_view text);

// An input as a message quotes it: printable(), and past about `limit` bytes cut (never
// inside a character) with a note of its whole length, so that a huge input makes no huge
// line.
std::string printable_excerpt(std::string_view text, std::size_t limit = 200);

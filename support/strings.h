// support/strings.h — zero-ended text: copying, appending, length and numbers as digits.
#pragma once
#include <cstdint>

void str_copy(char* destination, const char* source);
void str_append(char* destination, const char* source);
std::uint16_t str_length(const char* text);
// Digits of value in base (2 and up: 0-9 then A, B ...), no leading zeros; into out (17 bytes).
void decimal_text(char* out, std::uint16_t value, std::uint16_t base = 10);

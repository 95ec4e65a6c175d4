// pictures/naming.h — the save command, sequence names and the text helpers.
#pragma once
#include <cstdint>

void save_picture();  // returns to continue at menu_entry
// prefix, number as three digits, extension; into name (at least 13 bytes).
void make_sequence_name(char* name, const char* prefix, std::uint16_t number,
                        const char* extension);
void str_copy(char* destination, const char* source);
void str_append(char* destination, const char* source);
std::uint16_t str_length(const char* text);
// Digits of value in base (2 and up: 0-9 then A, B ...), no leading zeros; into out (17 bytes).
void decimal_text(char* out, std::uint16_t value, std::uint16_t base = 10);

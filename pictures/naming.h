// pictures/naming.h — the save command and sequence names.
#pragma once
#include <cstdint>

void save_picture();  // returns to continue at menu_entry
// prefix, number as three digits, extension; into name (at least 13 bytes).
void make_sequence_name(char* name, const char* prefix, std::uint16_t number,
                        const char* extension);

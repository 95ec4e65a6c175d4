// support/strings.cpp — zero-ended text helpers, in the program's own 16-bit counts.
#include "support/strings.h"

void str_copy(char* destination, const char* source)
{
    while ((*destination++ = *source++) != 0) {
    }
}

void str_append(char* destination, const char* source)
{
    str_copy(destination + str_length(destination), source);
}

std::uint16_t str_length(const char* text)
{
    std::uint16_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// Digits 0 to 9 and then A, B ...; at most 16 digits (base 2) and the zero byte. A base
// below 2 has no digits and gives the empty text.
void decimal_text(char* out, std::uint16_t value, std::uint16_t base)
{
    // Changed on purpose [buffer-bounds]: a base below 2 gives the empty text; the PC looped for
    // ever.
    if (base < 2) {
        out[0] = 0;
        return;
    }
    char reversed[16];
    std::uint16_t n = 0;
    do {
        const auto digit = static_cast<std::uint16_t>(value % base);
        reversed[n++] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
        value = static_cast<std::uint16_t>(value / base);
    } while (value != 0);
    for (std::uint16_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    out[n] = 0;
}

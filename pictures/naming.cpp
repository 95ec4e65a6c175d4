// pictures/naming.cpp — the save command, the names of sequence pictures and the text
// helpers they rest on. Names go to the file system exactly as composed here.
#include "pictures/naming.h"

#include "app/app_state.h"
#include "gfx/draw.h"
#include "pictures/name_field.h"
#include "pictures/name_panel.h"
#include "pictures/pcx_writer.h"
#include "pictures/tga_writer.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "support/sound_effects.h"

// Asks for a name in the panel and hands it to the writer of the mode; continues at
// menu_entry whatever happens. The pointer stays hidden until the menu shows it again.
void save_picture()
{
    mouse_hide();
    show_name_panel();
    click_tone();
    const char* typed = edit_name(150, 118, 8, 7, 15);
    if (!typed) {
        press_name_close_box();
        rising_sweep();
        return;
    }
    click_tone();
    char name[13];
    str_copy(name, typed);
    if (app.rgb_mode == 1) {
        str_append(name, ".TGA");
        write_tga(name);
    } else {
        str_append(name, ".PCX");
        write_pcx(name);
    }
}

// CAT, 7, ".PCX" gives CAT007.PCX; number is 0 to 999, so the name fits 13 bytes.
void make_sequence_name(char* name, const char* prefix, std::uint16_t number, const char* extension)
{
    char digits[17];
    decimal_text(digits, number);
    str_copy(name, prefix);
    for (std::uint16_t n = str_length(digits); n < 3; ++n) str_append(name, "0");
    str_append(name, digits);
    str_append(name, extension);
}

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

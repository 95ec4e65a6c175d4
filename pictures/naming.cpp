// pictures/naming.cpp — the save command and the names of sequence pictures. Names go to
// the file system exactly as composed here.
#include "pictures/naming.h"

#include "app/app_state.h"
#include "pictures/name_field.h"
#include "pictures/name_panel.h"
#include "pictures/pcx_writer.h"
#include "pictures/tga_writer.h"
#include "platform/mouse.h"
#include "support/sound_effects.h"
#include "support/strings.h"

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

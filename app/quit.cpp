// app/quit.cpp — the end of a normal run: the quit box pressed in, two sweeps, the closing
// screen in text mode, and exit code 0.
#include "app/quit.h"

#include "app/app_state.h"
#include "app/text_screens.h"
#include "gfx/draw.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "support/sound_effects.h"

// Nothing is written or freed: the saved pictures are complete files already, and DOS
// takes the memory back. The system's prompt follows from row 23.
void quit_program()
{
    draw_sprite_at(sprite_close_pressed, quit_close_place);
    rising_sweep();
    rising_sweep();
    mouse_reset();
    set_video_mode(0x03);
    set_text_cursor(23, 0);
    render_crunched(closing_screen);
    dos_exit(0);
}

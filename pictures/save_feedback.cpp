// pictures/save_feedback.cpp — the feedback of a save that failed.
#include "pictures/save_feedback.h"

#include "gfx/draw.h"
#include "support/sound_effects.h"

// The sprite stays until that part of the screen is drawn again; the tones end with a
// second's pause so that it can be read.
bool show_save_error()
{
    draw_sprite_at(sprite_save_failed, save_failed_place);
    save_error_tones();
    return false;
}

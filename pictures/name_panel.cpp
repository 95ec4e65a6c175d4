// pictures/name_panel.cpp — the panel that holds the name field, drawn from its sprites.
#include "pictures/name_panel.h"

#include "gfx/draw.h"

void show_name_panel()
{
    draw_sprite_at(sprite_box_on, save_box_place);
    draw_sprite_at(sprite_name_panel, name_panel_place);
}

void press_name_close_box()
{
    draw_sprite_at(sprite_close_pressed, name_close_place);
}
